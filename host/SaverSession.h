// One run of `saverhost save` or `saverhost config`: loads the add-on, drives its entry points in
// the order a screen-saver host must keep, shows its window and keeps its settings.
#pragma once

#include "CommandLine.h"
#include "display/Display.h"

#include <memory>
#include <string>

class FrameRecorder;
class SignalWatcher;

class SaverSession {
public:
    // `addonPath` is the add-on file, already looked up.
    SaverSession(const HostOptions& options, std::string addonPath, SignalWatcher& signals);

    // The process exit status: 0 after a clean run (also one ended by a signal, the window
    // closing or input), 1 when the add-on cannot be loaded or a file cannot be written. A call
    // into the add-on (or the window close) that does not return in time ends the process from
    // the watchdog with StopWatchdog::kExitStatus instead; up to the clean-up, that leaves the old
    // settings file as it was.
    int Run();

    // After Run: a thread was still running when the add-on had been stopped, so the add-on was
    // left loaded. The process should then end without running static destructors, which would
    // tear down state that thread may still use.
    bool AddonLeftRunning() const { return fAddonLeftRunning; }

private:
    // The backend asked for, or headless when there is no display at all; null (said why) when
    // the display or the window cannot be opened.
    std::unique_ptr<Display> OpenDisplay(const DisplayRequest& request);
    // Poll/Present until the duration, a signal, the window closing or input ends it; the seconds
    // it ran. A recording failure sets *status to 1.
    double RunLoop(Display& display, FrameRecorder* recorder, int* status);

    const HostOptions& fOptions;
    std::string fAddonPath;
    SignalWatcher& fSignals;
    bool fAddonLeftRunning = false;
};
