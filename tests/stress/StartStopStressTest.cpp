// OrrenKorve.so started and stopped many times over, saving and configuring overlapping each other
// in small headless windows, with pictures and scrolls in progress at random moments. It must not
// crash or dead-lock, and must leave no thread, no semaphore and no memory behind.
//
// Several copies of the add-on file run side by side, one per worker: each copy has its own
// globals, as a second add-on would, and is driven as the host drives one add-on (one call at a
// time, a start before its stop). The platform underneath sees all their threads interleave.
// The moments come from std::mt19937 seeded from STRESS_SEED (default 1); STRESS_CYCLES sets how
// many cycles in all. A dead lock aborts with every worker's last step and the live threads.
#include "AddonTestSupport.h"
#include "TempFolder.h"
#include "app/BMessage.h"
#include "interface/BWindow.h"
#include "kernel/Kernel.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A cycle mostly waits (pauses, stops that wait out a tick), so sanitizers hardly slow the whole:
// the full count runs in every build. A sanitized step may take longer before it counts as stuck.
constexpr int kDefaultCycles = 1000;
#if STRESS_SANITIZED
constexpr bigtime_t kStallLimit = 120000000;
#else
constexpr bigtime_t kStallLimit = 30000000;
#endif
constexpr int kWorkers = 8;
constexpr int32 kWidth = 64;
constexpr int32 kHeight = 48;

int env_number(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    if (text == nullptr || text[0] == '\0')
        return fallback;
    int value = std::atoi(text);
    return value > 0 ? value : fallback;
}

size_t resident_bytes()
{
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    size_t resident = 0;
    statm >> pages >> resident;
    return resident * size_t(sysconf(_SC_PAGESIZE));
}

std::string describe_threads()
{
    std::string text;
    for (const thread_info& info : list_threads())
        text += " " + info.name + "#" + std::to_string(info.thread);
    return text.empty() ? " none" : text;
}

std::string describe_sems()
{
    std::string text;
    for (const sem_info& info : list_sems())
        text += " " + info.name + "#" + std::to_string(info.sem);
    return text.empty() ? " none" : text;
}

// Where a worker is, for the report when it stops moving.
struct Progress {
    std::atomic<const char*> step { "not started" };
    std::atomic<int> cycle { 0 };
    std::atomic<bigtime_t> since { 0 };

    void At(const char* what)
    {
        step.store(what);
        since.store(system_time());
    }
};

