/*
 * Gives window tests a window that is quit at the end of its scope, and turns its framebuffer into
 * rows of characters that can be compared with a drawn picture. picture_of() and paint_window()
 * hold the window's lock for their whole pass, so no drawing thread that takes the lock can change
 * the pixels midway.
 */
#include "InterfaceTestSupport.h"

#include "kernel/AutoLocker.h"

// BRect edges are inclusive: 16 by 8 pixels become the rectangle 0, 0 to 15, 7.
TestWindow::TestWindow(int32 width, int32 height, const char* title)
    : fWindow(new BWindow(BRect(0, 0, width - 1, height - 1), title))
{ }

TestWindow::~TestWindow()
{
    Quit();
}

void TestWindow::Quit()
{
    if (fWindow)
        fWindow->Quit();
    fWindow = nullptr;
}

Picture picture_of(BWindow* window, const Palette& palette)
{
    AutoLocker<BWindow> lock(window);
    const Framebuffer& pixels = window->Pixels();
    Picture rows;
    for (int32 y = 0; y < pixels.Height(); y++) {
        std::string row;
        for (int32 x = 0; x < pixels.Width(); x++) {
            // Stays '?' without a match; if two names share a colour, the later one in character
            // order wins.
            char shown = '?';
            for (const auto& [name, color] : palette)
                if (color == pixels.PixelAt(x, y))
                    shown = name;
            row += shown;
        }
        rows.push_back(row);
    }
    return rows;
}

void paint_window(BWindow* window, rgb_color color)
{
    AutoLocker<BWindow> lock(window);
    Framebuffer& pixels = window->Pixels();
    pixels.Fill(pixels.Rect(), color);
}

const Palette& basic_palette()
{
    static const Palette palette { { '.', kWhite }, { '#', kBlack }, { 'r', kRed }, { 'g', kGreen },
        { 'b', kBlue }, { '-', kGrey } };
    return palette;
}

CountingView::CountingView(BRect frame, uint32 mode, uint32 flags)
    : BView(frame, "counting", mode, flags)
{ }

void CountingView::Draw(BRect updateRect)
{
    draws++;
    lastUpdate = updateRect;
    updates.push_back(updateRect);
    if (fillOnDraw)
        FillRect(updateRect);
}
