#include "FrameRecorder.h"

#include "FolderMaker.h"
#include "interface/Framebuffer.h"
#include "interface/PngWriter.h"

#include <cstdio>

FrameRecorder::FrameRecorder(std::string folder, int32 intervalMs)
    : fFolder(std::move(folder))
    , fInterval(std::chrono::milliseconds(intervalMs))
{ }

status_t FrameRecorder::Open(std::string* error)
{
    if (!FolderMaker::ForPictures().Make(fFolder, error))
        return B_ERROR;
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

FrameRecorder::Clock::time_point FrameRecorder::Next() const
{
    if (fFailure != B_OK)
        return Clock::time_point::max();
    return fStarted ? fNext : Clock::time_point::min();
}
