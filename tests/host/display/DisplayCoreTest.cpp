// DisplayCore, through a driver that shows its pieces on a framebuffer of its own: what a frame
// sends, where the read-out goes, which input ends a run, sizes, icon and raising. Small real
// windows; the picture on the fake screen is compared pixel by pixel.
#include "display/DisplayCore.h"

#include "display/WindowEvents.h"
#include "interface/BView.h"
#include "interface/BWindow.h"
#include "interface/FontFace.h"
#include "kernel/AutoLocker.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr rgb_color kGrey { 128, 128, 128, 255 };
constexpr rgb_color kRed { 255, 0, 0, 255 };

class FakeDriver : public DisplayCore {
public:
    // Closed here and not left to the base class: once this destructor has finished, a virtual
    // call from the base destructor no longer reaches the CloseWindow below.
    ~FakeDriver() override { Close(); }
    const char* Name() const override { return "fake"; }

    // What the window turns out to be, and how it behaves.
    int32 width = 8;
    int32 height = 4;
    bool foreign = false;
    bool onScreen = true;
    bool visible = true;
    bool wantsFrame = true;
    bool showFails = false;
    // Shows straight from the window's framebuffer (OpenedWindow::direct).
    bool direct = false;
    BWindow* window = nullptr;
    std::chrono::steady_clock::duration frameInterval
        = FrameSchedule::IntervalForRate(FrameSchedule::kDefaultRate);
    std::function<void(WindowEvents&)> onPoll;

    // What the core asked of it.
    int opened = 0;
    int closed = 0;
    int raised = 0;
    int32 iconSide = 0;
    // Each frame's pieces, and the picture they built up.
    std::vector<std::vector<PixelRect>> frames;
    Framebuffer screen;
    // How the pieces came: from the window's own framebuffer, under its lock; and the frames sent
    // after, without it.
    int piecesFromTheWindow = 0;
    int piecesUnderTheLock = 0;
    int sent = 0;
    int sentUnderTheLock = 0;

private:
    status_t OpenWindow(const DisplayRequest&, OpenedWindow* window, std::string*) override
    {
        opened++;
        window->width = width;
        window->height = height;
        window->foreign = foreign;
        window->screen = onScreen;
        window->frameInterval = frameInterval;
        window->direct = direct;
        screen.Resize(width, height);
        return B_OK;
    }
    void SetIcon(const rgb_color*, int32 side) override { iconSide = side; }
    void PollWindow(WindowEvents& events) override
    {
        if (onPoll)
            onPoll(events);
    }
    void RaiseWindow() override { raised++; }
    bool WindowVisible() override { return visible; }
    bool FrameWanted() override { return wantsFrame; }
    bool ShowFrame(const Frame& frame) override
    {
        if (showFails)
            return false;
        frames.emplace_back();
        std::vector<FramePiece> pieces = frame.changed;
        pieces.insert(pieces.end(), frame.overlay.begin(), frame.overlay.end());
        for (const FramePiece& piece : pieces) {
            frames.back().push_back(piece.rect);
            if (window && window->IsLocked()) {
                piecesUnderTheLock++;
                const auto& own = window->Pixels().Pixels();
                piecesFromTheWindow
                    += piece.pixels >= own.data() && piece.pixels < own.data() + own.size();
            }
            for (int32 y = 0; y < piece.rect.Height(); y++) {
                for (int32 x = 0; x < piece.rect.Width(); x++) {
                    screen.SetPixel(piece.rect.x0 + x, piece.rect.y0 + y,
                        piece.pixels[size_t(y) * size_t(piece.pitch) + size_t(x)]);
                }
            }
        }
        return true;
    }
    void SendFrame() override
    {
        sent++;
        sentUnderTheLock += window && window->IsLocked();
    }
    void CloseWindow() override { closed++; }
};

