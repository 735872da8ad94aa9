// What the platform adds to a pixel, with the colours made beforehand so that no kernel's cost
// hides it: column by column over a 1920x1080 row-major framebuffer,
// - bare_loop: the limit's atomic lock, store and unlock;
// - platform_path: the renderer's calls (the window's Lock, SetHighColor, the single-point
//   StrokeLine, Unlock), unpaced (0) and paced (a sweep of 10 ms, far faster than anything draws,
//   so that every call is charged and settled as on the saver's pace but the thread never waits);
// - window_lock: the window's Lock and Unlock alone, called as the add-on calls them;
// - inline_lock: the same lock's fast paths compiled into the loop, with no call.
// The last two show how much of the difference is the calls rather than the work they do.
//
//   bench_pixel_path [benchmark flags]
#include "interface/BView.h"
#include "interface/BWindow.h"
#include "kernel/RecursiveLock.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <vector>

namespace {

constexpr int32 kWidth = 1920;
constexpr int32 kHeight = 1080;

std::vector<rgb_color> column_colours()
{
    std::vector<rgb_color> colours(kHeight);
    for (int32 j = 0; j < kHeight; j++)
        colours[size_t(j)] = rgb_color { uint8(j), uint8(j >> 2), uint8(255 - j), 255 };
    return colours;
}

void count_pixels(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// A window as the renderer gets it, its thread running, with one view that fills it.
class DrawnWindow {
public:
    explicit DrawnWindow(bigtime_t sweepTime)
        : fWindow(new BWindow(BRect(0, 0, kWidth - 1, kHeight - 1), "pixel_path"))
        , fView(new BView(fWindow->Bounds(), "saver", B_FOLLOW_ALL_SIDES, B_WILL_DRAW))
    {
        fWindow->AddChild(fView);
        fWindow->SetDrawingPace(sweepTime);
        fWindow->Show();
    }
    ~DrawnWindow()
    {
        if (fWindow->Lock())
            fWindow->Quit();
    }
    DrawnWindow(const DrawnWindow&) = delete;
    DrawnWindow& operator=(const DrawnWindow&) = delete;

    BWindow* Window() const { return fWindow; }
    BView* View() const { return fView; }

private:
    BWindow* fWindow;
    BView* fView;
};

void bare_loop(benchmark::State& state)
{
    constexpr size_t kHuge = size_t(2) << 20;
    const size_t bytes = size_t(kWidth) * kHeight * sizeof(rgb_color);
    void* memory = nullptr;
    if (posix_memalign(&memory, kHuge, (bytes + kHuge - 1) / kHuge * kHuge) != 0)
        std::abort();
    madvise(memory, bytes, MADV_HUGEPAGE);
    std::memset(memory, 0, bytes);
    auto* pixels = static_cast<rgb_color*>(memory);
    const std::vector<rgb_color> colours = column_colours();
    std::atomic<uint32> lock { 0 };
    for (auto _ : state) {
        for (int32 i = 0; i < kWidth; i++) {
            for (int32 j = 0; j < kHeight; j++) {
                while (lock.exchange(1, std::memory_order_acquire) != 0) { }
                pixels[size_t(j) * kWidth + i] = colours[size_t(j)];
                lock.store(0, std::memory_order_release);
            }
        }
        benchmark::ClobberMemory();
    }
    count_pixels(state);
    std::free(memory);
}
BENCHMARK(bare_loop)->Unit(benchmark::kMillisecond);

// The argument is the window's sweep time in microseconds (0: unpaced).
void platform_path(benchmark::State& state)
{
    DrawnWindow drawn(bigtime_t(state.range(0)));
    BWindow* window = drawn.Window();
    BView* view = drawn.View();
    const std::vector<rgb_color> colours = column_colours();
    for (auto _ : state) {
        for (int32 i = 0; i < kWidth; i++) {
            for (int32 j = 0; j < kHeight; j++) {
                if (!window->Lock())
                    std::abort();
                const BPoint where { float(i), float(j) };
                view->SetHighColor(colours[size_t(j)]);
                view->StrokeLine(where, where, B_SOLID_HIGH);
                window->Unlock();
            }
        }
    }
    count_pixels(state);
}
BENCHMARK(platform_path)->Arg(0)->Arg(10000)->Unit(benchmark::kMillisecond);

void window_lock(benchmark::State& state)
{
    DrawnWindow drawn(0);
    BWindow* window = drawn.Window();
    for (auto _ : state) {
        for (int64 n = 0; n < int64(kWidth) * kHeight; n++) {
            if (!window->Lock())
                std::abort();
            window->Unlock();
        }
    }
    count_pixels(state);
}
BENCHMARK(window_lock)->Unit(benchmark::kMillisecond);

void inline_lock(benchmark::State& state)
{
    RecursiveLock lock;
    for (auto _ : state) {
        for (int64 n = 0; n < int64(kWidth) * kHeight; n++) {
            if (!lock.Lock())
                std::abort();
            lock.Unlock();
        }
    }
    count_pixels(state);
}
BENCHMARK(inline_lock)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
