// View trees and geometry: frames, bounds, resizing modes, and what a change of geometry redraws.
#include "InterfaceTestSupport.h"
#include "kernel/AutoLocker.h"

#include <gtest/gtest.h>

namespace {

// The mode says which parent edge or centre each edge of the child follows; expected is the
// child's frame after the parent has grown.
struct ModeCase {
    const char* name;
    uint32 mode;
    BRect expected;
};

// A child at (10, 20, 30, 40) of a 100 x 100 parent that grows by 50 across and 20 down.
class ResizingModeTest : public ::testing::TestWithParam<ModeCase> { };

TEST_P(ResizingModeTest, ChildFollowsItsParentsEdges)
{
    const ModeCase& c = GetParam();
    BView parent(BRect(0, 0, 99, 99), "parent", B_FOLLOW_NONE, 0);
    BView* child = new BView(BRect(10, 20, 30, 40), "child", c.mode, 0);
    parent.AddChild(child);
    // An edge that follows the right or bottom moves by the full growth, 50 or 20, one that
    // follows a centre by half of it, 25 or 10, and one that follows the left or top stays. There
    // is no window here, so the layout must not depend on one.
    parent.ResizeBy(50, 20);
    EXPECT_EQ(parent.Frame(), BRect(0, 0, 149, 119));
    EXPECT_EQ(child->Frame(), c.expected) << c.name;
}

// For "centre_to_right" the left edge goes from 10 to 35 and the right one from 30 to 80, so the
// child moves and widens at once.
INSTANTIATE_TEST_SUITE_P(Modes, ResizingModeTest,
    ::testing::Values(ModeCase { "left_top", B_FOLLOW_LEFT | B_FOLLOW_TOP, BRect(10, 20, 30, 40) },
        ModeCase { "none", B_FOLLOW_NONE, BRect(10, 20, 30, 40) },
        ModeCase { "all_sides", B_FOLLOW_ALL_SIDES, BRect(10, 20, 80, 60) },
        ModeCase { "right_top", B_FOLLOW_RIGHT | B_FOLLOW_TOP, BRect(60, 20, 80, 40) },
        ModeCase { "left_right", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, BRect(10, 20, 80, 40) },
        ModeCase { "left_bottom", B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, BRect(10, 40, 30, 60) },
        ModeCase { "top_bottom", B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM, BRect(10, 20, 30, 60) },
        ModeCase { "right_bottom", B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, BRect(60, 40, 80, 60) },
        ModeCase { "centre", B_FOLLOW_H_CENTER | B_FOLLOW_V_CENTER, BRect(35, 30, 55, 50) },
        // Left edge to the parent's centre, right edge to its right: 0x5030.
        ModeCase { "centre_to_right", 0x5030 | B_FOLLOW_TOP, BRect(35, 20, 80, 40) }),
    [](const ::testing::TestParamInfo<ModeCase>& param) { return std::string(param.param.name); });

// Keeps the arguments of each FrameResized call in order, so tests can check the number of calls
// as well as the sizes. It is created without B_FRAME_EVENTS, and the tests still expect the
// calls.
class FrameRecorder : public BView {
public:
    FrameRecorder(BRect frame, uint32 mode)
        : BView(frame, "recorder", mode, B_WILL_DRAW)
    { }
    void FrameResized(float width, float height) override
    {
        sizes.push_back(BPoint(width, height));
    }
    std::vector<BPoint> sizes;
};

TEST(GeometryTest, ResizesReachGrandchildrenAndCallFrameResized)
{
    BView top(BRect(0, 0, 99, 99), "top", B_FOLLOW_NONE, 0);
    FrameRecorder* middle = new FrameRecorder(BRect(10, 10, 89, 89), B_FOLLOW_ALL_SIDES);
    FrameRecorder* inner
        = new FrameRecorder(BRect(0, 0, 19, 19), B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
    FrameRecorder* moved = new FrameRecorder(BRect(0, 0, 9, 9), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
    top.AddChild(middle);
    middle->AddChild(inner);
    middle->AddChild(moved);
    // The top view grows by 20 across and 10 down. The middle one follows all sides and grows as
    // much, and that growth is in turn what its two children react to.
    top.ResizeTo(119, 109);
    EXPECT_EQ(middle->Frame(), BRect(10, 10, 109, 99));
    EXPECT_EQ(inner->Frame(), BRect(0, 0, 39, 19));
    EXPECT_EQ(moved->Frame(), BRect(20, 10, 29, 19));
    // Exactly one call per resize. The values are right - left and bottom - top, so a view 100
    // pixels wide reports 99.
    EXPECT_EQ(middle->sizes, (std::vector<BPoint> { BPoint(99, 89) }));
    EXPECT_EQ(inner->sizes, (std::vector<BPoint> { BPoint(39, 19) }));
    EXPECT_TRUE(moved->sizes.empty()) << "moved, not resized";
}

TEST(GeometryTest, FrameIsInTheParentsCoordinatesAndBoundsInTheViewsOwn)
{
    BView view(BRect(5, 6, 25, 16), "view", B_FOLLOW_NONE, 0);
    EXPECT_EQ(view.Bounds(), BRect(0, 0, 20, 10));
    view.MoveTo(BPoint(1, 2));
    // Changes only the origin of the bounds. The frame shows just the move, and the size of 20 x
    // 10 is the same in both.
    view.ScrollTo(3, 4);
    EXPECT_EQ(view.Frame(), BRect(1, 2, 21, 12));
    EXPECT_EQ(view.Bounds(), BRect(3, 4, 23, 14));
    view.MoveBy(1, 1);
    view.ResizeBy(-10, 0);
    EXPECT_EQ(view.Frame(), BRect(2, 3, 12, 13));
    view.SetResizingMode(B_FOLLOW_ALL_SIDES);
    view.SetFlags(B_WILL_DRAW | B_FRAME_EVENTS);
    // The flags were set after the mode, and setting them must not disturb it.
    EXPECT_EQ(view.ResizingMode(), uint32(B_FOLLOW_ALL_SIDES));
    EXPECT_EQ(view.Flags(), uint32(B_WILL_DRAW | B_FRAME_EVENTS));
}

TEST(GeometryTest, TreesKeepTheirOrderAndRefuseBadChildren)
{
    TestWindow window(10, 10);
    BView* a = new BView(BRect(0, 0, 1, 1), "a", B_FOLLOW_NONE, 0);
    BView* b = new BView(BRect(0, 0, 1, 1), "b", B_FOLLOW_NONE, 0);
    BView* c = new BView(BRect(0, 0, 1, 1), "c", B_FOLLOW_NONE, 0);
    window->AddChild(a);
    window->AddChild(c);
    // The second argument is the sibling to insert before, which gives the order a, b, c.
    window->AddChild(b, c);
    ASSERT_EQ(window->CountChildren(), 3);
    EXPECT_EQ(window->ChildAt(0), a);
    EXPECT_EQ(window->ChildAt(1), b);
    EXPECT_EQ(window->ChildAt(2), c);
    EXPECT_EQ(window->ChildAt(3), nullptr);
    EXPECT_EQ(a->Parent(), nullptr) << "a top view has no parent view";
    EXPECT_EQ(a->Window(), window.Get());
    EXPECT_EQ(a->Looper(), window.Get());

    BView* grandchild = new BView(BRect(0, 0, 1, 1), "g", B_FOLLOW_NONE, 0);
    a->AddChild(grandchild);
    EXPECT_EQ(grandchild->Parent(), a);
    EXPECT_EQ(grandchild->Window(), window.Get());
    // Refused: already placed, itself, an ancestor, null.
    b->AddChild(grandchild);
    // Accepting this would close a loop, since a is already grandchild's parent.
    grandchild->AddChild(a);
    a->AddChild(a);
    a->AddChild(nullptr);
    // The refused calls must leave both trees as they were: grandchild stays under a, and b gets
    // nothing.
    EXPECT_EQ(grandchild->Parent(), a);
    EXPECT_EQ(b->CountChildren(), 0);
    EXPECT_EQ(a->CountChildren(), 1);

    EXPECT_TRUE(grandchild->RemoveSelf());
    EXPECT_EQ(grandchild->Parent(), nullptr);
    EXPECT_EQ(grandchild->Window(), nullptr);
    EXPECT_EQ(grandchild->Looper(), nullptr);
    // The result tells whether anything was removed, so a second call returns false. RemoveChild
    // likewise refuses a view that is not its own child.
    EXPECT_FALSE(grandchild->RemoveSelf());
    EXPECT_FALSE(b->RemoveChild(a));
    delete grandchild;

    EXPECT_TRUE(window->RemoveChild(b));
    EXPECT_EQ(window->CountChildren(), 2);
    EXPECT_EQ(b->Window(), nullptr);
    delete b;
}

TEST(GeometryTest, WindowResizeMovesTopViewsAndResizesTheFramebuffer)
{
    TestWindow window(8, 4);
    FrameRecorder* all = new FrameRecorder(BRect(0, 0, 7, 3), B_FOLLOW_ALL_SIDES);
    BView* corner = new BView(BRect(6, 2, 7, 3), "corner", B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, 0);
    window->AddChild(all);
    window->AddChild(corner);
    // ResizeTo takes the new right and bottom edges, not pixel counts: 11 and 5 make a framebuffer
    // of 12 x 6. The window grows by 4 and 2, which moves the corner view from (6, 2) to (10, 4).
    window->ResizeTo(11, 5);
    EXPECT_EQ(window->Bounds(), BRect(0, 0, 11, 5));
    // The framebuffer and the views are read under the window's lock, held here to the end of the
    // test.
    AutoLocker<BWindow> lock(window.Get());
    EXPECT_EQ(window->Pixels().Width(), 12);
    EXPECT_EQ(window->Pixels().Height(), 6);
    EXPECT_EQ(all->Frame(), BRect(0, 0, 11, 5));
    EXPECT_EQ(all->sizes, (std::vector<BPoint> { BPoint(11, 5) }));
    EXPECT_EQ(corner->Frame(), BRect(10, 4, 11, 5));
}

// A view that fills the window in grey, with one red pixel drawn on it later.
class ResizeRedrawTest : public ::testing::TestWithParam<uint32> { };

TEST_P(ResizeRedrawTest, GrowingRedrawsOnlyWhatItUncoversUnlessAskedForAll)
{
    const uint32 flags = GetParam();
    TestWindow window(4, 3);
    CountingView* view = new CountingView(BRect(0, 0, 3, 2), B_FOLLOW_ALL_SIDES, flags);
    view->SetViewColor(kGrey);
    window->AddChild(view);
    {
        // The block releases the lock before the resize below.
        AutoLocker<BWindow> lock(window.Get());
        view->SetHighColor(kRed);
        // This pixel is drawn from outside the view's own drawing, so a redraw cannot bring it
        // back. Whether it survives the resize shows if the old area was repainted.
        view->StrokeLine(BPoint(1, 1), BPoint(1, 1));
    }
    window->ResizeTo(5, 3);
    const Picture kept { "------", "-r----", "------", "------" };
    const Picture full { "------", "------", "------", "------" };
    EXPECT_EQ(
        picture_of(window.Get(), basic_palette()), (flags & B_FULL_UPDATE_ON_RESIZE) ? full : kept);
    // After the first drawing, only what the resize uncovered is drawn again (the strips to the
    // right and below), unless the view wants full updates.
    ASSERT_GE(view->updates.size(), 2u);
    // updates[0] is the drawing on joining the window, so the loop starts at 1. The old area was
    // columns 0..3 and rows 0..2; a rectangle touches it only if it starts at or before column 3
    // and row 2. The strip on the right starts at column 4 and the one below at row 3.
    bool redrewOldArea = false;
    for (size_t i = 1; i < view->updates.size(); i++) {
        const BRect& r = view->updates[i];
        EXPECT_TRUE(r.right <= 5 && r.bottom <= 3) << "inside the new bounds";
        if (r.left <= 3 && r.top <= 2)
            redrewOldArea = true;
    }
    EXPECT_EQ(redrewOldArea, (flags & B_FULL_UPDATE_ON_RESIZE) != 0);
}

INSTANTIATE_TEST_SUITE_P(Flags, ResizeRedrawTest,
    ::testing::Values(uint32(B_WILL_DRAW), uint32(B_WILL_DRAW | B_FULL_UPDATE_ON_RESIZE)),
    [](const ::testing::TestParamInfo<uint32>& param) {
        // The two names must differ, as GoogleTest needs a unique name for each parameter.
        return std::string(param.param & B_FULL_UPDATE_ON_RESIZE ? "full" : "partial");
    });

TEST(GeometryTest, MovingRedrawsTheOldPlaceAndTheNew)
{
    TestWindow window(6, 3);
    BView* back = new BView(BRect(0, 0, 5, 2), "back", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    back->SetViewColor(kWhite);
    window->AddChild(back);
    BView* box = new BView(BRect(0, 0, 1, 1), "box", B_FOLLOW_NONE, B_WILL_DRAW);
    box->SetViewColor(kBlue);
    back->AddChild(box);
    // The box leaves columns 0..1, where the white of the view behind must reappear, and is
    // painted again at (3, 1).
    box->MoveTo(3, 1);
    EXPECT_EQ(
        picture_of(window.Get(), basic_palette()), (Picture { "......", "...bb.", "...bb." }));
    // A size of 0 x 0 still covers one pixel, because the edges are inclusive. The three pixels
    // given up turn white again.
    box->ResizeTo(0, 0);
    EXPECT_EQ(
        picture_of(window.Get(), basic_palette()), (Picture { "......", "...b..", "......" }));
}

TEST(GeometryTest, ScrollingRedrawsChildrenAtTheirNewPlace)
{
    TestWindow window(6, 2);
    BView* strip = new BView(BRect(0, 0, 5, 1), "strip", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    window->AddChild(strip);
    BView* mark = new BView(BRect(4, 0, 4, 1), "mark", B_FOLLOW_NONE, B_WILL_DRAW);
    mark->SetViewColor(kRed);
    strip->AddChild(mark);
    // The child's frame stays at column 4 of its parent, but with the origin scrolled by 2 it
    // appears in window column 2, and column 4 has to be cleared.
    strip->ScrollTo(2, 0);
    EXPECT_EQ(picture_of(window.Get(), basic_palette()), (Picture { "..r...", "..r..." }));
}

} // namespace
