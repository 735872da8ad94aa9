// The window lock (with the waiters' fence, and with the releaser's where membarrier is missing)
// against std::recursive_mutex: the uncontended Lock/Unlock pair the renderer
// makes once a pixel, and how long another thread waits for the lock while a first thread
// relocks it in a tight loop (the window's thread wanting to present a frame mid-picture).
#include "kernel/RecursiveLock.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct StdRecursiveMutex {
    std::recursive_mutex mutex;
    bool Lock()
    {
        mutex.lock();
        return true;
    }
    void Unlock() { mutex.unlock(); }
};

// The window lock where the kernel has no membarrier: the releaser fences.
struct SymmetricLock : RecursiveLock {
    SymmetricLock()
        : RecursiveLock(RecursiveLock::Fences::kSymmetric)
    { }
};

template <typename Lockable> void BM_UncontendedPair(benchmark::State& state)
{
    Lockable lock;
    for (auto _ : state) {
        lock.Lock();
        lock.Unlock();
    }
    state.SetItemsProcessed(state.iterations());
}

// A pair nested inside a held level, as when a view's drawing relocks its window.
template <typename Lockable> void BM_RecursivePair(benchmark::State& state)
{
    Lockable lock;
    lock.Lock();
    for (auto _ : state) {
        lock.Lock();
        lock.Unlock();
    }
    lock.Unlock();
}

void busy_wait(std::chrono::nanoseconds span)
{
    Clock::time_point until = Clock::now() + span;
    while (Clock::now() < until) { }
}

// One iteration: wait a little with the lock left to the relocking thread, then time Lock().
template <typename Lockable> void BM_WaiterWhileRelocking(benchmark::State& state)
{
    Lockable lock;
    std::atomic<bool> stop = false;
    std::atomic<uint64_t> relocks = 0;
    std::thread renderer([&] {
        uint64_t local = 0;
        while (!stop.load(std::memory_order_relaxed)) {
            lock.Lock();
            local++;
            lock.Unlock();
            if ((local & 1023) == 0)
                relocks.store(local, std::memory_order_relaxed);
        }
        relocks.store(local, std::memory_order_relaxed);
    });
    while (relocks.load() == 0)
        std::this_thread::yield();

    std::vector<double> waits;
    waits.reserve(state.max_iterations);
    uint64_t relocksBefore = relocks.load();
    Clock::time_point begin = Clock::now();
    for (auto _ : state) {
        busy_wait(std::chrono::microseconds(20));
        Clock::time_point start = Clock::now();
        lock.Lock();
        Clock::time_point got = Clock::now();
        lock.Unlock();
        waits.push_back(std::chrono::duration<double, std::nano>(got - start).count());
    }
    double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    stop = true;
    renderer.join();

    std::sort(waits.begin(), waits.end());
    auto at = [&](double fraction) {
        return waits[std::min(waits.size() - 1, size_t(fraction * double(waits.size())))];
    };
    state.counters["wait_median_ns"] = at(0.5);
    state.counters["wait_p99_ns"] = at(0.99);
    state.counters["wait_max_ns"] = waits.back();
    state.counters["relocks_per_s"] = double(relocks.load() - relocksBefore) / seconds;
}

BENCHMARK(BM_UncontendedPair<RecursiveLock>);
BENCHMARK(BM_UncontendedPair<SymmetricLock>);
BENCHMARK(BM_UncontendedPair<StdRecursiveMutex>);
BENCHMARK(BM_RecursivePair<RecursiveLock>);
BENCHMARK(BM_RecursivePair<StdRecursiveMutex>);
BENCHMARK(BM_WaiterWhileRelocking<RecursiveLock>)->Iterations(20000)->UseRealTime();
BENCHMARK(BM_WaiterWhileRelocking<SymmetricLock>)->Iterations(20000)->UseRealTime();
BENCHMARK(BM_WaiterWhileRelocking<StdRecursiveMutex>)->Iterations(20000)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
