#include "FrameRecorder.h"

#include "interface/Framebuffer.h"
#include "interface/PngWriter.h"
#include "storage/OutputFile.h"

#include <cstdio>
#include <cstring>
#include <dirent.h>

namespace {

// Written many times a second into one folder: reading the folder for leftovers every time would
// cost more than the rare one a kill leaves, so they are swept once, when the recording opens.
constexpr OutputKind kFrame { "recording", false, true, false };

// "frame-000012.png", as FrameName writes them.
bool is_frame_name(const char* name)
{
    const size_t length = std::strlen(name);
    const size_t digits = length > 10 ? length - 10 : 0;
    return digits >= 6 && std::strncmp(name, "frame-", 6) == 0
        && std::strcmp(name + length - 4, ".png") == 0
        && std::strspn(name + 6, "0123456789") == digits;
}

} // namespace

FrameRecorder::FrameRecorder(std::string folder, int32 intervalMs)
    : fFolder(std::move(folder))
    , fInterval(std::chrono::milliseconds(intervalMs))
{ }

status_t FrameRecorder::Open(std::string* error)
{
    // The folder is made and checked with the first frame; frames of an earlier recording that
    // this one will replace are checked too, so that one that is not a regular file is found now.
    OutputFile first(fFolder + "/" + FrameName(0), kFrame);
    if (status_t status = first.Check(error); status != B_OK)
        return status;
    // Once for the whole recording: what an earlier one left when it was killed mid-frame.
    first.SweepTemporariesOf(is_frame_name);
    DIR* dir = opendir(fFolder.c_str());
    if (dir == nullptr)
        return B_OK;
    status_t status = B_OK;
    while (const dirent* entry = readdir(dir)) {
        if (is_frame_name(entry->d_name))
            status = OutputFile(fFolder + "/" + entry->d_name, kFrame).Check(error);
        if (status != B_OK)
            break;
    }
    closedir(dir);
    return status;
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
    status_t status = write_png(
        path.c_str(), pixels.Pixels().data(), pixels.Width(), pixels.Height(), &reason, kFrame);
    if (status != B_OK) {
        fFailure = status;
        *error = "recording stopped: " + reason;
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
