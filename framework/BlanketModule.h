// The three base classes every screen-saver module is built on.
//
// BlanketModule is the module object the add-on's entry points keep: made by the module's
// instantiate_module from the stored settings, asked for savers and configuration panels, archived
// at clean-up. BlanketModule::Saver runs a tick thread that calls Tick() with the view's window
// locked; BlanketModule::Config is the base of settings panels, with an optional live preview.
//
// A module includes <saverhost/Module.h>, which brings this header with the rest of what a module
// uses; saverhost_add_module() of the CMake package, and saverhost.pc, put the headers' folders on
// the include path.
#pragma once

#include "app/BArchivable.h"
#include "interface/BRect.h"
#include "support/Errors.h"
#include "support/Types.h"

class BMessage;
class BView;
class BWindow;

class BlanketModule : public BArchivable {
public:
    class Saver;
    class Config;

    // The archive goes to BArchivable; the module's own fields, if any, are read by the subclass.
    explicit BlanketModule(BMessage* archive);
    ~BlanketModule() override;

    // A new saver drawing into `view`, not yet started; null when none can be made. `preview` is
    // true when a configuration panel asks for its live preview. The default makes a plain
    // Saver ticking every 20000 microseconds and ignores `preview`.
    virtual Saver* StartSaving(BView* view, bool preview);
    // A new configuration panel built inside `view`, or null. The default is a DefaultConfig.
    virtual Config* StartConfig(BView* view);
};

// Runs the thread "SaverTick" that waits until the view is in a window that shows, then calls
// Tick() with that window locked, pausing tickInterval after every cycle. The semaphore
// "SaverSem" brackets each cycle's work, so that Stop() ends the thread between cycles.
//
// Owners call Start() once after construction and Stop() once before deleting; the destructor
// does not stop. The thread that calls Stop() must not hold a window lock (debug builds stop on
// an assertion when it does): the cycle Stop() waits for may be waiting for that lock.
class BlanketModule::Saver {
public:
    // The module is not kept.
    Saver(BlanketModule* module, BView* view, bigtime_t tickInterval);
    virtual ~Saver();

    // Run once on the tick thread before anything else, holding the semaphore but not the window
    // lock. The default brings the view's window to the front (when there is one).
    virtual void Begin();
    // Run in every ticking cycle whose window lock succeeds, with the window locked. The default
    // does nothing.
    virtual void Tick();

    // Creates the semaphore, then spawns and resumes the tick thread.
    void Start();
    // Waits for the cycle in progress, deletes the semaphore and waits for the thread to end.
    // When it returns no hook runs again. The identifiers are not reset.
    void Stop();

    // Read by subclasses and their helper threads; only Start() writes the two identifiers.
    BView* view; // not owned
    thread_id tickThread; // -1 until Start()
    sem_id tickSem; // -1 until Start()
    bigtime_t tickInterval; // microseconds, read anew for every pause

private:
    static int32 TickEntry(void* saver);
    int32 TickLoop();
};

// A settings panel inside the host's view. With a preview, the constructor makes a black view
// of its own and starts the module's saver on it (preview flag set); the subclass places it with
// PlacePreview() and adds it to hostView. Until then the preview saver only polls.
//
// Deleting the panel stops and deletes the preview saver (so it must not happen while holding
// the host window's lock). The preview view, once PlacePreview has handed it out, is never
// deleted by the panel: it belongs to the view tree it was added to, or to whoever took it out of
// that tree. One never handed out nor added anywhere is deleted with the panel, after its saver
// has stopped.
class BlanketModule::Config {
public:
    Config(BlanketModule* module, BView* view, bool preview);
    virtual ~Config();

    // Moves, sizes and sets up the preview view (in that order); returns it, or null (changing
    // nothing) when the panel has no preview.
    BView* PlacePreview(BRect frame, uint32 resizingMode, uint32 flags);

    BView* hostView; // not owned
    BlanketModule* module; // not owned
    Saver* previewSaver; // owned; null without a preview
    BView* previewView; // null without a preview; see above for who owns it

private:
    bool previewHandedOut; // PlacePreview has returned previewView to the subclass
};
