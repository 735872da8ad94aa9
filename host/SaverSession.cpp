#include "SaverSession.h"

#include "AddonIcon.h"
#include "AddonLibrary.h"
#include "CpuTime.h"
#include "DisplayDrivers.h"
#include "DisplayRequestBuilder.h"
#include "FrameRecorder.h"
#include "MonitorFanout.h"
#include "ProgramExit.h"
#include "SaverIndex.h"
#include "SettingsStore.h"
#include "SignalWatcher.h"
#include "StatsReport.h"
#include "StopWatchdog.h"
#include "interface/BFont.h"
#include "interface/BView.h"
#include "interface/BWindow.h"
#include "kernel/Kernel.h"
#include "kernel/ModuleClock.h"
#include "storage/OutputFile.h"
#include "support/SaverhostSay.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <sys/stat.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr rgb_color kSaverBackground = { 0, 0, 0, 255 };
// The light grey of a settings panel.
constexpr rgb_color kConfigBackground = { 216, 216, 216, 255 };

} // namespace

SaverSession::SaverSession(
    const HostOptions& options, std::string addonPath, SignalWatcher& signals)
    : fOptions(options)
    , fAddonPath(std::move(addonPath))
    , fSignals(signals)
{ }

SaverSession::~SaverSession() = default;

int SaverSession::Run()
{
    bool finished = false;
    const int status = run_guarded([&] {
        const int phases = RunPhases();
        finished = true;
        return phases;
    });
    // A failure said on its line cut the run short.
    if (!finished)
        EndCutShort();
    return status;
}

void SaverSession::EndCutShort()
{
    // Made just before the add-on is loaded: without it there is nothing to end.
    if (!fWatchdog)
        return;
    // Each step on its own: one that fails as well must not skip the next.
    auto attempt = [](auto step) {
        try {
            step();
            return true;
        } catch (...) {
            return false;
        }
    };
    attempt([&] {
        if (fStarted)
            StopAddon();
    });
    attempt([&] {
        if (fInitialized)
            SaveSettings();
    });
    attempt([&] {
        if (fWindow != nullptr)
            CloseWindow();
    });
    if (!attempt([&] {
            fThreadsLeft = list_threads();
            fSemsLeft = list_sems();
        })) {
        // Whether a thread of the add-on still runs is not known: it stays loaded.
        fAddon.Abandon();
        fAddonLeftRunning = true;
        return;
    }
    UnloadAddon();
}

int SaverSession::RunPhases()
{
    if (!OpenSettingsStore() || !LoadAddon() || !PrepareOutputFiles() || !ChooseDisplay())
        return 1;
    StartAddon();
    int status = 0;
    const double seconds = RunLoop(&status);
    StopAndSave(seconds, &status);
    Unload();
    Report();
    return status;
}

bool SaverSession::OpenSettingsStore()
{
    std::string settingsPath = fOptions.settingsPath;
    if (settingsPath.empty()) {
        std::string error;
        settingsPath = SettingsStore::DefaultPath(
            std::filesystem::path(fAddonPath).filename().string(), &error);
        if (settingsPath.empty()) {
            say(error);
            return false;
        }
    }
    fStore.emplace(settingsPath);
    return true;
}

bool SaverSession::LoadAddon()
{
    std::string warning;
    fWatchdog.emplace(StopWatchdog::TimeoutFromEnvironment(&warning));
    if (!warning.empty())
        say(warning);

    // Before the add-on's code runs: one of several savers started together sees a clock of
    // its own.
    fSaverIndex = SaverIndex::FromEnvironment(&warning);
    if (!warning.empty())
        say(warning);
    set_module_clock_offset(SaverIndex::ClockOffset(fSaverIndex.value_or(0)));

    std::string error;
    status_t loaded;
    {
        // Loading runs the add-on's own initialisers.
        StopWatchdog::Guard guard = fWatchdog->Arm("loading the add-on (dlopen)");
        loaded = fAddon.Load(fAddonPath, &error);
    }
    if (loaded != B_OK) {
        say(loaded == B_NOT_ALLOWED ? error : fAddonPath + ": " + error);
        return false;
    }
    return true;
}

bool SaverSession::ReadOnlySettings()
{
    // Of the savers on every monitor only the first keeps its settings.
    return MonitorFanout::SettingsReadOnly();
}

bool SaverSession::PrepareOutputFiles()
{
    std::string error;
    // Settings that are only read need no folder, and may be where this user cannot write.
    if (!ReadOnlySettings() && fStore->MakeFolder(&error) != B_OK) {
        say(error);
        return false;
    }
    if (!fOptions.recordDir.empty()) {
        fRecorder = std::make_unique<FrameRecorder>(fOptions.recordDir, fOptions.recordIntervalMs);
        if (fRecorder->Open(&error) != B_OK) {
            say(error);
            return false;
        }
    }
    if (!fOptions.snapshotPath.empty()
        && OutputFile(fOptions.snapshotPath, OutputKind { "snapshot" }).Check(&error) != B_OK) {
        say(error);
        return false;
    }
    return true;
}

