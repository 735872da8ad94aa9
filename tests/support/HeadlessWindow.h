// A real window, with no display: a BWindow of the given content size holding one host view that
// fills it (B_FOLLOW_ALL_SIDES), as the host gives an add-on. Quit (views deleted, thread ended)
// when destroyed. A host view that a test took out of the window and left out is deleted too.
#pragma once

#include "support/Types.h"

class BView;
class BWindow;

class HeadlessWindow {
public:
    HeadlessWindow(
        int32 width, int32 height, bool show = true, const char* title = "HeadlessWindow");
    ~HeadlessWindow();
    HeadlessWindow(const HeadlessWindow&) = delete;
    HeadlessWindow& operator=(const HeadlessWindow&) = delete;

    BWindow* Window() const { return fWindow; }
    BView* HostView() const { return fHostView; }

private:
    BWindow* fWindow;
    BView* fHostView;
};
