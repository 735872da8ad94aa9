/*
 * Starts a headless weston at the size asked for, and takes pictures of it by running
 * weston-screenshooter as a child and reading back the PNG it leaves. A missing screenshot tool is
 * reported through fError before anything is launched.
 */
#include "WestonServer.h"

#include <filesystem>

WestonServer::WestonServer(int32 width, int32 height)
{
    if (!program_in_path("weston-screenshooter")) {
        fError = "weston-screenshooter is not installed";
        return;
    }
    Launch("weston",
        { "--backend=headless-backend.so", "--use-pixman", "--socket=wayland-0", "--idle-time=0",
            "--width=" + std::to_string(width), "--height=" + std::to_string(height), "--debug" },
        {});
}

Image WestonServer::Grab()
{
    // It writes wayland-screenshot-<time>.png into the folder it runs in.
    const std::string folder = fDir.File("shots");
    // Old pictures go first: the loop below returns the first .png it meets, so a leftover could
    // pass for the new one.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    ChildProcess shooter(folder);
    Prepare(shooter);
    if (!shooter.Start("sh", { "-c", "cd \"$1\" && exec weston-screenshooter", "sh", folder })
        || shooter.Wait(10).exitStatus != 0)
        return Image {};
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".png")
            return Image::Read(entry.path().string());
    }
    return Image {};
}
