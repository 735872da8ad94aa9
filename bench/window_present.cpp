// The renderer's per-pixel path (lock, colour, one-point line, unlock) and presenting a window's
// framebuffer: what changed since the last frame (one column, as the renderer paints) against the
// whole picture.
#include "interface/BView.h"
#include "interface/BWindow.h"
#include "kernel/AutoLocker.h"

#include <benchmark/benchmark.h>

namespace {

struct Canvas {
    BWindow* window;
    BView* view;

    Canvas(int32 width, int32 height)
        : window(new BWindow(BRect(0, 0, width - 1, height - 1), "bench"))
        , view(new BView(
              BRect(0, 0, width - 1, height - 1), "canvas", B_FOLLOW_ALL_SIDES, B_WILL_DRAW))
    {
        window->AddChild(view);
        window->Show();
    }
    ~Canvas() { window->Quit(); }
};

// The renderer's order over a 640 x 480 view: down each column, columns left to right, with a new
// colour every pixel.
struct PixelWalk {
    int32 x = 0, y = 0;
    uint8 shade = 0;

    rgb_color Colour() const { return rgb_color { shade, uint8(shade / 2), 0, 0 }; }
    BPoint Point() const { return BPoint(x, y); }
    void Next()
    {
        shade++;
        if (++y == 480) {
            y = 0;
            if (++x == 640)
                x = 0;
        }
    }
};

void report_per_pixel(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations());
    state.counters["ns/pixel"] = benchmark::Counter(
        double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Exactly what the renderer does for each pixel, column by column.
void BM_PixelLockColourPointUnlock(benchmark::State& state)
{
    Canvas canvas(640, 480);
    PixelWalk walk;
    for (auto _ : state) {
        canvas.window->Lock();
        canvas.view->SetHighColor(walk.Colour());
        canvas.view->StrokeLine(walk.Point(), walk.Point(), B_SOLID_HIGH);
        canvas.window->Unlock();
        walk.Next();
    }
    report_per_pixel(state);
}
BENCHMARK(BM_PixelLockColourPointUnlock);

// The drawing part alone, with the lock held throughout.
void BM_PixelColourPoint(benchmark::State& state)
{
    Canvas canvas(640, 480);
    AutoLocker<BWindow> lock(canvas.window);
    PixelWalk walk;
    for (auto _ : state) {
        canvas.view->SetHighColor(walk.Colour());
        canvas.view->StrokeLine(walk.Point(), walk.Point(), B_SOLID_HIGH);
        walk.Next();
    }
    report_per_pixel(state);
}
BENCHMARK(BM_PixelColourPoint);

// For scale: the colour change alone, a virtual call that stores four bytes.
void BM_PixelColourOnly(benchmark::State& state)
{
    Canvas canvas(640, 480);
    AutoLocker<BWindow> lock(canvas.window);
    uint8 shade = 0;
    for (auto _ : state) {
        canvas.view->SetHighColor(rgb_color { shade, uint8(shade / 2), 0, 0 });
        benchmark::ClobberMemory();
        shade++;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PixelColourOnly);

// A frame after the renderer painted one more column of a 1920 x 1080 window.
void BM_PresentOneColumn(benchmark::State& state)
{
    Canvas canvas(1920, 1080);
    Framebuffer dest;
    canvas.window->PresentInto(dest);
    int32 x = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            AutoLocker<BWindow> lock(canvas.window);
            canvas.view->SetHighColor(rgb_color { uint8(x), 0, 0, 0 });
            for (int32 y = 0; y < 1080; y++)
                canvas.view->StrokeLine(BPoint(x, y), BPoint(x, y));
        }
        x = (x + 1) % 1920;
        state.ResumeTiming();
        benchmark::DoNotOptimize(canvas.window->PresentInto(dest));
    }
}
BENCHMARK(BM_PresentOneColumn)->Unit(benchmark::kMicrosecond);

// For comparison: a frame in which everything changed, the whole framebuffer copied under the lock.
void BM_PresentWholeWindow(benchmark::State& state)
{
    Canvas canvas(1920, 1080);
    Framebuffer dest;
    canvas.window->PresentInto(dest);
    for (auto _ : state) {
        state.PauseTiming();
        {
            AutoLocker<BWindow> lock(canvas.window);
            canvas.window->Pixels().MarkChanged(canvas.window->Pixels().Rect());
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(canvas.window->PresentInto(dest));
    }
}
BENCHMARK(BM_PresentWholeWindow)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
