// The honest limit of the saver's drawing: the same pictures, computed by the renderer's own column
// kernel and written column by column into a row-major framebuffer, with one atomic lock and unlock
// a pixel and nothing else; paced by the platform's own drawing pace, so that a picture takes a
// sweep and the waits fall on the same beats as saverhost's.
//
//   bench_julia_limit [--size WxH] [--duration SECONDS] [--pace SECONDS] [--huge-pages]
//
// Defaults: 1920x1080, 30 s, the saver's default pace (6 s; 0 draws as fast as the machine can).
// The pictures are seeded as the add-on seeds them, from time(): a run with time() pinned
// (LD_PRELOAD) paints the pictures saverhost paints with the same pin. At the end one line:
// {"seconds":...,"cpu_seconds":...,"pixels_drawn":...,"pictures":...,"ns_per_pixel":...}
#include "interface/DrawingPace.h"
#include "julia/JuliaLayout.h"
#include "julia/column_colours.h"
#include "julia/random_between.h"
#include "kernel/ThreadSelf.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/mman.h>
#include <vector>

namespace {

struct Options {
    int32 width = 1920;
    int32 height = 1080;
    double duration = 30;
    double pace = DrawingPace::kDefaultSweepSeconds;
    bool hugePages = false;
};

double clock_seconds(clockid_t clock)
{
    timespec now;
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

bool parse(int argc, char** argv, Options* options)
{
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (std::strcmp(arg, "--huge-pages") == 0) {
            options->hugePages = true;
            continue;
        }
        if (value == nullptr)
            return false;
        i++;
        char* end = nullptr;
        if (std::strcmp(arg, "--size") == 0) {
            if (std::sscanf(value, "%dx%d", &options->width, &options->height) != 2
                || options->width <= 0 || options->height <= 0 || options->width > 16384
                || options->height > 16384)
                return false;
        } else if (std::strcmp(arg, "--duration") == 0) {
            options->duration = std::strtod(value, &end);
            if (*end != '\0' || !(options->duration >= 0))
                return false;
        } else if (std::strcmp(arg, "--pace") == 0) {
            options->pace = std::strtod(value, &end);
            if (*end != '\0' || !(options->pace >= 0 && options->pace <= 86400))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// The framebuffer: plain pages, or 2 MiB aligned and offered to the kernel as huge pages.
rgb_color* allocate_pixels(size_t count, bool hugePages)
{
    const size_t bytes = count * sizeof(rgb_color);
    if (!hugePages)
        return static_cast<rgb_color*>(std::calloc(count, sizeof(rgb_color)));
    constexpr size_t kHuge = size_t(2) << 20;
    void* memory = nullptr;
    if (posix_memalign(&memory, kHuge, (bytes + kHuge - 1) / kHuge * kHuge) != 0)
        return nullptr;
    madvise(memory, bytes, MADV_HUGEPAGE);
    std::memset(memory, 0, bytes);
    return static_cast<rgb_color*>(memory);
}

// The pace's wait runs where the platform's window lock would run it: after the outermost unlock.
inline void settle_after_unlock()
{
    if (tlSelf.lastUnlockHook != nullptr) [[unlikely]]
        kernel::run_last_unlock_hook();
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, &options)) {
        std::fprintf(stderr,
            "usage: bench_julia_limit [--size WxH] [--duration SECONDS] [--pace SECONDS] "
            "[--huge-pages]\n");
        return 2;
    }
    const int32 width = options.width;
    const int32 height = options.height;
    rgb_color* pixels = allocate_pixels(size_t(width) * height, options.hugePages);
    if (pixels == nullptr) {
        std::fprintf(stderr, "bench_julia_limit: out of memory\n");
        return 1;
    }
    // As a view that fills the window: the cost of a call is the sweep over the view's area.
    const uint64 cost = DrawingPace::CostOfCall(
        DrawingPace::SweepTime(bigtime_t(options.pace * 1e6)), PixelRect { 0, 0, width, height });

    const JuliaLayout layout = julia_layout(BRect(0, 0, width - 1, height - 1), 3.0);
    const ColumnKernel kernel = column_kernel();
    const int32 rows = layout.height + 1;
    std::vector<double> ys(static_cast<size_t>(rows));
    std::vector<rgb_color> colours(static_cast<size_t>(rows));
    double y = layout.y0;
    for (int32 j = 0; j < rows; j++) {
        ys[size_t(j)] = y;
        y = y + layout.step;
    }

    std::atomic<uint32> lock { 0 };
    srand(unsigned(time(nullptr)));
    const double start = clock_seconds(CLOCK_MONOTONIC);
    const double cpuStart = clock_seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double end = start + options.duration;
    uint64 drawn = 0, pictures = 0;
    bool done = false;
    while (!done) {
        const double cr = random_between(-2.0, 0.5);
        const double ci = random_between(-1.25, 1.25);
        double x = layout.x0;
        for (int32 i = 0; i <= layout.width && !done; i++) {
            kernel(x, ys.data(), rows, cr, ci, colours.data());
            for (int32 j = 0; j < rows; j++) {
                while (lock.exchange(1, std::memory_order_acquire) != 0) { }
                DrawingPace::Charge(cost);
                pixels[size_t(j) * width + i] = colours[size_t(j)];
                lock.store(0, std::memory_order_release);
                settle_after_unlock();
            }
            drawn += uint64(rows);
            x = x + layout.step;
            done = clock_seconds(CLOCK_MONOTONIC) >= end;
        }
        pictures++;
    }
    const double seconds = clock_seconds(CLOCK_MONOTONIC) - start;
    const double cpu = clock_seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
    volatile rgb_color keep = pixels[size_t(height / 2) * width + width / 2];
    (void)keep;
    std::printf("{\"seconds\":%.3f,\"cpu_seconds\":%.3f,\"pixels_drawn\":%llu,\"pictures\":%llu,"
                "\"ns_per_pixel\":%.3f}\n",
        seconds, cpu, (unsigned long long)drawn, (unsigned long long)pictures,
        drawn ? cpu * 1e9 / double(drawn) : 0.0);
    std::free(pixels);
    return 0;
}
