// The on-screen driver, on SDL2: a window of its own (SdlOwnWindow: sized, full-screen on the
// primary display, covering one monitor, or spanning every display), or an existing X11 window
// named by id (SdlForeignWindow). Its own windows carry the add-on's icon; one that another
// client destroys, or a connection that the X server drops, ends the run as a close does
// (X11ErrorGuard). Frames go to the window's surface or through a renderer (SdlPresenter), only
// the pieces that DisplayCore hands it: a frame in which nothing changed sends nothing, and
// nothing is sent while the window is hidden, minimised or unmapped; when it shows again, or is
// exposed, the whole picture is sent once.
//
// In `save` with a window of its own, a key, a mouse button or a pointer move of more than a few
// pixels ends the run (unless exitOnInput is off). In a foreign window the screen-saver daemon that
// owns it watches the input and ends the run itself.
#pragma once

#include "display/DisplayCore.h"
#include "display/DisplayDriver.h"

#include <memory>

struct SDL_Window;
class SdlForeignWindow;
class SdlPresenter;
class X11ErrorGuard;

class SdlDisplay : public DisplayCore {
public:
    // Its row in the driver table.
    static const DisplayDriver kDriver;

    // Available when the environment names a display for SDL (SdlVideo::Named), unless the run
    // is headless.
    static bool Available(const DisplayRequest& request, std::string* why);
    // The driver for that display; null with `error` set when it cannot be reached, or SDL could
    // only offer a driver that shows nothing there.
    static std::unique_ptr<Display> Create(std::string* error);

    // SDL's video subsystem must be up (Create brings it up); the destructor ends SDL.
    SdlDisplay();
    ~SdlDisplay() override;

    const char* Name() const override { return kDriver.name; }

private:
    status_t OpenWindow(
        const DisplayRequest& request, OpenedWindow* opened, std::string* error) override;
    void SetIcon(const rgb_color* pixels, int32 side) override;
    status_t ShowWindow(OpenedWindow* opened, std::string* error) override;
    void PollWindow(WindowEvents& events) override;
    void RaiseWindow() override;
    bool WindowVisible() override;
    bool PrepareFrame(const Framebuffer& shadow, int32* width, int32* height) override;
    bool ShowPieces(const std::vector<FramePiece>& pieces) override;
    void CloseWindow() override;

    bool CurrentSize(int32* width, int32* height);
    // Shows a window of the run's own; on X11, after the window manager's first answer
    // (X11WindowMapper), so that the size read next is the one the window will have.
    void ShowOwnWindow();
    // From the time its own window shows: X errors and a lost connection end the run instead of
    // the process.
    void GuardConnection();
    double FindScale() const;

    SDL_Window* fSdlWindow = nullptr;
    uint32 fWindowId = 0;
    // Set while the window is someone else's.
    std::unique_ptr<SdlForeignWindow> fForeign;
    std::unique_ptr<SdlPresenter> fPresenter;
    std::unique_ptr<X11ErrorGuard> fGuard;
    // A save run covering a screen hides the pointer.
    bool fHideCursor = false;
};
