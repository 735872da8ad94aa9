#include "SaverSession.h"

#include "AddonIcon.h"
#include "AddonLibrary.h"
#include "CpuTime.h"
#include "FolderMaker.h"
#include "FrameRecorder.h"
#include "MonitorFanout.h"
#include "SettingsStore.h"
#include "SignalWatcher.h"
#include "StatsReport.h"
#include "StopWatchdog.h"
#include "display/DisplayBackends.h"
#include "interface/BFont.h"
#include "interface/BView.h"
#include "interface/BWindow.h"
#include "kernel/Kernel.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr rgb_color kSaverBackground = { 0, 0, 0, 255 };
// The light grey of a settings panel.
constexpr rgb_color kConfigBackground = { 216, 216, 216, 255 };

void say(const std::string& line)
{
    std::fprintf(stderr, "saverhost: %s\n", line.c_str());
}

std::string file_name(const std::string& path)
{
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string stem(const std::string& name)
{
    std::string::size_type dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace

SaverSession::SaverSession(
    const HostOptions& options, std::string addonPath, SignalWatcher& signals)
    : fOptions(options)
    , fAddonPath(std::move(addonPath))
    , fSignals(signals)
{ }

int SaverSession::Run()
{
    const bool saving = fOptions.command == HostCommand::save;
    std::string error;

    std::string settingsPath = fOptions.settingsPath;
    if (settingsPath.empty()) {
        settingsPath = SettingsStore::DefaultPath(file_name(fAddonPath), &error);
        if (settingsPath.empty()) {
            say(error);
            return 1;
        }
    }
    SettingsStore store(settingsPath);

    std::string warning;
    // Before the add-on is loaded: its threads must not be running when the watchdog's starts.
    StopWatchdog watchdog(StopWatchdog::TimeoutFromEnvironment(&warning));
    if (!warning.empty()) {
        say(warning);
        warning.clear();
    }

    AddonLibrary addon;
    status_t loaded;
    {
        // Loading runs the add-on's own initialisers.
        StopWatchdog::Guard guard = watchdog.Arm("loading the add-on (dlopen)");
        loaded = addon.Load(fAddonPath, &error);
    }
    if (loaded != B_OK) {
        say(fAddonPath + ": " + error);
        return 1;
    }
    const AddonExports& module = addon.Exports();

    // Files the run will write: find out now, not after a long run, that they cannot be.
    if (store.MakeFolder(&error) != B_OK) {
        say(error);
        return 1;
    }
    std::unique_ptr<FrameRecorder> recorder;
    if (!fOptions.recordDir.empty()) {
        recorder = std::make_unique<FrameRecorder>(fOptions.recordDir, fOptions.recordIntervalMs);
        if (recorder->Open(&error) != B_OK) {
            say(error);
            return 1;
        }
    }
    if (!fOptions.snapshotPath.empty()
        && !FolderMaker::ForPictures().MakeParent(fOptions.snapshotPath, &error)) {
        say(error);
        return 1;
    }

    DisplayRequest request;
    request.mode = saving ? HostMode::save : HostMode::config;
    request.width = fOptions.width;
    request.height = fOptions.height;
    request.sizeGiven = fOptions.sizeGiven;
    request.fullscreen = fOptions.fullscreen;
    request.span = fOptions.span;
    request.windowId = fOptions.windowId;
    request.rootWindow = fOptions.root && !fOptions.windowId;
    request.exitOnInput = saving && fOptions.exitOnInput;
    request.showFps = fOptions.showFps;
    request.title = stem(file_name(fAddonPath)) + (saving ? "" : " settings") + " - saverhost";
    request.resizable
        = !fOptions.windowId && !request.rootWindow && !fOptions.fullscreen && !fOptions.span;
    request.monitor = fOptions.monitor;
    AddonIcon::Read(fAddonPath, &request.icon, &request.iconSide);

    std::unique_ptr<Display> display = OpenDisplay(request);
    if (!display)
        return 1;
    const int32 width = display->Width();
    const int32 height = display->Height();
    // Before any window or view: the default font takes its size from it.
    set_font_scale(float(fOptions.scale ? *fOptions.scale : display->Scale()));

    // The add-on takes the buffer over and frees it.
    size_t settingsSize = 0;
    void* settings = store.Load(&settingsSize, &warning);
    if (!warning.empty())
        say(warning + "; ignored");
    {
        StopWatchdog::Guard guard = watchdog.Arm("module_initialize");
        module.module_initialize(settings);
    }

    BWindow* window = new BWindow(BRect(0, 0, width - 1, height - 1), request.title.c_str());
    BView* view = new BView(
        window->Bounds(), saving ? "saver view" : "config view", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    view->SetViewColor(saving ? kSaverBackground : kConfigBackground);
    window->AddChild(view);
    // The same on screen and headless, so that a recording looks like the screen.
    window->SetDrawingPace(bigtime_t(fOptions.paceSeconds * 1e6 + 0.5));
    window->Show();
    display->Attach(window);

    // The add-on's stops wait for its tick threads, which wait for the window lock: this thread
    // holds no lock of the window across any entry point.
    {
        StopWatchdog::Guard guard
            = watchdog.Arm(saving ? "module_start_saving" : "module_start_config");
        if (saving)
            module.module_start_saving(view);
        else
            module.module_start_config(view);
    }

    int status = 0;
    const double seconds = RunLoop(*display, recorder.get(), &status);

    if (!fOptions.snapshotPath.empty()) {
        std::string reason;
        if (window->WriteSnapshot(fOptions.snapshotPath.c_str(), &reason) != B_OK) {
            // The reason names the file, unless it is about the window.
            const std::string& path = fOptions.snapshotPath;
            say("snapshot " + (reason.rfind(path, 0) == 0 ? reason : path + ": " + reason));
            status = 1;
        }
    }

    {
        // A stop that never returns would keep the screen covered for ever.
        StopWatchdog::Guard guard
            = watchdog.Arm(saving ? "module_stop_saving" : "module_stop_config");
        if (saving)
            module.module_stop_saving();
        else
            module.module_stop_config();
    }

    StatsReport::Run run;
    run.seconds = seconds;
    run.window = window->Stats();
    run.mode = saving ? "save" : "config";
    run.display = display->Name();
    // The size at the end: the user or the window's owner may have resized it.
    run.width = int32(window->Bounds().Width()) + 1;
    run.height = int32(window->Bounds().Height()) + 1;
    run.framesUploaded = display->FramesUploaded();
    run.pixelsUploaded = display->PixelsUploaded();

    void* archive = nullptr;
    int32 archiveSize = 0;
    {
        StopWatchdog::Guard guard = watchdog.Arm("module_cleanup");
        module.module_cleanup(&archive, &archiveSize);
    }
    // Of the savers on every monitor only the first keeps its settings.
    const char* readOnly = std::getenv(MonitorFanout::kReadOnlySettings);
    if (archive != nullptr && archiveSize > 0 && !(readOnly && std::strcmp(readOnly, "1") == 0)) {
        if (store.Save(archive, size_t(archiveSize), &error) != B_OK) {
            say(error);
            status = 1;
        }
    }
    std::free(archive);

    // Views the add-on added stay in the window until it goes; their code is the add-on's, so the
    // window goes before the add-on is unloaded.
    {
        // The add-on's views' destructors run here.
        StopWatchdog::Guard guard = watchdog.Arm("BWindow::Quit (deleting the add-on's views)");
        display->Attach(nullptr);
        window->Quit();
    }
    display->Close();

    std::vector<thread_info> threads = list_threads();
    std::vector<sem_info> sems = list_sems();
    if (threads.empty()) {
        // Unloading runs the add-on's own finalisers.
        StopWatchdog::Guard guard = watchdog.Arm("unloading the add-on (dlclose)");
        addon.Unload();
    } else {
        // Unmapping code that a thread still runs would crash the process.
        say(std::to_string(threads.size())
            + " thread(s) still running after the add-on stopped; it stays loaded");
        addon.Abandon();
        fAddonLeftRunning = true;
    }

    if (fOptions.stats) {
        run.cpuSeconds = CpuTime::ProcessSeconds();
        std::printf("%s\n", StatsReport::StatsLine(run).c_str());
    }
    if (fOptions.objects)
        std::printf("%s\n", StatsReport::ObjectsLine(threads, sems).c_str());
    return status;
}

std::unique_ptr<Display> SaverSession::OpenDisplay(const DisplayRequest& request)
{
    std::string why;
    std::string error;
    // A window to draw into that is not ours needs a screen; without one, running headless would
    // leave that window black with nobody told.
    std::unique_ptr<Display> display
        = create_display(fOptions.headless, request.windowId || request.rootWindow, &why, &error);
    if (!display) {
        say(error);
        return nullptr;
    }
    if (!why.empty())
        say(why + "; running headless");
    if (display->Open(request, &error) == B_OK)
        return display;

    // On a display that is there, a window that cannot be made or used is an error: a screen
    // saver that ran headless instead would leave the screen as it was, and its daemon none the
    // wiser.
    say(std::string(display->Name()) + " display: " + error);
    display->Close();
    return nullptr;
}

double SaverSession::RunLoop(Display& display, FrameRecorder* recorder, int* status)
{
    const Clock::time_point started = Clock::now();
    std::optional<Clock::time_point> deadline;
    if (fOptions.duration) {
        deadline = started
            + std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(*fOptions.duration));
    }
    std::string error;
    for (;;) {
        DisplayEvents events = display.Poll();
        if (events.closed || events.endedByInput)
            break;
        display.Present();
        Clock::time_point now = Clock::now();
        if (recorder != nullptr && display.Shadow() != nullptr
            && recorder->Record(*display.Shadow(), now, &error) != B_OK && !error.empty()) {
            // Said once; the run goes on without recording.
            say(error);
            error.clear();
            *status = 1;
        }
        if (fSignals.StopRequested() || (deadline && now >= *deadline))
            break;
    }
    return std::chrono::duration<double>(Clock::now() - started).count();
}
