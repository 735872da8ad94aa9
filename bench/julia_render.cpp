// A whole Julia picture through the real path (a BWindow with its thread running and a thread
// presenting it at 60 Hz, a view, one window lock, SetHighColor and StrokeLine per pixel, the
// colours computed a column ahead by the fastest kernel) against the bare scalar escape-time loop
// computing the same picture into an array, and the vector kernel alone into an array.
//
// Over a fixed set of 50 parameters c drawn as the saver draws them (most are "dust": a few steps a
// pixel; the connected ones cost far more). By default only the first few, for a short run:
//   bench_julia_render [--full] [--sizes=640x480,1920x1080,3840x2160] [benchmark flags]
// After the benchmarks a summary gives, per size, the mean and the median picture of each path and
// the ratios: real path / scalar loop (the goal is <= 1.0 on the mean) and scalar / vector kernel.
#include "interface/BView.h"
#include "interface/BWindow.h"
#include "interface/Framebuffer.h"
#include "julia/JuliaLayout.h"
#include "julia/column_colours.h"
#include "julia/escape_time.h"
#include "julia/paint_julia.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

struct C {
    double cr, ci;
};

struct Size {
    int32 width, height;
};

std::vector<C> gCs;
std::vector<Size> gSizes { { 640, 480 }, { 1920, 1080 }, { 3840, 2160 } };

// Seconds per picture, by path, size and c.
std::map<std::string, std::map<int, std::vector<double>>> gTimes;

