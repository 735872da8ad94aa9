// How calm a recording is: for a folder of frames recorded at a fixed interval (saverhost
// --record), the share of pixels that differ between each frame and the next.
//   bench_frame_calm DIR
// Prints the median, smallest and largest share over all neighbouring pairs, in percent. The goal
// at the default pace, 100 ms apart: at most 6% (no flashing) and more than 0.2% (the sweep moves).
#include "PngReader.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_frame_calm DIR\n");
        return 2;
    }
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1]))
        if (entry.path().extension() == ".png")
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    std::vector<double> shares;
    std::vector<rgb_color> last, next;
    int32 lastWidth = 0, lastHeight = 0;
    for (size_t i = 0; i < files.size(); i++) {
        int32 width = 0, height = 0;
        if (read_png(files[i].c_str(), &next, &width, &height) != B_OK) {
            std::fprintf(stderr, "bench_frame_calm: cannot read %s\n", files[i].c_str());
            return 1;
        }
        if (i > 0 && width == lastWidth && height == lastHeight) {
            size_t differing = 0;
            for (size_t p = 0; p < next.size(); p++)
                differing += !(next[p] == last[p]);
            shares.push_back(100.0 * double(differing) / double(next.size()));
        }
        last.swap(next);
        lastWidth = width;
        lastHeight = height;
    }
    if (shares.empty()) {
        std::printf("fewer than two frames\n");
        return 1;
    }
    std::vector<double> sorted = shares;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%zu pairs: median %.2f%%, smallest %.2f%%, largest %.2f%% of the pixels differ\n",
        sorted.size(), sorted[sorted.size() / 2], sorted.front(), sorted.back());
    return 0;
}
