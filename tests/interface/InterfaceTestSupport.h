// Small real windows and a way to compare their pixels with a picture drawn in characters.
#pragma once

#include "interface/BView.h"
#include "interface/BWindow.h"

#include <map>
#include <string>
#include <vector>

// A window for one test, quit (views and thread gone) when the test ends.
class TestWindow {
public:
    TestWindow(int32 width, int32 height, const char* title = "test");
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    BWindow* operator->() const { return fWindow; }
    BWindow* Get() const { return fWindow; }
    // Quits now; the destructor then does nothing.
    void Quit();

private:
    BWindow* fWindow;
};

// One character per pixel, a row per string; the palette names the colours.
using Picture = std::vector<std::string>;
using Palette = std::map<char, rgb_color>;

// The framebuffer as a picture; a pixel of no colour in the palette shows as '?'. Locks.
Picture picture_of(BWindow* window, const Palette& palette);

// Fills the whole framebuffer with one colour, behind the views' backs. Locks.
void paint_window(BWindow* window, rgb_color color);

constexpr rgb_color kWhite { 255, 255, 255, 255 };
constexpr rgb_color kBlack { 0, 0, 0, 255 };
constexpr rgb_color kRed { 255, 0, 0, 255 };
constexpr rgb_color kGreen { 0, 255, 0, 255 };
constexpr rgb_color kBlue { 0, 0, 255, 255 };
constexpr rgb_color kGrey { 128, 128, 128, 255 };

// '.' white, '#' black, 'r' red, 'g' green, 'b' blue, '-' grey.
const Palette& basic_palette();

// A view that counts its Draw() calls and fills its update rectangle in its high colour when asked.
class CountingView : public BView {
public:
    CountingView(
        BRect frame, uint32 mode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW);
    void Draw(BRect updateRect) override;

    int draws = 0;
    BRect lastUpdate;
    std::vector<BRect> updates;
    bool fillOnDraw = false;
};