// Aborts the process when a worker has been in one step for longer than kStallLimit: a dead lock
// would otherwise show only as ctest's timeout, with no hint where.
class StallMonitor {
public:
    explicit StallMonitor(std::vector<Progress>& workers)
        : fWorkers(workers)
        , fThread([this] { Watch(); })
    { }
    ~StallMonitor()
    {
        fDone.store(true);
        fThread.join();
    }

private:
    void Watch()
    {
        while (!fDone.load()) {
            bigtime_t now = system_time();
            for (const Progress& p : fWorkers) {
                bigtime_t since = p.since.load();
                if (since != 0 && now - since > kStallLimit && std::string(p.step.load()) != "done")
                    Report();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    [[noreturn]] void Report()
    {
        std::fprintf(stderr, "stress: a worker made no progress for %lld s\n",
            (long long)(kStallLimit / 1000000));
        for (size_t i = 0; i < fWorkers.size(); i++) {
            std::fprintf(stderr, "  worker %zu: cycle %d, in %s\n", i, fWorkers[i].cycle.load(),
                fWorkers[i].step.load());
        }
        std::fprintf(stderr, "  threads:%s\n  semaphores:%s\n", describe_threads().c_str(),
            describe_sems().c_str());
        std::abort();
    }

    std::vector<Progress>& fWorkers;
    std::atomic<bool> fDone { false };
    std::thread fThread;
};

enum class Event { startSaving, stopSaving, startConfig, stopConfig, showSaver, hideConfig };

// What the cycles saw, so that the test knows it did what it claims.
struct Tally {
    int cycles = 0;
    int withPictures = 0; // the saver's window had pixels drawn
    int withScrolls = 0; // the panel's window delivered messages (the credit line's scrolls)
    int stopsMidPicture = 0; // the saver was stopped with a picture partly painted
    int badSettings = 0; // a clean-up handed back something that does not unflatten
};

class Worker {
public:
    Worker(const std::string& addonPath, uint32 seed, int cycles, Progress& progress)
        : fLib(addonPath.c_str())
        , fRandom(seed)
        , fCycles(cycles)
        , fProgress(progress)
    { }

    const AddonLibrary& Library() const { return fLib; }
    const Tally& Result() const { return fTally; }

    void Run()
    {
        void* settings = nullptr;
        for (int n = 0; n < fCycles; n++) {
            fProgress.cycle.store(n);
            Cycle(&settings);
        }
        free(settings);
        fProgress.At("done");
    }

private:
    bool Chance(double p) { return std::bernoulli_distribution(p)(fRandom); }

    // None or short half the time; else long enough for a picture to be in progress or done
    // (the first one starts a tick or two after the saver), or for the credit line to scroll
    // (every 30 ms).
    void Pause()
    {
        int kind = std::uniform_int_distribution<int>(0, 19)(fRandom);
        bigtime_t micros = 0;
        if (kind < 5)
            micros = 0;
        else if (kind < 10)
            micros = std::uniform_int_distribution<bigtime_t>(0, 2000)(fRandom);
        else if (kind < 16)
            micros = std::uniform_int_distribution<bigtime_t>(2000, 20000)(fRandom);
        else
            micros = std::uniform_int_distribution<bigtime_t>(20000, 50000)(fRandom);
        if (micros > 0)
            snooze(micros);
    }

    // A random interleaving of the periods this cycle has, each start before its stop.
    std::vector<Event> Schedule(bool saverShown)
    {
        std::vector<std::pair<Event, Event>> pairs;
        if (Chance(0.9))
            pairs.push_back({ Event::startSaving, Event::stopSaving });
        if (Chance(0.9))
            pairs.push_back({ Event::startConfig, Event::stopConfig });
        std::vector<Event> events;
        for (const auto& [start, stop] : pairs) {
            events.push_back(start);
            events.push_back(stop);
        }
        if (!saverShown && Chance(0.7))
            events.push_back(Event::showSaver);
        if (Chance(0.2))
            events.push_back(Event::hideConfig);
        std::shuffle(events.begin(), events.end(), fRandom);
        // Each stop after its start: swap the two when they came the wrong way round.
        for (const auto& [start, stop] : pairs) {
            auto s = std::find(events.begin(), events.end(), start);
            auto e = std::find(events.begin(), events.end(), stop);
            if (e < s)
                std::iter_swap(s, e);
        }
        return events;
    }

    void Cycle(void** settings)
    {
        fProgress.At("module_initialize");
        fLib.module_initialize(*settings);
        *settings = nullptr;

        bool saverShown = Chance(0.8);
        fProgress.At("making windows");
        auto saveWindow
            = std::make_unique<HeadlessWindow>(kWidth, kHeight, saverShown, "stress saver");
        auto configWindow
            = std::make_unique<HeadlessWindow>(kWidth, kHeight, true, "stress config");

        for (Event event : Schedule(saverShown)) {
            Pause();
            switch (event) {
            case Event::startSaving:
                fProgress.At("module_start_saving");
                fLib.module_start_saving(saveWindow->HostView());
                break;
            case Event::stopSaving:
                // A small picture paints in a moment: to stop in the middle of one, wait for it
                // half the time.
                if (saverShown && Chance(0.5)) {
                    fProgress.At("waiting for a picture in progress");
                    WaitForPictureInProgress(*saveWindow);
                }
                fProgress.At("module_stop_saving");
                fTally.stopsMidPicture += PictureInProgress(*saveWindow);
                fLib.module_stop_saving();
                break;
            case Event::startConfig:
                fProgress.At("module_start_config");
                fLib.module_start_config(configWindow->HostView());
                break;
            case Event::stopConfig:
                fProgress.At("module_stop_config");
                fLib.module_stop_config();
                break;
            case Event::showSaver:
                fProgress.At("showing the saver's window");
                saveWindow->Window()->Show();
                saverShown = true;
                break;
            case Event::hideConfig:
                fProgress.At("hiding the panel's window");
                configWindow->Window()->Hide();
                break;
            }
        }
        Pause();

        fTally.cycles++;
        fTally.withPictures += saveWindow->Window()->Stats().pixelsDrawn > 0;
        fTally.withScrolls += configWindow->Window()->Stats().messagesDelivered > 0;

        // Both orders a host may keep once everything is stopped: the add-on's views (the credit
        // strip) go with the windows, its module with the clean-up.
        bool cleanupFirst = Chance(0.5);
        if (!cleanupFirst)
            QuitWindows(saveWindow, configWindow);
        fProgress.At("module_cleanup");
        int32 size = 0;
        fLib.module_cleanup(settings, &size);
        if (*settings != nullptr) {
            BMessage message;
            fTally.badSettings
                += message.Unflatten(static_cast<const char*>(*settings), size_t(size)) != B_OK;
        }
        if (cleanupFirst)
            QuitWindows(saveWindow, configWindow);
    }

    // Every picture paints each pixel of the saver's view once: a count between whole pictures
    // means one is being painted (or was, a moment ago).
    static bool PictureInProgress(const HeadlessWindow& window)
    {
        return window.Window()->Stats().pixelsDrawn % uint64(kWidth * kHeight) != 0;
    }

    // Polls without sleeping (a picture of this size takes a few hundred microseconds) for at most
    // 100 ms, then lets the picture go on for a random part of that.
    void WaitForPictureInProgress(const HeadlessWindow& window)
    {
        bigtime_t deadline = system_time() + 100000;
        while (!PictureInProgress(window) && system_time() < deadline)
            std::this_thread::yield();
        bigtime_t until = system_time() + std::uniform_int_distribution<bigtime_t>(0, 120)(fRandom);
        while (system_time() < until)
            std::this_thread::yield();
    }

    void QuitWindows(
        std::unique_ptr<HeadlessWindow>& saveWindow, std::unique_ptr<HeadlessWindow>& configWindow)
    {
        fProgress.At("quitting the windows");
        saveWindow.reset();
        configWindow.reset();
    }

    AddonLibrary fLib;
    std::mt19937 fRandom;
    int fCycles;
    Progress& fProgress;
    Tally fTally;
};

// A folder of private copies of the add-on file: dlopen of the same file again would give the same
// library, with the same globals.
class AddonCopies {
public:
    AddonCopies(const char* original, int count)
    {
        if (fFolder.Path().empty())
            return;
        for (int i = 0; i < count; i++) {
            std::string copy = fFolder / ("OrrenKorve-" + std::to_string(i) + ".so");
            std::error_code error;
            if (!std::filesystem::copy_file(original, copy, error))
                return;
            fPaths.push_back(copy);
        }
    }

    const std::vector<std::string>& Paths() const { return fPaths; }

private:
    TempFolder fFolder;
    std::vector<std::string> fPaths;
};

} // namespace

TEST(StartStopStress, OverlappingPeriodsLeaveNothingBehind)
{
    const int cycles = env_number("STRESS_CYCLES", kDefaultCycles);
    const uint32 seed = uint32(env_number("STRESS_SEED", 1));
    AddonCopies copies(ADDON_PATH_OrrenKorve, kWorkers);
    ASSERT_EQ(copies.Paths().size(), size_t(kWorkers));

    std::vector<Progress> progress(kWorkers);
    std::vector<std::unique_ptr<Worker>> workers;
    for (int i = 0; i < kWorkers; i++) {
        int share = cycles / kWorkers + (i < cycles % kWorkers ? 1 : 0);
        workers.push_back(std::make_unique<Worker>(
            copies.Paths()[size_t(i)], seed * 7919 + i, share, progress[i]));
        ASSERT_TRUE(workers.back()->Library().IsLoaded()) << workers.back()->Library().Error();
    }

    // The memory after a tenth of the cycles, when the allocator and the platform have settled.
    size_t settled = 0;
    bigtime_t started = system_time();
    {
        StallMonitor monitor(progress);
        std::vector<std::thread> threads;
        for (auto& worker : workers)
            threads.emplace_back([&worker] { worker->Run(); });
        for (;;) {
            int done = 0;
            bool allDone = true;
            for (const Progress& p : progress) {
                done += p.cycle.load();
                allDone = allDone && std::string(p.step.load()) == "done";
            }
            if (settled == 0 && done >= cycles / 10)
                settled = resident_bytes();
            if (allDone)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        for (std::thread& thread : threads)
            thread.join();
    }
    double seconds = double(system_time() - started) / 1e6;

    Tally total;
    for (const auto& worker : workers) {
        total.cycles += worker->Result().cycles;
        total.withPictures += worker->Result().withPictures;
        total.withScrolls += worker->Result().withScrolls;
        total.stopsMidPicture += worker->Result().stopsMidPicture;
        total.badSettings += worker->Result().badSettings;
    }
    workers.clear();
    size_t finished = resident_bytes();

    RecordProperty("cycles", total.cycles);
    RecordProperty("milliseconds", int(seconds * 1000));
    RecordProperty("cycles_with_pictures", total.withPictures);
    RecordProperty("cycles_with_scrolls", total.withScrolls);
    RecordProperty("stops_mid_picture", total.stopsMidPicture);
    RecordProperty("rss_growth_kib", int((int64(finished) - int64(settled)) / 1024));
    std::printf("stress: %d cycles in %.1f s (seed %u): %d with pictures, %d stops mid-picture, "
                "%d with scrolls; RSS %zu KiB after a tenth, %zu KiB at the end\n",
        total.cycles, seconds, seed, total.withPictures, total.stopsMidPicture, total.withScrolls,
        settled / 1024, finished / 1024);

    EXPECT_EQ(total.cycles, cycles);
    EXPECT_EQ(total.badSettings, 0);
    // Else the schedule stopped everything before anything happened, and tested little.
    EXPECT_GT(total.withPictures, 0);
    EXPECT_GT(total.withScrolls, 0);
    EXPECT_TRUE(list_threads().empty()) << "threads left:" << describe_threads();
    EXPECT_TRUE(list_sems().empty()) << "semaphores left:" << describe_sems();
#if !STRESS_SANITIZED
    // Generous: a window's pixels (12 KiB) or a thread's stack lost per cycle would pass it by far.
    // Small losses are LeakSanitizer's to find, in the address-sanitized build.
    EXPECT_LT(finished, settled + 24 * 1024 * 1024) << "memory grew with the cycles";
#endif
}