bool same_pixels(const Framebuffer& a, const Framebuffer& b)
{
    // The sizes need their own check: an 8x4 and a 4x8 picture both hold 32 pixels and could match
    // as plain lists.
    return a.Width() == b.Width() && a.Height() == b.Height() && a.Pixels() == b.Pixels();
}

class DisplayCoreTest : public ::testing::Test {
protected:
    void TearDown() override { Fresh(); }

    // A new driver, for the next case of a table.
    void Fresh()
    {
        // The driver is closed while the window it was attached to still exists; only then does
        // the window quit. The view is not freed here, as it went to the window with AddChild.
        fDriver->Close();
        if (fWindow)
            fWindow->Quit();
        fWindow = nullptr;
        fView = nullptr;
        // Replacing the driver also resets its counters, frames and flags, so a case of a table
        // starts from the defaults. Fields for a case must therefore be set after Fresh, not
        // before.
        fDriver = std::make_unique<FakeDriver>();
    }

    // Opens the driver for `request` and attaches a window of its size with a grey view.
    void OpenAndAttach(DisplayRequest request = {})
    {
        std::string error;
        ASSERT_EQ(fDriver->Open(request, &error), B_OK) << error;
        fWindow = new BWindow(BRect(0, 0, fDriver->Width() - 1, fDriver->Height() - 1), "core");
        fView = new BView(fWindow->Bounds(), "view", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
        fView->SetViewColor(kGrey);
        fWindow->AddChild(fView);
        fDriver->window = fWindow;
        fDriver->Attach(fWindow);
    }

    void Paint(const BRect& rect, rgb_color color)
    {
        AutoLocker<BWindow> lock(fWindow);
        fView->SetHighColor(color);
        // The edges of a BRect are painted too, while a PixelRect ends before x1 and y1. BRect(3,
        // 0, 3, 3) is a column one pixel wide and four high, and comes back from the core as { 3,
        // 0, 4, 4 }.
        fView->FillRect(rect);
    }

    // The screen holds the window's picture.
    bool ScreenShowsTheWindow()
    {
        // Held during the whole comparison, so that the window's picture cannot change halfway
        // through it.
        AutoLocker<BWindow> lock(fWindow);
        return same_pixels(fDriver->screen, fWindow->Pixels());
    }

    // Made here as well as in Fresh, so that a test without a table can set the fake's fields
    // straight away.
    std::unique_ptr<FakeDriver> fDriver = std::make_unique<FakeDriver>();
    BWindow* fWindow = nullptr;
    BView* fView = nullptr;
};

TEST_F(DisplayCoreTest, ASizeThatIsNotPositiveIsRefusedBeforeTheDriverIsAsked)
{
    const struct {
        int32 width, height;
    } cases[] = { { 0, 10 }, { 10, 0 }, { -3, 5 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        DisplayRequest request;
        request.sizeGiven = true;
        request.width = c.width;
        request.height = c.height;
        std::string error;
        EXPECT_EQ(fDriver->Open(request, &error), B_BAD_VALUE);
        EXPECT_EQ(error, "the window size must be positive");
    }
    // Checked after the loop, so it covers all the cases: the core turned each size down without
    // calling OpenWindow.
    EXPECT_EQ(fDriver->opened, 0);
}

TEST_F(DisplayCoreTest, TheFirstFrameSendsTheWholePictureThenOnlyWhatChanged)
{
    OpenAndAttach();
    fDriver->Present();
    ASSERT_EQ(fDriver->frames.size(), 1u);
    EXPECT_EQ(fDriver->frames[0], (std::vector<PixelRect> { { 0, 0, 8, 4 } }));
    EXPECT_TRUE(ScreenShowsTheWindow());

    fDriver->Present();
    EXPECT_EQ(fDriver->frames.size(), 1u) << "nothing changed, nothing sent";

    Paint(BRect(3, 0, 3, 3), kRed);
    fDriver->Present();
    ASSERT_EQ(fDriver->frames.size(), 2u);
    EXPECT_EQ(fDriver->frames[1], (std::vector<PixelRect> { { 3, 0, 4, 4 } }));
    EXPECT_TRUE(ScreenShowsTheWindow());
    EXPECT_EQ(fDriver->FramesUploaded(), 2u);
    // 32 pixels for the first frame and 4 for the red column, 36 in all. The Present in between,
    // with nothing changed, adds to neither count.
    EXPECT_EQ(fDriver->PixelsUploaded(), 8u * 4u + 4u);
    ASSERT_NE(fDriver->Shadow(), nullptr);
    EXPECT_EQ(fDriver->Shadow()->PixelAt(3, 2), kRed);
}

TEST_F(DisplayCoreTest, WhatTheScreenLostGoesWholeInTheNextFrameItCanShow)
{
    const struct {
        const char* name;
        std::function<void(FakeDriver&, bool)> lose; // true: lose it, false: as before
    } cases[] = {
        { "hidden while it changed", [](FakeDriver& d, bool lost) { d.visible = !lost; } },
        { "exposed",
            [](FakeDriver& d, bool lost) {
                // One branch is a lambda and the other an empty std::function, which gives the
                // conditional its type. The empty one switches the event off again, as PollWindow
                // tests onPoll before calling it.
                d.onPoll = lost ? [](WindowEvents& events) { events.PictureLost(); }
                                : std::function<void(WindowEvents&)>();
            } },
        { "a show that failed", [](FakeDriver& d, bool lost) { d.showFails = lost; } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        OpenAndAttach();
        fDriver->Present();
        c.lose(*fDriver, true);
        Paint(BRect(1, 1, 1, 1), kRed);
        // Poll comes before Present because PictureLost reaches the core only through PollWindow.
        // When exposed, this first Present can already send the whole picture; when hidden or
        // failing, the one after the loss is over does. Either way there are two frames in the
        // end.
        fDriver->Poll();
        fDriver->Present();
        c.lose(*fDriver, false);
        fDriver->Poll();
        fDriver->Present();
        ASSERT_EQ(fDriver->frames.size(), 2u);
        // Only the pixel at (1, 1) was painted, yet all of 8x4 goes out: after a loss the core
        // cannot count on what the screen still holds.
        EXPECT_EQ(fDriver->frames[1], (std::vector<PixelRect> { { 0, 0, 8, 4 } }));
        // The show that failed is not counted as an upload.
        EXPECT_EQ(fDriver->FramesUploaded(), 2u);
        EXPECT_TRUE(ScreenShowsTheWindow());
        fDriver->Present();
        EXPECT_EQ(fDriver->frames.size(), 2u) << "and then nothing again";
    }
}

// A display that wants no frame yet (a compositor that has not asked for the next one) gets
// nothing; what changed meanwhile comes with the next frame it wants, and no more than that.
TEST_F(DisplayCoreTest, WhatChangedWhileNoFrameWasWantedComesWithTheNextOne)
{
    OpenAndAttach();
    fDriver->Present();
    fDriver->wantsFrame = false;
    Paint(BRect(1, 0, 1, 3), kRed);
    fDriver->Present();
    Paint(BRect(6, 2, 6, 2), kRed);
    fDriver->Present();
    EXPECT_EQ(fDriver->frames.size(), 1u) << "sent while no frame was wanted";

    fDriver->wantsFrame = true;
    fDriver->Present();
    ASSERT_EQ(fDriver->frames.size(), 2u);
    // The two changes are kept apart: a column of 4 pixels and a single one, 5 in all. One
    // rectangle around both, { 1, 0, 7, 4 }, would have sent 24.
    EXPECT_EQ(fDriver->frames[1], (std::vector<PixelRect> { { 1, 0, 2, 4 }, { 6, 2, 7, 3 } }));
    EXPECT_TRUE(ScreenShowsTheWindow());
    fDriver->Present();
    EXPECT_EQ(fDriver->frames.size(), 2u) << "what was held went once";
}

// A driver whose memory holds the screen's picture is handed the window's own pixels, under its
// lock, and sends the frame once the lock is let go: one copy a frame and no shadow, unless the
// request keeps one (for a recording). What it shows is the same either way.
TEST_F(DisplayCoreTest, ADirectDriverCopiesStraightFromTheWindowUnderItsLock)
{
    for (bool keepShadow : { false, true }) {
        SCOPED_TRACE(keepShadow ? "shadow kept" : "direct");
        Fresh();
        fDriver->direct = true;
        DisplayRequest request;
        request.keepShadow = keepShadow;
        OpenAndAttach(request);
        fDriver->Present();
        ASSERT_EQ(fDriver->frames.size(), 1u);
        EXPECT_EQ(fDriver->frames[0], (std::vector<PixelRect> { { 0, 0, 8, 4 } }));
        EXPECT_TRUE(ScreenShowsTheWindow());

        // What changed while no frame was wanted comes with the next one, from the window.
        fDriver->wantsFrame = false;
        Paint(BRect(3, 0, 3, 3), kRed);
        fDriver->Present();
        fDriver->wantsFrame = true;
        Paint(BRect(6, 2, 6, 2), kRed);
        fDriver->Present();
        ASSERT_EQ(fDriver->frames.size(), 2u);
        EXPECT_EQ(fDriver->frames[1], (std::vector<PixelRect> { { 6, 2, 7, 3 }, { 3, 0, 4, 4 } }));
        EXPECT_TRUE(ScreenShowsTheWindow());
        fDriver->Present();
        EXPECT_EQ(fDriver->frames.size(), 2u) << "nothing changed, nothing sent";

        if (keepShadow) {
            ASSERT_NE(fDriver->Shadow(), nullptr);
            EXPECT_EQ(fDriver->Shadow()->PixelAt(6, 2), kRed);
            EXPECT_EQ(fDriver->piecesUnderTheLock, 0);
            EXPECT_EQ(fDriver->sent, 0);
        } else {
            EXPECT_EQ(fDriver->Shadow(), nullptr) << "no copy of the picture kept";
            EXPECT_EQ(fDriver->piecesUnderTheLock, 3);
            EXPECT_EQ(fDriver->piecesFromTheWindow, 3);
            EXPECT_EQ(fDriver->sent, 2) << "once a frame shown";
            EXPECT_EQ(fDriver->sentUnderTheLock, 0);
        }
        EXPECT_EQ(fDriver->PixelsUploaded(), 8u * 4u + 1u + 4u);
    }
}

TEST_F(DisplayCoreTest, WithoutAScreenTheShadowIsAllThereIsAndThereIsNoReadOut)
{
    fDriver->onScreen = false;
    DisplayRequest request;
    request.showFps = true;
    OpenAndAttach(request);
    fDriver->Present();
    ASSERT_EQ(fDriver->frames.size(), 1u);
    // A single piece, although showFps was set: the read-out is left out when the window has no
    // screen.
    EXPECT_EQ(fDriver->frames[0], (std::vector<PixelRect> { { 0, 0, 8, 4 } }));
    // Hidden and exposed at once, the same losses that make a window on a screen send everything
    // again. Here they must cost nothing, as the shadow has lost no pixels.
    fDriver->visible = false;
    fDriver->onPoll = [](WindowEvents& events) { events.PictureLost(); };
    fDriver->Poll();
    fDriver->Present();
    fDriver->visible = true;
    fDriver->Poll();
    fDriver->Present();
    EXPECT_EQ(fDriver->frames.size(), 1u) << "nothing changed in the window";
    EXPECT_EQ(fDriver->FramesUploaded(), 1u);
    EXPECT_EQ(fDriver->PixelsUploaded(), 8u * 4u);
}

// A display with a screen wants its frames on its schedule: the first at once, the next an
// interval on, and a frame presented in between (for a recording) leaves the schedule alone.
// Without a screen it wants none, unless the request asks for them.
TEST_F(DisplayCoreTest, FramesAreDueOnTheScheduleAndWithoutAScreenOnlyWhenAskedFor)
{
    using Clock = Display::Clock;
    const struct {
        const char* name;
        bool onScreen;
        bool presentUnseen;
        bool framesDue;
    } cases[] = {
        { "on screen", true, false, true },
        { "no screen", false, false, false },
        { "no screen, frames asked for", false, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        fDriver->onScreen = c.onScreen;
        // Long enough that no test is ever late for a frame.
        fDriver->frameInterval = std::chrono::hours(1);
        DisplayRequest request;
        request.presentUnseen = c.presentUnseen;
        OpenAndAttach(request);
        if (!c.framesDue) {
            EXPECT_EQ(fDriver->NextFrame(), Clock::time_point::max());
            fDriver->Present();
            EXPECT_EQ(fDriver->NextFrame(), Clock::time_point::max());
            EXPECT_EQ(fDriver->frames.size(), 1u) << "a frame asked for is still presented";
            continue;
        }
        const Clock::time_point first = fDriver->NextFrame();
        EXPECT_LE(first, Clock::now());
        EXPECT_EQ(fDriver->ChangesFd(), -1) << "the first frame is due";
        fDriver->Present();
        EXPECT_EQ(fDriver->ChangesFd(), fWindow->ChangesFd()) << "nothing changed since";
        Paint(BRect(0, 0, 0, 0), kRed);
        const Clock::time_point second = fDriver->NextFrame();
        EXPECT_EQ(second, first + std::chrono::hours(1)) << "a change waits for its frame";
        EXPECT_EQ(fDriver->ChangesFd(), -1);
        fDriver->Present();
        EXPECT_EQ(fDriver->ChangesFd(), fWindow->ChangesFd()) << "the frame kept what it took";
        Paint(BRect(1, 0, 1, 0), kRed);
        EXPECT_EQ(fDriver->ChangesFd(), -1);
        EXPECT_EQ(fDriver->NextFrame(), second) << "a frame before its time moved the schedule";
        EXPECT_EQ(fDriver->frames.size(), 2u);
    }
}

TEST_F(DisplayCoreTest, TheReadOutGoesOverItsCornerOnScreenAndNeverIntoTheShadow)
{
    const char* why = nullptr;
    // The read-out is text and needs a font; without one there would be no second piece to look
    // at.
    if (!default_font_face(&why))
        GTEST_SKIP() << why;
    // The default 8x4 would leave no room for a box that starts at (6, 6).
    fDriver->width = 200;
    fDriver->height = 60;
    DisplayRequest request;
    request.showFps = true;
    OpenAndAttach(request);
    fDriver->Present();
    ASSERT_EQ(fDriver->frames.size(), 1u);
    ASSERT_EQ(fDriver->frames[0].size(), 2u) << "the picture, then the read-out over it";
    // Taken from the frame and not written out as numbers, since the size of the box depends on
    // the text and its font.
    const PixelRect area = fDriver->frames[0][1];
    EXPECT_EQ(area.x0, 6);
    EXPECT_EQ(area.y0, 6);
    // The screen has the read-out on it and so differs from the window, while the shadow compared
    // below must still equal the window exactly.
    EXPECT_FALSE(ScreenShowsTheWindow());
    ASSERT_NE(fDriver->Shadow(), nullptr);
    {
        AutoLocker<BWindow> lock(fWindow);
        EXPECT_TRUE(same_pixels(*fDriver->Shadow(), fWindow->Pixels()));
    }

    // A change under the read-out sends the change and the read-out again, over it: the red
    // pixel shows darkened, as the box darkens everything under it.
    Paint(BRect(area.x0 + 1, area.y0 + 1, area.x0 + 1, area.y0 + 1), kRed);
    fDriver->Present();
    ASSERT_EQ(fDriver->frames.size(), 2u);
    ASSERT_GE(fDriver->frames[1].size(), 2u);
    EXPECT_EQ(
        fDriver->frames[1][0], (PixelRect { area.x0 + 1, area.y0 + 1, area.x0 + 2, area.y0 + 2 }));
    // Last in the list, so it is painted over the red pixel sent before it. In the other order the
    // change would punch a bright hole in the box.
    EXPECT_EQ(fDriver->frames[1].back().x0, area.x0);
    EXPECT_EQ(fDriver->frames[1].back().y0, area.y0);
    const rgb_color under = fDriver->screen.PixelAt(area.x0 + 1, area.y0 + 1);
    // Integer division: 255 / 4 gives 63. Both sides go through make_color with three channels,
    // which keeps the alpha of the screen's pixel out of the comparison.
    EXPECT_EQ(make_color(under.red, under.green, under.blue), make_color(kRed.red / 4, 0, 0));

    // A change elsewhere sends just that (and the read-out only if its figures changed meanwhile).
    Paint(BRect(150, 40, 150, 40), kRed);
    fDriver->Present();
    ASSERT_EQ(fDriver->frames.size(), 3u);
    EXPECT_EQ(fDriver->frames[2][0], (PixelRect { 150, 40, 151, 41 }));
    for (size_t i = 1; i < fDriver->frames[2].size(); i++)
        EXPECT_EQ(fDriver->frames[2][i].y0, area.y0) << "only the read-out's corner";
    EXPECT_EQ(fDriver->screen.PixelAt(150, 40), kRed);
}

TEST_F(DisplayCoreTest, InputEndsTheRunOnlyWhereTheRequestAndTheWindowAllowIt)
{
    const struct {
        const char* name;
        bool exitOnInput;
        bool foreign;
        std::function<void(WindowEvents&)> input;
        bool ends;
    } cases[] = {
        { "a key", true, false, [](WindowEvents& e) { e.KeyPressed(); }, true },
        { "a button", true, false, [](WindowEvents& e) { e.ButtonPressed(); }, true },
        { "a move", true, false,
            [](WindowEvents& e) {
                // The first position only sets the starting point, as the jitter case shows. From
                // there 20 pixels count as a move, while 2 across and 1 down do not.
                e.PointerAt(10, 10);
                e.PointerAt(30, 10);
            },
            true },
        { "a jitter", true, false,
            [](WindowEvents& e) {
                e.PointerAt(10, 10);
                e.PointerAt(12, 11);
            },
            false },
        { "a move after the window moved", true, false,
            [](WindowEvents& e) {
                e.PointerAt(10, 10);
                // Without this the jump from 10 to 300 would look like a move of the pointer.
                // After it, 300 is the new starting point and 302 is only 2 away.
                e.PointerRebase();
                e.PointerAt(300, 10);
                e.PointerAt(302, 10);
            },
            false },
        { "a key, turned off", false, false, [](WindowEvents& e) { e.KeyPressed(); }, false },
        { "a key in a foreign window", true, true, [](WindowEvents& e) { e.KeyPressed(); }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        fDriver->foreign = c.foreign;
        DisplayRequest request;
        request.exitOnInput = c.exitOnInput;
        OpenAndAttach(request);
        // No onPoll is set yet, so this also shows that opening and attaching do not end a run by
        // themselves.
        EXPECT_FALSE(fDriver->Poll().endedByInput);
        fDriver->onPoll = c.input;
        DisplayEvents events = fDriver->Poll();
        EXPECT_EQ(events.endedByInput, c.ends);
        EXPECT_FALSE(events.closed);
    }
}

TEST_F(DisplayCoreTest, ANewSizeResizesTheAttachedWindowAndIsReportedOnce)
{
    OpenAndAttach();
    int32 width = 8, height = 4;
    // Captured by reference: each later assignment to width or height changes what the next Poll
    // reports. The first report equals the size opened with and is no resize.
    fDriver->onPoll = [&](WindowEvents& events) { events.SizeIs(width, height); };
    EXPECT_FALSE(fDriver->Poll().resized);

    width = 12, height = 5;
    DisplayEvents events = fDriver->Poll();
    EXPECT_TRUE(events.resized);
    EXPECT_EQ(events.width, 12);
    EXPECT_EQ(events.height, 5);
    EXPECT_EQ(fDriver->Width(), 12);
    EXPECT_EQ(fDriver->Height(), 5);
    // Poll has resized the window itself, without help from the caller: 12x5 with inclusive edges
    // is (0, 0, 11, 4).
    EXPECT_EQ(fWindow->Bounds(), BRect(0, 0, 11, 4));
    EXPECT_FALSE(fDriver->Poll().resized);

    // A report with a zero side is dropped whole, so the driver keeps the 12 from before.
    width = 0;
    EXPECT_FALSE(fDriver->Poll().resized) << "no size is no news";
    EXPECT_EQ(fDriver->Width(), 12);

    // The next frame is of the new size, and whole.
    width = 12;
    // Done by hand because the fake sizes its screen only in OpenWindow, and the next frame writes
    // up to column 11 and row 4.
    fDriver->screen.Resize(12, 5);
    fDriver->Present();
    ASSERT_FALSE(fDriver->frames.empty());
    EXPECT_EQ(fDriver->frames.back(), (std::vector<PixelRect> { { 0, 0, 12, 5 } }));
    EXPECT_TRUE(ScreenShowsTheWindow());
}

TEST_F(DisplayCoreTest, OnlyARunsOwnWindowIsGivenTheIconAndRaised)
{
    const struct {
        const char* name;
        bool foreign;
        int32 side;
        // An icon needs side * side pixels: a side of 2 takes 4. With 3 the icon is left out, but
        // the window still opens and can be raised.
        size_t pixels;
        int32 iconGiven;
        int raised;
    } cases[] = {
        { "own window", false, 2, 4, 2, 1 },
        { "no icon", false, 0, 0, 0, 1 },
        { "an icon of the wrong size", false, 2, 3, 0, 1 },
        { "foreign window", true, 2, 4, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        fDriver->foreign = c.foreign;
        DisplayRequest request;
        request.iconSide = c.side;
        request.icon.assign(c.pixels, kRed);
        OpenAndAttach(request);
        EXPECT_EQ(fDriver->iconSide, c.iconGiven);
        fDriver->Poll();
        EXPECT_EQ(fDriver->raised, 0) << "not asked";
        // Activate only leaves a request, which a later Poll passes on. The second Poll shows that
        // one request raises the window once and not at each Poll.
        fWindow->Activate();
        fDriver->Poll();
        fDriver->Poll();
        EXPECT_EQ(fDriver->raised, c.raised);
    }
}

TEST_F(DisplayCoreTest, CloseLetsTheWindowGoEveryTimeAndAClosedDriverShowsNothing)
{
    OpenAndAttach();
    fDriver->Close();
    // Remembered and not assumed, so the test asks only that another Close adds one more call.
    // CloseWindow of a driver must therefore bear being called when nothing is open.
    const int closed = fDriver->closed;
    fDriver->Close();
    EXPECT_EQ(fDriver->closed, closed + 1) << "idempotent for the driver to handle";
    // The window still exists, as Close does not quit it. Attaching it again does not reopen the
    // driver: Present sends no frame and Poll reports nothing.
    fDriver->Attach(fWindow);
    fDriver->Present();
    EXPECT_TRUE(fDriver->frames.empty());
    DisplayEvents events = fDriver->Poll();
    EXPECT_FALSE(events.closed || events.endedByInput || events.resized);
}

} // namespace