bool SaverSession::ChooseDisplay()
{
    fRequest = make_display_request(fOptions, fAddonPath);
    take_told_monitor(std::getenv(MonitorFanout::kMonitor), &fRequest);
    AddonIcon::Read(fAddonPath, &fRequest.icon, &fRequest.iconSide);
    fDisplay = OpenDisplay(fRequest);
    if (!fDisplay)
        return false;
    // Before the add-on is initialised: a daemon that starts a saver on each monitor in the same
    // second, each in a window over its monitor, names no index; the monitor gives it.
    set_module_clock_offset(
        SaverIndex::ClockOffset(SaverIndex::Choose(fSaverIndex, fDisplay->ForeignWindowMonitor())));
    // Before any window or view: the default font takes its size from it.
    set_font_scale(float(fOptions.scale ? *fOptions.scale : fDisplay->Scale()));
    return true;
}

void SaverSession::StartAddon()
{
    // The add-on takes the buffer over and frees it.
    std::string warning;
    size_t settingsSize = 0;
    void* settings = fStore->Load(&settingsSize, &warning);
    if (!warning.empty())
        say(warning + "; ignored");
    {
        StopWatchdog::Guard guard = fWatchdog->Arm("module_initialize");
        fAddon.Exports().module_initialize(settings);
    }
    fInitialized = true;

    MakeWindow();

    // The add-on's stops wait for its tick threads, which wait for the window lock: this thread
    // holds no lock of the window across any entry point.
    StopWatchdog::Guard guard
        = fWatchdog->Arm(Saving() ? "module_start_saving" : "module_start_config");
    fStarted = true;
    if (Saving())
        fAddon.Exports().module_start_saving(fView);
    else
        fAddon.Exports().module_start_config(fView);
}

