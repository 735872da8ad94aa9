// One run of `saverhost save` or `saverhost config`: loads the add-on, drives its entry points in
// the order a screen-saver host must keep, shows its window and keeps its settings.
#pragma once

#include "AddonLibrary.h"
#include "CommandLine.h"
#include "SettingsStore.h"
#include "StatsReport.h"
#include "StopWatchdog.h"
#include "display/Display.h"
#include "kernel/Kernel.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class BView;
class BWindow;
class FrameRecorder;
class SignalWatcher;

class SaverSession {
public:
    // `addonPath` is the add-on file, already looked up.
    SaverSession(const HostOptions& options, std::string addonPath, SignalWatcher& signals);
    ~SaverSession();
    SaverSession(const SaverSession&) = delete;
    SaverSession& operator=(const SaverSession&) = delete;

    // The process exit status: 0 after a clean run (also one ended by a signal, the window
    // closing or input), 1 when the add-on cannot be loaded, a file cannot be written or memory
    // runs out. A call into the add-on (or a frame, or the window close) that does not return in
    // time ends the process from the watchdog with StopWatchdog::kExitStatus instead; up to the
    // clean-up, that leaves the old settings file as it was.
    int Run();

    // After Run: a thread was still running when the add-on had been stopped, so the add-on was
    // left loaded. The process should then end without running static destructors, which would
    // tear down state that thread may still use.
    bool AddonLeftRunning() const { return fAddonLeftRunning; }

private:
    int RunPhases();
    // After a failure that cut the phases short (memory ran out): what a normal end does, from
    // wherever the run got to, so that the add-on is stopped, cleaned up and its window closed
    // before it is unloaded, and never unloaded while a thread of it runs.
    void EndCutShort();

    // The phases of Run, in the order it takes them. One that returns false has said why on
    // stderr; the run then ends with status 1, before the add-on is initialised.
    bool OpenSettingsStore();
    bool LoadAddon();
    // Files the run will write: found unwritable now, not after a long run.
    bool PrepareOutputFiles();
    bool ChooseDisplay();
    void StartAddon();
    // Poll/Present until the duration, a signal, the window closing or input ends it; the seconds
    // it ran. A recording failure sets *status to 1.
    double RunLoop(int* status);
    // A snapshot or the settings that cannot be written set *status to 1.
    void StopAndSave(double seconds, int* status);
    void Unload();
    // The --stats and --objects lines.
    void Report() const;

    // The driver asked for, or headless when there is no display at all; null (said why) when
    // the display or the window cannot be opened.
    std::unique_ptr<Display> OpenDisplay(const DisplayRequest& request);
    void MakeWindow();
    bool TakeSnapshot();
    void StopAddon();
    void CollectStats(double seconds);
    bool SaveSettings();
    void CloseWindow();
    void UnloadAddon();
    bool Saving() const { return fOptions.command == HostCommand::save; }
    // MonitorFanout::kReadOnlySettings is "1": the settings are read, never written.
    static bool ReadOnlySettings();

    const HostOptions& fOptions;
    std::string fAddonPath;
    SignalWatcher& fSignals;
    bool fAddonLeftRunning = false;
    // Where the run is: module_initialize called and module_cleanup not yet; a start called and
    // its stop not yet.
    bool fInitialized = false;
    bool fStarted = false;
    // SAVERHOST_SAVER_INDEX, when the environment gives it.
    std::optional<int32> fSaverIndex;

    // What one phase hands on to the next, in the order they are made: they go in reverse.
    std::optional<SettingsStore> fStore;
    // Made before the add-on is loaded: its threads must not be running when the watchdog's
    // starts.
    std::optional<StopWatchdog> fWatchdog;
    AddonLibrary fAddon;
    std::unique_ptr<FrameRecorder> fRecorder;
    DisplayRequest fRequest;
    std::unique_ptr<Display> fDisplay;
    // Quit deletes the window, and with it the view.
    BWindow* fWindow = nullptr;
    BView* fView = nullptr;
    StatsReport::Run fStats;
    // What was still alive when the add-on had been stopped and its window had gone.
    std::vector<thread_info> fThreadsLeft;
    std::vector<sem_info> fSemsLeft;
};
