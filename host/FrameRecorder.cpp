#include "FrameRecorder.h"

#include "interface/Framebuffer.h"
#include "interface/PngWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

FrameRecorder::FrameRecorder(std::string folder, int32 intervalMs)
    : fFolder(std::move(folder))
    , fInterval(std::chrono::milliseconds(intervalMs))
{ }

status_t FrameRecorder::Open(std::string* error)
{
    // Each missing folder along the way; an existing one is fine.
    for (std::string::size_type at = 1; at <= fFolder.size(); at++) {
        if (at != fFolder.size() && fFolder[at] != '/')
            continue;
        std::string part = fFolder.substr(0, at);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            *error = "cannot create folder " + part + ": " + std::strerror(errno);
            return B_ERROR;
        }
    }
    struct stat st;
    if (stat(fFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *error = fFolder + " is not a folder";
        return B_ERROR;
    }
    return B_OK;
}

std::string FrameRecorder::FrameName(uint64 index)
{
    char name[32];
    std::snprintf(name, sizeof(name), "frame-%06llu.png", static_cast<unsigned long long>(index));
    return name;
}

status_t FrameRecorder::Record(const Framebuffer& pixels, Clock::time_point now, std::string* error)
{
    if (fFailure != B_OK)
        return fFailure;
    if (!fStarted) {
        fStarted = true;
        fNext = now;
    }
    if (now < fNext)
        return B_OK;

    std::string path = fFolder + "/" + FrameName(fFrames);
    std::string reason;
    status_t status
        = write_png(path.c_str(), pixels.Pixels().data(), pixels.Width(), pixels.Height(), &reason);
    if (status != B_OK) {
        fFailure = status;
        *error = "cannot record " + path + ": " + reason;
        return status;
    }
    fFrames++;
    fNext += fInterval;
    if (fNext <= now)
        fNext = now + fInterval;
    return B_OK;
}