void SaverSession::MakeWindow()
{
    const int32 width = fDisplay->Width();
    const int32 height = fDisplay->Height();
    fWindow = new BWindow(BRect(0, 0, width - 1, height - 1), fRequest.title.c_str());
    // The window's thread, or why it could not be started (once more, as the constructor could
    // not): nearly always a stack that could not be mapped, memory running out.
    if (const thread_id thread = fWindow->Run(); thread < 0) {
        if (thread == B_NO_MEMORY)
            throw std::bad_alloc();
        throw std::runtime_error(
            std::string("cannot start the window's thread: ") + strerror_status(thread));
    }
    fView = new BView(fWindow->Bounds(), Saving() ? "saver view" : "config view",
        B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    fView->SetViewColor(Saving() ? kSaverBackground : kConfigBackground);
    fWindow->AddChild(fView);
    // The same on screen and headless, so that a recording looks like the screen.
    fWindow->SetDrawingPace(bigtime_t(fOptions.paceSeconds * 1e6 + 0.5));
    fWindow->Show();
    fDisplay->Attach(fWindow);
}

void SaverSession::StopAndSave(double seconds, int* status)
{
    // The picture as the run left it, before the stop can change it.
    if (!TakeSnapshot())
        *status = 1;
    StopAddon();
    CollectStats(seconds);
    if (!SaveSettings())
        *status = 1;
}

bool SaverSession::TakeSnapshot()
{
    const std::string& path = fOptions.snapshotPath;
    if (path.empty())
        return true;
    std::string reason;
    if (fWindow->WriteSnapshot(path.c_str(), &reason) == B_OK)
        return true;
    // The reason names the file, unless it is about the window.
    say(reason.find(path) != std::string::npos ? reason : "snapshot " + path + ": " + reason);
    return false;
}

void SaverSession::StopAddon()
{
    // A stop that never returns would keep the screen covered for ever.
    StopWatchdog::Guard guard
        = fWatchdog->Arm(Saving() ? "module_stop_saving" : "module_stop_config");
    fStarted = false;
    if (Saving())
        fAddon.Exports().module_stop_saving();
    else
        fAddon.Exports().module_stop_config();
}

void SaverSession::CollectStats(double seconds)
{
    fStats.seconds = seconds;
    fStats.window = fWindow->Stats();
    fStats.mode = Saving() ? "save" : "config";
    fStats.display = fDisplay->Name();
    // The size at the end: the user or the window's owner may have resized it.
    fStats.width = int32(fWindow->Bounds().Width()) + 1;
    fStats.height = int32(fWindow->Bounds().Height()) + 1;
    fStats.framesUploaded = fDisplay->FramesUploaded();
    fStats.pixelsUploaded = fDisplay->PixelsUploaded();
    if (const char* monitor = std::getenv(MonitorFanout::kMonitor); monitor != nullptr
        && fOptions.stats && !StatsReport::ParseMonitor(monitor, &fStats) && !fRequest.monitor
        && fRequest.monitorName.empty())
        // With --monitor it was said at the start.
        say(std::string(MonitorFanout::kMonitor) + "='" + monitor
            + "' is not INDEX:NAME:WxH+X+Y; the --stats line names no monitor");
}

bool SaverSession::SaveSettings()
{
    void* archive = nullptr;
    int32 archiveSize = 0;
    {
        StopWatchdog::Guard guard = fWatchdog->Arm("module_cleanup");
        fInitialized = false;
        fAddon.Exports().module_cleanup(&archive, &archiveSize);
    }
    // The buffer is ours now, whatever happens to the write.
    std::unique_ptr<void, void (*)(void*)> owned(archive, std::free);
    // Nothing with no size is no settings; the old file stays.
    if (archive == nullptr && archiveSize == 0)
        return true;
    if (ReadOnlySettings())
        return true;
    // Anything else without bytes (nothing with a size, or a size of 0 or less) is not a
    // flattened message, which Save says.
    const size_t size = archive != nullptr && archiveSize > 0 ? size_t(archiveSize) : 0;
    std::string error;
    if (fStore->Save(archive, size, &error) != B_OK) {
        say(error);
        return false;
    }
    return true;
}

void SaverSession::Unload()
{
    // Views the add-on added stay in the window until it goes; their code is the add-on's, so the
    // window goes before the add-on is unloaded.
    CloseWindow();
    fThreadsLeft = list_threads();
    fSemsLeft = list_sems();
    UnloadAddon();
}

void SaverSession::CloseWindow()
{
    {
        // The add-on's views' destructors run here.
        StopWatchdog::Guard guard = fWatchdog->Arm("BWindow::Quit (deleting the add-on's views)");
        fDisplay->Attach(nullptr);
        fWindow->Quit();
        fWindow = nullptr;
        fView = nullptr;
    }
    fDisplay->Close();
}

void SaverSession::UnloadAddon()
{
    if (fThreadsLeft.empty()) {
        // Unloading runs the add-on's own finalisers.
        StopWatchdog::Guard guard = fWatchdog->Arm("unloading the add-on (dlclose)");
        fAddon.Unload();
        return;
    }
    // Unmapping code that a thread still runs would crash the process.
    say(std::to_string(fThreadsLeft.size())
        + " thread(s) still running after the add-on stopped; it stays loaded");
    fAddon.Abandon();
    fAddonLeftRunning = true;
}

void SaverSession::Report() const
{
    if (fOptions.stats) {
        StatsReport::Run run = fStats;
        run.cpuSeconds = CpuTime::ProcessSeconds();
        std::printf("%s\n", StatsReport::StatsLine(run).c_str());
    }
    if (fOptions.objects)
        std::printf("%s\n", StatsReport::ObjectsLine(fThreadsLeft, fSemsLeft).c_str());
}

std::unique_ptr<Display> SaverSession::OpenDisplay(const DisplayRequest& request)
{
    std::string why;
    std::string error;
    std::unique_ptr<Display> display = create_display(request, &why, &error);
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

double SaverSession::RunLoop(int* status)
{
    Display& display = *fDisplay;
    FrameRecorder* recorder = fRecorder.get();
    const Clock::time_point started = Clock::now();
    Clock::time_point deadline = Clock::time_point::max();
    if (fOptions.duration) {
        deadline = started
            + std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(*fOptions.duration));
    }
    std::string error;
    for (;;) {
        {
            // Presenting takes the window's lock: an add-on thread that never lets it go would
            // keep this thread from ever seeing a signal, and the screen covered. The wait for the
            // next round is not watched.
            StopWatchdog::Guard guard = fWatchdog->Arm("presenting a frame");
            DisplayEvents events = display.Poll();
            if (!events.failure.empty()) {
                say(std::string(display.Name()) + " display: " + events.failure);
                *status = 1;
            }
            if (events.closed || events.endedByInput)
                break;
            Clock::time_point now = Clock::now();
            // Headless, a recording's frames are all the frames there are.
            const bool recordDue = recorder != nullptr && now >= recorder->Next();
            if (recordDue || now >= display.NextFrame())
                display.Present();
            if (recordDue && display.Shadow() != nullptr
                && recorder->Record(*display.Shadow(), Clock::now(), &error) != B_OK
                && !error.empty()) {
                // Said once; the run goes on without recording.
                say(error);
                error.clear();
                *status = 1;
            }
        }
        Clock::time_point wake = std::min(display.NextFrame(), deadline);
        if (recorder != nullptr)
            wake = std::min(wake, recorder->Next());
        // Input, a close, a frame the display now wants or a change to show after a while with
        // none wakes the loop at once.
        const int fds[] = { display.EventFd(), display.ChangesFd() };
        if (fSignals.WaitForStop(wake, fds) || Clock::now() >= deadline)
            break;
    }
    return std::chrono::duration<double>(Clock::now() - started).count();
}