std::vector<C> fixed_cs(int count)
{
    // As the saver draws them (real part first), from a fixed seed.
    srand(20240611);
    std::vector<C> cs;
    for (int n = 0; n < count; n++) {
        double cr = -2.0 + ((rand() >> 16) / 32767.0) * 2.5;
        double ci = -1.25 + ((rand() >> 16) / 32767.0) * 2.5;
        cs.push_back(C { cr, ci });
    }
    return cs;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The bare scalar loop: the same starting points (repeated addition), into an array.
void scalar_picture(const JuliaLayout& layout, double cr, double ci, std::vector<rgb_color>& out)
{
    const int64 rows = int64(layout.height) + 1;
    double x = layout.x0;
    for (int64 i = 0; i <= layout.width; i++) {
        double y = layout.y0;
        rgb_color* column = out.data() + i * rows;
        for (int64 j = 0; j < rows; j++) {
            column[j] = julia_colour(x, y, cr, ci);
            y = y + layout.step;
        }
        x = x + layout.step;
    }
}

// The kernel the saver uses, column by column, into an array (no painting).
void kernel_picture(const JuliaLayout& layout, double cr, double ci, std::vector<rgb_color>& out)
{
    const ColumnKernel kernel = column_kernel();
    const int32 rows = layout.height + 1;
    std::vector<double> ys(rows);
    double y = layout.y0;
    for (int32 j = 0; j < rows; j++) {
        ys[j] = y;
        y = y + layout.step;
    }
    double x = layout.x0;
    for (int32 i = 0; i <= layout.width; i++) {
        kernel(x, ys.data(), rows, cr, ci, out.data() + int64(i) * rows);
        x = x + layout.step;
    }
}

JuliaLayout layout_for(const Size& size)
{
    return julia_layout(BRect(0, 0, size.width - 1, size.height - 1), 3.0);
}

void BM_ScalarLoop(benchmark::State& state)
{
    const int sizeIndex = int(state.range(0));
    const JuliaLayout layout = layout_for(gSizes[sizeIndex]);
    std::vector<rgb_color> out(size_t(layout.width + 1) * (layout.height + 1));
    std::vector<double>& times = gTimes["scalar loop"][sizeIndex];
    for (auto _ : state) {
        times.clear();
        for (const C& c : gCs) {
            auto start = std::chrono::steady_clock::now();
            scalar_picture(layout, c.cr, c.ci, out);
            benchmark::DoNotOptimize(out.data());
            times.push_back(seconds_since(start));
        }
    }
    state.counters["pictures"] = double(gCs.size());
}

void BM_VectorKernel(benchmark::State& state)
{
    const int sizeIndex = int(state.range(0));
    const JuliaLayout layout = layout_for(gSizes[sizeIndex]);
    std::vector<rgb_color> out(size_t(layout.width + 1) * (layout.height + 1));
    std::vector<double>& times = gTimes["kernel only"][sizeIndex];
    for (auto _ : state) {
        times.clear();
        for (const C& c : gCs) {
            auto start = std::chrono::steady_clock::now();
            kernel_picture(layout, c.cr, c.ci, out);
            benchmark::DoNotOptimize(out.data());
            times.push_back(seconds_since(start));
        }
    }
    state.counters["pictures"] = double(gCs.size());
}

// A window as the saver gets it: its thread running and a display presenting it at 60 Hz.
class PresentedWindow {
public:
    explicit PresentedWindow(const Size& size)
    {
        fWindow = new BWindow(BRect(0, 0, size.width - 1, size.height - 1), "julia_render");
        fView = new BView(fWindow->Bounds(), "saver", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
        fWindow->AddChild(fView);
        fWindow->Show();
        fPresenter = std::thread([this] {
            Framebuffer screen(1, 1);
            auto next = std::chrono::steady_clock::now();
            while (!fStop) {
                fWindow->PresentInto(screen);
                next += std::chrono::microseconds(16667);
                std::this_thread::sleep_until(next);
            }
        });
    }
    ~PresentedWindow()
    {
        fStop = true;
        fPresenter.join();
        fWindow->Quit();
    }

    BWindow* Window() const { return fWindow; }
    BView* View() const { return fView; }

private:
    BWindow* fWindow;
    BView* fView;
    std::atomic<bool> fStop { false };
    std::thread fPresenter;
};

void BM_RealPath(benchmark::State& state)
{
    const int sizeIndex = int(state.range(0));
    PresentedWindow window(gSizes[sizeIndex]);
    BRect bounds;
    if (window.Window()->Lock()) {
        bounds = window.View()->Bounds();
        window.Window()->Unlock();
    }
    const JuliaLayout layout = julia_layout(bounds, 3.0);
    std::vector<double>& times = gTimes["real path"][sizeIndex];
    for (auto _ : state) {
        times.clear();
        for (const C& c : gCs) {
            auto start = std::chrono::steady_clock::now();
            if (!paint_julia(window.View(), window.Window(), layout, c.cr, c.ci))
                state.SkipWithError("a window lock failed");
            times.push_back(seconds_since(start));
        }
    }
    state.counters["pictures"] = double(gCs.size());
}

double mean_of(const std::vector<double>& v)
{
    double sum = 0;
    for (double t : v)
        sum += t;
    return v.empty() ? 0 : sum / v.size();
}

double median_of(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double mean_steps(const Size& size, const C& c)
{
    // Steps a pixel, sampled on every 4th column and row.
    JuliaLayout layout = layout_for(size);
    double steps = 0, points = 0;
    double x = layout.x0;
    for (int32 i = 0; i <= layout.width; i++, x += layout.step) {
        if (i % 4)
            continue;
        double y = layout.y0;
        for (int32 j = 0; j <= layout.height; j++, y += layout.step)
            if (j % 4 == 0) {
                steps += escape_time(x, y, c.cr, c.ci).k;
                points += 1;
            }
    }
    return steps / points;
}

void print_summary()
{
    std::printf("\nPictures over %zu values of c (kernel: %s)\n", gCs.size(),
        column_kernel() == column_colours_avx2 ? "AVX2" : "scalar");
    std::printf("%-11s %-12s %10s %10s\n", "size", "path", "mean ms", "median ms");
    for (size_t s = 0; s < gSizes.size(); s++) {
        char size[32];
        std::snprintf(size, sizeof size, "%dx%d", gSizes[s].width, gSizes[s].height);
        for (const char* path : { "scalar loop", "kernel only", "real path" }) {
            auto found = gTimes[path].find(int(s));
            if (found == gTimes[path].end())
                continue;
            std::printf("%-11s %-12s %10.2f %10.2f\n", size, path, mean_of(found->second) * 1e3,
                median_of(found->second) * 1e3);
        }
        auto& scalar = gTimes["scalar loop"][int(s)];
        auto& kernel = gTimes["kernel only"][int(s)];
        auto& real = gTimes["real path"][int(s)];
        if (scalar.size() == gCs.size() && real.size() == gCs.size()) {
            std::vector<double> ratios;
            for (size_t n = 0; n < gCs.size(); n++)
                ratios.push_back(real[n] / scalar[n]);
            std::printf(
                "%-11s real / scalar: %.3f on the mean picture, %.3f on the median picture, "
                "median of the per-c ratios %.3f\n",
                size, mean_of(real) / mean_of(scalar), median_of(real) / median_of(scalar),
                median_of(ratios));
        }
        if (scalar.size() == gCs.size() && kernel.size() == gCs.size())
            std::printf("%-11s scalar / kernel: %.2fx on the mean, %.2fx on the median\n", size,
                mean_of(scalar) / mean_of(kernel), median_of(scalar) / median_of(kernel));
    }
    if (!gSizes.empty()) {
        std::vector<double> steps;
        for (const C& c : gCs)
            steps.push_back(mean_steps(gSizes[0], c));
        std::printf("steps a pixel at %dx%d: mean %.1f, median %.1f\n", gSizes[0].width,
            gSizes[0].height, mean_of(steps), median_of(steps));
    }
}

bool parse_sizes(const char* list)
{
    std::vector<Size> sizes;
    const char* p = list;
    while (*p) {
        int w = 0, h = 0, used = 0;
        if (std::sscanf(p, "%dx%d%n", &w, &h, &used) != 2 || w <= 0 || h <= 0 || w > 16384
            || h > 16384)
            return false;
        sizes.push_back(Size { w, h });
        p += used;
        if (*p == ',')
            p++;
        else if (*p)
            return false;
    }
    if (sizes.empty())
        return false;
    gSizes = sizes;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int count = 4;
    std::vector<char*> rest { argv[0] };
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--full") == 0) {
            count = 50;
        } else if (std::strncmp(argv[i], "--sizes=", 8) == 0) {
            if (!parse_sizes(argv[i] + 8)) {
                std::fprintf(
                    stderr, "bench_julia_render: bad --sizes '%s' (WxH,WxH,...)\n", argv[i] + 8);
                return 2;
            }
        } else {
            rest.push_back(argv[i]);
        }
    }
    gCs = fixed_cs(50);
    gCs.resize(count);

    for (size_t s = 0; s < gSizes.size(); s++) {
        std::string suffix
            = std::to_string(gSizes[s].width) + "x" + std::to_string(gSizes[s].height);
        benchmark::RegisterBenchmark(("scalar_loop/" + suffix).c_str(), BM_ScalarLoop)
            ->Arg(int(s))
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("kernel_only/" + suffix).c_str(), BM_VectorKernel)
            ->Arg(int(s))
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("real_path/" + suffix).c_str(), BM_RealPath)
            ->Arg(int(s))
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }

    int benchArgc = int(rest.size());
    benchmark::Initialize(&benchArgc, rest.data());
    if (benchmark::ReportUnrecognizedArguments(benchArgc, rest.data()))
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_summary();
    return 0;
}
