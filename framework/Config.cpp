#include "BlanketModule.h"
#include "interface/BView.h"

#include <new>

BlanketModule::Config::Config(BlanketModule* module, BView* view, bool preview)
    : hostView(view)
    , module(module)
    , previewSaver(nullptr)
    , previewView(nullptr)
    , previewHandedOut(false)
{
    if (!preview)
        return;

    previewView = new (std::nothrow)
        BView(BRect(0, 0, 0, 0), B_EMPTY_STRING, B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    if (previewView == nullptr)
        return;
    try {
        previewView->SetViewColor(make_color(0, 0, 0, 255));
        previewView->SetLowColor(make_color(0, 0, 0, 255));
        previewView->SetHighColor(make_color(255, 255, 255, 255));

        // The preview saver polls the view from here on: until the subclass adds the view to the
        // host's view, it finds no window and does nothing else.
        if (module != nullptr)
            previewSaver = module->StartSaving(previewView, true);
        if (previewSaver != nullptr)
            previewSaver->Start();
    } catch (...) {
        // The destructor does not run for a constructor that throws.
        delete previewSaver;
        delete previewView;
        throw;
    }
}

BlanketModule::Config::~Config()
{
    if (previewSaver != nullptr) {
        previewSaver->Stop();
        delete previewSaver;
    }
    // A preview that the subclass never placed (its window lock failed, say) belongs to no view
    // tree and would be lost: it goes now that no saver draws into it. Once PlacePreview has
    // handed it out it is someone else's, even out of every tree: a host that took it back with
    // RemoveChild owns it.
    if (previewView != nullptr && !previewHandedOut && previewView->Parent() == nullptr
        && previewView->Window() == nullptr)
        delete previewView;
}

BView* BlanketModule::Config::PlacePreview(BRect frame, uint32 resizingMode, uint32 flags)
{
    if (previewView != nullptr) {
        previewView->MoveTo(BPoint(frame.left, frame.top));
        previewView->ResizeTo(frame.right - frame.left, frame.bottom - frame.top);
        previewView->SetResizingMode(resizingMode);
        previewView->SetFlags(flags);
        previewHandedOut = true;
    }
    return previewView;
}
