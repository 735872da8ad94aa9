// How often a started saver ticks, with the 20000 microsecond interval every saver of this
// program uses: the probe add-on's saver in a shown headless window, counted over about a second.
// The pause follows every cycle's work, so the figure stays at or below 50 a second.
#include "AddonTestSupport.h"
#include "ProbeState.h"
#include "kernel/Kernel.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

static void BM_SaverTicksPerSecond(benchmark::State& benchState)
{
    AddonLibrary lib(ADDON_PATH_ProbeModule);
    auto* stateOf = lib.Find<probe_state_function>("probe_state");
    auto* reset = lib.Find<probe_reset_function>("probe_reset");
    if (!lib.IsLoaded() || stateOf == nullptr || reset == nullptr) {
        benchState.SkipWithError(lib.IsLoaded() ? "not the probe add-on" : lib.Error().c_str());
        return;
    }
    reset();
    ProbeState* probe = stateOf();
    lib.module_initialize(nullptr);

    double ticksPerSecond = 0;
    {
        HeadlessWindow window(320, 240);
        lib.module_start_saving(window.HostView());
        // Count from the first tick on: the wait for the window to show is not ticking.
        while (probe->ticks == 0)
            snooze(1000);
        for (auto _ : benchState) {
            int32 first = probe->ticks;
            bigtime_t start = system_time();
            snooze(1000000);
            int32 last = probe->ticks;
            bigtime_t elapsed = system_time() - start;
            ticksPerSecond = (last - first) * 1e6 / double(elapsed);
        }
        lib.module_stop_saving();
    }
    void* settings = nullptr;
    int32 size = 0;
    lib.module_cleanup(&settings, &size);
    free(settings);

    benchState.counters["ticks_per_second"] = ticksPerSecond;
}
BENCHMARK(BM_SaverTicksPerSecond)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
