// Drawing calls on real framebuffers: every pixel of small windows is checked.
#include "InterfaceTestSupport.h"
#include "kernel/AutoLocker.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// An 8 x 6 window filled by one white view, locked for the test's thread.
class DrawingTest : public ::testing::Test {
protected:
    // The view joins the window before the lock is taken, and the lock is then held until
    // TearDown, so a test can draw and read Pixels() or Stats() without locking again.
    void SetUp() override
    {
        // A BRect includes its right and bottom edges, so 0..7 by 0..5 is 8 columns and 6 rows,
        // exactly the size of the window below.
        view = new BView(BRect(0, 0, 7, 5), "canvas", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
        window->AddChild(view);
        ASSERT_TRUE(window->Lock());
    }
    void TearDown() override { window->Unlock(); }

    // Turns the framebuffer into one string per row. In the expected pictures '#' is black, '.'
    // white, 'r' red, 'b' blue and '-' grey.
    Picture Shown() { return picture_of(window.Get(), basic_palette()); }

    // Each test gets a new fixture, so the picture and the pixel count start afresh. Tests delete
    // only the views they have taken out of the tree again.
    TestWindow window { 8, 6 };
    BView* view = nullptr;
};

TEST_F(DrawingTest, PointsPaintTheNearestPixelAndNothingElse)
{
    // A line whose two ends are equal paints a single pixel, which is how these tests plot points.
    view->StrokeLine(BPoint(0, 0), BPoint(0, 0));
    view->StrokeLine(BPoint(7, 5), BPoint(7, 5));
    view->StrokeLine(BPoint(2.4f, 1.6f), BPoint(2.4f, 1.6f)); // nearest: (2, 2)
    view->StrokeLine(BPoint(3.5f, 0.5f), BPoint(3.5f, 0.5f)); // halves round up: (4, 1)
    view->StrokeLine(BPoint(8, 0), BPoint(8, 0)); // outside the view
    view->StrokeLine(BPoint(-0.6f, 3), BPoint(-0.6f, 3)); // rounds to -1: outside
    // A NaN coordinate has no nearest pixel, so the call must paint nothing at all.
    view->StrokeLine(BPoint(NAN, 1), BPoint(NAN, 1));
    EXPECT_EQ(Shown(),
        (Picture {
            "#.......",
            "....#...",
            "..#.....",
            "........",
            "........",
            ".......#",
        }));
    // Four of the seven calls land inside. The count is taken after clipping and leaves out the
    // view's own background.
    EXPECT_EQ(window->Stats().pixelsDrawn, 4u);
}

TEST_F(DrawingTest, PointsCopyTheColourAlphaIncluded)
{
    // The alpha is 0, so a call that blended would leave the white background as it was. Reading
    // back all four components shows that the colour is copied unchanged.
    const rgb_color renderer { 40, 6, 0, 0 };
    view->SetHighColor(renderer);
    view->StrokeLine(BPoint(1, 1), BPoint(1, 1), B_SOLID_HIGH);
    view->SetLowColor(kRed);
    // The pattern picks the colour: B_SOLID_LOW takes the low colour, while calls that name no
    // pattern draw in the high one.
    view->StrokeLine(BPoint(2, 1), BPoint(2, 1), B_SOLID_LOW);
    EXPECT_EQ(window->Pixels().PixelAt(1, 1), renderer);
    EXPECT_EQ(window->Pixels().PixelAt(2, 1), kRed);
}

// The ends are in the view's coordinates. The expected picture is always the whole window, six
// rows of eight characters, so stray pixels fail a case too.
struct LineCase {
    const char* name;
    BPoint a, b;
    Picture expected;
};

class LineTest : public DrawingTest, public ::testing::WithParamInterface<LineCase> { };

// Swapping the ends must not change how ties are settled. In the "tie" case x = 1 gives y = 0.5,
// which has to become row 1 from either end; rounding towards or away from the start would pass
// one way and fail the other.
TEST_P(LineTest, PaintsOnePixelPerStepBetweenTheRoundedEnds)
{
    const LineCase& c = GetParam();
    view->StrokeLine(c.a, c.b);
    EXPECT_EQ(Shown(), c.expected) << c.name;

    // The same pixels whichever end it starts from.
    view->FillRect(view->Bounds(), B_SOLID_LOW);
    // The fill above used the low colour, white by default, to wipe the first line. Without it,
    // pixels left from the first pass would hide any that the reversed line misses.
    view->StrokeLine(c.b, c.a);
    EXPECT_EQ(Shown(), c.expected) << c.name << " reversed";
}

// In "rounded ends", x = 4 gives 4.5 and goes to row 5, x = 5 gives 4.375 and goes to row 4, and
// the last pixel, in column 8, falls outside the window.
INSTANTIATE_TEST_SUITE_P(Lines, LineTest,
    ::testing::Values(
        LineCase { "horizontal", BPoint(1, 1), BPoint(6, 1),
            { "........", ".######.", "........", "........", "........", "........" } },
        LineCase { "vertical", BPoint(2, 0), BPoint(2, 5),
            { "..#.....", "..#.....", "..#.....", "..#.....", "..#.....", "..#....." } },
        LineCase { "diagonal", BPoint(0, 0), BPoint(5, 5),
            { "#.......", ".#......", "..#.....", "...#....", "....#...", ".....#.." } },
        // y = 2x/7 at x = 0..7: 0, .29, .57, .86, 1.14, 1.43, 1.71, 2.
        LineCase { "shallow", BPoint(0, 0), BPoint(7, 2),
            { "##......", "..####..", "......##", "........", "........", "........" } },
        // x = 1 + 2y/5 at y = 0..5: 1, 1.4, 1.8, 2.2, 2.6, 3.
        LineCase { "steep", BPoint(1, 0), BPoint(3, 5),
            { ".#......", ".#......", "..#.....", "..#.....", "...#....", "...#...." } },
        // A tie (y = 0.5 at x = 1) goes to the larger y.
        LineCase { "tie", BPoint(0, 0), BPoint(2, 1),
            { "#.......", ".##.....", "........", "........", "........", "........" } },
        // Ends round to the nearest pixels first: (0.4, 4.6) is (0, 5), (7.5, 4.4) is (8, 4);
        // y = 5 - x/8 reaches the tie 4.5 at x = 4.
        LineCase { "rounded ends", BPoint(0.4f, 4.6f), BPoint(7.5f, 4.4f),
            { "........", "........", "........", "........", ".....###", "#####..." } },
        // Far outside on both sides: only the visible columns are walked and painted.
        LineCase { "clipped", BPoint(-1e6f, 3), BPoint(1e6f, 3),
            { "........", "........", "........", "########", "........", "........" } }),
    [](const ::testing::TestParamInfo<LineCase>& param) {
        // GoogleTest does not accept spaces in parameter names, so "rounded ends" is registered as
        // "rounded_ends". The names must also stay distinct after this change.
        std::string name = param.param.name;
        for (char& c : name)
            if (c == ' ')
                c = '_';
        return name;
    });

TEST_F(DrawingTest, FillRectCoversItsRoundedEdgesInclusively)
{
    view->SetHighColor(kRed);
    // Both edges count: columns 1..3 and rows 1..2 make 3 x 2 = 6 pixels.
    view->FillRect(BRect(1, 1, 3, 2));
    view->SetLowColor(kBlue);
    view->FillRect(BRect(5.4f, 2.6f, 6.5f, 4.4f), B_SOLID_LOW); // columns 5..7, rows 3..4
    view->FillRect(BRect(3, 3, 2, 4)); // inverted: nothing
    EXPECT_EQ(Shown(),
        (Picture {
            "........",
            ".rrr....",
            ".rrr....",
            ".....bbb",
            ".....bbb",
            "........",
        }));
    // Six pixels from each of the two upright rectangles; the inverted one adds none.
    EXPECT_EQ(window->Stats().pixelsDrawn, 12u);
}

TEST_F(DrawingTest, DrawingIsClippedToTheViewsBounds)
{
    // Its left top is window (2, 1) and it is 4 columns by 3 rows, so the valid local coordinates
    // are 0..3 and 0..2.
    BView* small = new BView(BRect(2, 1, 5, 3), "small", B_FOLLOW_NONE, B_WILL_DRAW);
    small->SetViewColor(kGrey);
    view->AddChild(small);
    small->FillRect(BRect(-100, -100, 100, 0)); // row 0 of the view only
    small->StrokeLine(BPoint(-5, 2), BPoint(20, 2));
    // This would be window (6, 1), which is inside both the parent and the window, so only the
    // view's own bounds can stop it. The next call tests the bottom edge in the same way.
    small->StrokeLine(BPoint(4, 0), BPoint(4, 0)); // right of it
    small->StrokeLine(BPoint(0, 3), BPoint(0, 3)); // below it
    EXPECT_EQ(Shown(),
        (Picture {
            "........",
            "..####..",
            "..----..",
            "..####..",
            "........",
            "........",
        }));
    // Four pixels for row 0 and four for row 2. The 12 grey background pixels are not counted.
    EXPECT_EQ(window->Stats().pixelsDrawn, 8u);
}

TEST_F(DrawingTest, DrawingIsClippedToEveryParentAndTheWindow)
{
    BView* parent = new BView(BRect(1, 1, 5, 4), "parent", B_FOLLOW_NONE, B_WILL_DRAW);
    parent->SetViewColor(kGrey);
    view->AddChild(parent);
    // In the parent's coordinates it starts at (2, 1), window (3, 2), and reaches far past it.
    BView* child = new BView(BRect(2, 1, 40, 40), "child", B_FOLLOW_NONE, B_WILL_DRAW);
    child->SetViewColor(kBlue);
    parent->AddChild(child);
    child->SetHighColor(kRed);
    // The child's own bounds would let this reach far past the window. What remains is its overlap
    // with the parent, window columns 3..5 and rows 2..4.
    child->FillRect(BRect(-50, -50, 50, 50));
    EXPECT_EQ(Shown(),
        (Picture {
            "........",
            ".-----..",
            ".--rrr..",
            ".--rrr..",
            ".--rrr..",
            "........",
        }));

    // A view that sticks out of the window draws only inside it.
    BView* wide = new BView(BRect(-3, -3, 30, 0), "wide", B_FOLLOW_NONE, B_WILL_DRAW);
    view->AddChild(wide);
    // The view starts at window (-3, -3), so its row 3 is window row 0 and its column 3 is window
    // column 0.
    wide->StrokeLine(BPoint(0, 3), BPoint(40, 3));
    wide->StrokeLine(BPoint(2, 3), BPoint(2, 3)); // window (-1, 0): outside
    EXPECT_EQ(Shown()[0], "########");
}

TEST_F(DrawingTest, ScrollingMovesTheCoordinatesAndRedraws)
{
    CountingView* scrolled = new CountingView(BRect(1, 1, 6, 4));
    scrolled->SetViewColor(kGrey);
    view->AddChild(scrolled);
    // Joining the window has already drawn the view once, before AddChild returned.
    ASSERT_EQ(scrolled->draws, 1);
    scrolled->SetHighColor(kRed);
    // Covers the view in red, so that any part ScrollTo failed to repaint would show up in the
    // picture below.
    scrolled->FillRect(scrolled->Bounds());

    scrolled->ScrollTo(BPoint(2, 1));
    // Scrolling moves the origin of the bounds and leaves the frame alone. A point is then at
    // frame left top + point - scroll offset.
    EXPECT_EQ(scrolled->Bounds(), BRect(2, 1, 7, 4));
    EXPECT_EQ(scrolled->Frame(), BRect(1, 1, 6, 4));
    EXPECT_EQ(scrolled->draws, 2) << "ScrollTo redraws";
    // The update rectangle is given in the scrolled coordinates and covers the whole view.
    EXPECT_EQ(scrolled->lastUpdate, BRect(2, 1, 7, 4));

    scrolled->StrokeLine(BPoint(2, 1), BPoint(2, 1)); // the left top: window (1, 1)
    scrolled->SetHighColor(kBlue);
    scrolled->FillRect(BRect(4, 2, 5, 3)); // window (3, 2) to (4, 3)
    // The point (1, 0) would be window (1 + 1 - 2, 1 + 0 - 1) = (0, 0). That is a real pixel of
    // the window, but it lies outside the view and has to stay white.
    scrolled->StrokeLine(BPoint(0, 0), BPoint(1, 0)); // scrolled out of sight
    EXPECT_EQ(Shown(),
        (Picture {
            "........",
            ".r-----.",
            ".--bb--.",
            ".--bb--.",
            ".------.",
            "........",
        }));
}

TEST_F(DrawingTest, FractionalFramesCoverTheNearestPixels)
{
    // Columns 0.6 .. 3.4 round to 1 .. 3, rows 0.4 .. 2.5 to 0 .. 3 (halves up).
    BView* odd = new BView(BRect(0.6f, 0.4f, 3.4f, 2.5f), "odd", B_FOLLOW_NONE, B_WILL_DRAW);
    // Each edge rounds by itself, not the size: a width of 2.8 gives three columns, while a height
    // of 2.1 gives four rows.
    odd->SetViewColor(kGrey);
    view->AddChild(odd);
    // Its own (0, 0) is window (0.6, 0.4): pixel (1, 0).
    odd->StrokeLine(BPoint(0, 0), BPoint(0, 0));
    EXPECT_EQ(Shown(),
        (Picture {
            ".#--....",
            ".---....",
            ".---....",
            ".---....",
            "........",
            "........",
        }));
}

TEST_F(DrawingTest, AViewIsDrawnWhenItJoinsTheWindow)
{
    CountingView* counting = new CountingView(BRect(2, 2, 4, 3));
    counting->SetViewColor(kGrey);
    counting->SetHighColor(kRed);
    // Makes the view paint itself red when it is drawn, so the picture tells its own drawing from
    // the grey background.
    counting->fillOnDraw = true;
    CountingView* inner = new CountingView(BRect(1, 0, 1, 0));
    inner->SetViewColor(kBlue);
    counting->AddChild(inner);
    EXPECT_EQ(counting->draws, 0) << "not in a window yet";

    view->AddChild(counting);
    EXPECT_EQ(counting->draws, 1);
    // The frame (2, 2, 4, 3) arrives as (0, 0, 2, 1), in the view's own coordinates.
    EXPECT_EQ(counting->lastUpdate, BRect(0, 0, 2, 1));
    EXPECT_EQ(inner->draws, 1) << "children are drawn after their parent";
    // The blue pixel at window (3, 2) is inner's; it would be lost under the red if the parent
    // were drawn last.
    EXPECT_EQ(Shown(),
        (Picture {
            "........",
            "........",
            "..rbr...",
            "..rrr...",
            "........",
            "........",
        }));

    // Taking it out shows what is behind it again.
    view->RemoveChild(counting);
    EXPECT_EQ(Shown()[2], "........");
    // Once removed, the view no longer belongs to the window's tree, so the test has to delete it.
    delete counting;
}

TEST_F(DrawingTest, DrawingWithoutAWindowDoesNothing)
{
    BView loose(BRect(0, 0, 3, 3), "loose", B_FOLLOW_NONE, B_WILL_DRAW);
    loose.StrokeLine(BPoint(1, 1), BPoint(1, 1));
    loose.StrokeLine(BPoint(0, 0), BPoint(3, 3));
    loose.FillRect(BRect(0, 0, 3, 3));
    loose.DrawString("text", BPoint(0, 3));
    loose.ScrollTo(BPoint(1, 1));
    loose.Invalidate();
    // Scrolling still takes effect without a window; only the painting is left out.
    EXPECT_EQ(loose.Bounds(), BRect(1, 1, 4, 4));

    // Nor in one that has left its window.
    BView* gone = new BView(BRect(0, 0, 7, 5), "gone", B_FOLLOW_NONE, B_WILL_DRAW);
    gone->SetViewColor(kGrey);
    view->AddChild(gone);
    view->RemoveChild(gone);
    EXPECT_EQ(gone->Window(), nullptr);
    gone->FillRect(gone->Bounds());
    gone->StrokeLine(BPoint(1, 1), BPoint(1, 1));
    // Joining painted the whole window grey and leaving restored the white, so a blank picture
    // also shows that the two calls after RemoveChild drew nothing.
    EXPECT_EQ(Shown(), Picture(6, "........"));
    EXPECT_EQ(window->Stats().pixelsDrawn, 0u);
    delete gone;
}

TEST_F(DrawingTest, ColoursHaveThePlatformsDefaults)
{
    BView fresh(BRect(0, 0, 1, 1), "fresh", B_FOLLOW_NONE, 0);
    EXPECT_EQ(fresh.ViewColor(), kWhite);
    EXPECT_EQ(fresh.HighColor(), kBlack);
    EXPECT_EQ(fresh.LowColor(), kWhite);
    BFont font;
    fresh.GetFont(&font);
    // Holds only while the process-wide font scale is 1, since the default font's size is
    // multiplied by it.
    EXPECT_EQ(font.Size(), be_plain_font_size);
}

} // namespace
