// Presenting what changed, and snapshots as PNG files read back with libpng.
#include "InterfaceTestSupport.h"
#include "PngReader.h"
#include "TempFolder.h"
#include "TestFiles.h"
#include "interface/PngWriter.h"
#include "kernel/AutoLocker.h"
#include "kernel/Kernel.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <png.h>
#include <string>
#include <vector>

namespace {

// Buffers of equal length can differ in shape, as 2 by 8 and 4 by 4 do, so the sizes are compared
// too. It takes no lock: callers hold the window's when one side is its live framebuffer.
bool same_pixels(const Framebuffer& a, const Framebuffer& b)
{
    return a.Width() == b.Width() && a.Height() == b.Height() && a.Pixels() == b.Pixels();
}

TEST(PresentTest, CopiesOnlyWhatChangedSinceTheLastFrame)
{
    TestWindow window(16, 8);
    BView* view = new BView(BRect(0, 0, 15, 7), "view", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    view->SetViewColor(kGrey);
    window->AddChild(view);

    // At 0 by 0 it fits no frame, so the first present has to size it as well as fill it.
    Framebuffer dest(0, 0);
    const PixelRect first = window->PresentInto(dest);
    EXPECT_EQ(first, (PixelRect { 0, 0, 16, 8 })) << "a new destination gets everything";
    {
        AutoLocker<BWindow> lock(window.Get());
        EXPECT_TRUE(same_pixels(dest, window->Pixels()));
    }

    // A mark the window never drew: a full copy would overwrite it.
    dest.SetPixel(0, 0, kGreen);
    {
        AutoLocker<BWindow> lock(window.Get());
        view->SetHighColor(kRed);
        for (int32 y = 0; y < 8; y++)
            view->StrokeLine(BPoint(5, y), BPoint(5, y));
        // Widens the change to columns 5 and 6. PixelRect's right and bottom are exclusive, hence
        // 5, 0, 7, 8 below.
        view->StrokeLine(BPoint(6, 3), BPoint(6, 3));
    }
    const PixelRect column = window->PresentInto(dest);
    EXPECT_EQ(column, (PixelRect { 5, 0, 7, 8 }));
    EXPECT_EQ(dest.PixelAt(0, 0), kGreen);
    // Puts back the view's grey; the green mark would otherwise fail the comparison of the whole
    // frame.
    dest.SetPixel(0, 0, kGrey);
    {
        AutoLocker<BWindow> lock(window.Get());
        EXPECT_TRUE(same_pixels(dest, window->Pixels()));
    }

    EXPECT_TRUE(window->PresentInto(dest).IsEmpty()) << "nothing changed";
    // The present that found nothing to copy counts as well: three calls, three frames.
    EXPECT_EQ(window->Stats().framesPresented, 3u);
}

// A 100 x 80 window with a view that fills it, presented once into `dest`: what changes next is
// what the next presentation gives.
struct PresentedWindow {
    TestWindow window { 100, 80 };
    BView* view = new BView(BRect(0, 0, 99, 79), "view", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    Framebuffer dest { 0, 0 };

    PresentedWindow()
    {
        window->AddChild(view);
        window->PresentInto(dest);
    }
};

// A sweep's column and a strip redrawn at the bottom, far apart: two small rectangles, not the one
// that holds both; pixels that grow a rectangle already there join it.
TEST(PresentTest, ChangesFarApartStayApart)
{
    PresentedWindow presented;
    TestWindow& window = presented.window;
    BView* view = presented.view;
    Framebuffer& dest = presented.dest;
    {
        AutoLocker<BWindow> lock(window.Get());
        view->SetHighColor(kRed);
        for (int32 y = 0; y < 60; y++)
            view->StrokeLine(BPoint(40, y), BPoint(40, y));
        view->FillRect(BRect(0, 70, 99, 79));
        for (int32 y = 0; y < 60; y++)
            view->StrokeLine(BPoint(41, y), BPoint(41, y));
    }
    std::vector<PixelRect> rects;
    const PixelRect all = window->PresentInto(dest, &rects);
    EXPECT_EQ(all, (PixelRect { 0, 0, 100, 80 }));
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0], (PixelRect { 0, 70, 100, 80 }));
    EXPECT_EQ(rects[1], (PixelRect { 40, 0, 42, 60 }));
    {
        AutoLocker<BWindow> lock(window.Get());
        EXPECT_TRUE(same_pixels(dest, window->Pixels()));
    }
    window->PresentInto(dest, &rects);
    EXPECT_TRUE(rects.empty());
}

// Single pixels that jump back left of what they grew start a rectangle of their own: a sweep whose
// next picture starts at the left edge between two frames gives the two edges, not the whole
// width. Pixels drawn all over make a few rectangles at the most, and then grow one.
TEST(PresentTest, PixelsThatJumpLeftStartARectangleOfTheirOwn)
{
    const struct {
        const char* what;
        std::vector<int32> columns;
        std::vector<PixelRect> rects; // empty: at most three, whatever they are
    } cases[] = {
        { "a sweep that starts again", { 97, 98, 99, 0, 1 },
            { { 97, 0, 100, 80 }, { 0, 0, 2, 80 } } },
        { "a sweep right to left", { 50, 49, 48 }, { { 48, 0, 51, 80 } } },
        { "pixels all over", { 90, 70, 50, 30, 10, 95, 5 }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PresentedWindow presented;
        TestWindow& window = presented.window;
        BView* view = presented.view;
        Framebuffer& dest = presented.dest;
        {
            AutoLocker<BWindow> lock(window.Get());
            view->SetHighColor(kRed);
            for (int32 x : c.columns)
                for (int32 y = 0; y < 80; y++)
                    view->StrokeLine(BPoint(x, y), BPoint(x, y));
        }
        std::vector<PixelRect> rects;
        window->PresentInto(dest, &rects);
        if (c.rects.empty())
            EXPECT_LE(rects.size(), 3u);
        else
            EXPECT_EQ(rects, c.rects);
        AutoLocker<BWindow> lock(window.Get());
        EXPECT_TRUE(same_pixels(dest, window->Pixels()));
    }
}

TEST(PresentTest, AResizedWindowIsPresentedWhole)
{
    TestWindow window(8, 4);
    // Already the window's size, so only the resize below can make the destination change its
    // dimensions.
    Framebuffer dest(8, 4);
    window->PresentInto(dest);
    // ResizeTo() takes the distance between inclusive edges, so 11 and 5 make 12 by 6 pixels.
    window->ResizeTo(11, 5);
    const PixelRect all = window->PresentInto(dest);
    EXPECT_EQ(all, (PixelRect { 0, 0, 12, 6 }));
    EXPECT_EQ(dest.Width(), 12);
    EXPECT_EQ(dest.Height(), 6);
}

TEST(PresentTest, PresentingDoesNotStopTheRenderer)
{
    TestWindow window(64, 48);
    BView* view = new BView(BRect(0, 0, 63, 47), "view", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    window->AddChild(view);
    // Bundles what the thread needs, since spawn_thread() hands over a single pointer. It lives on
    // this stack, so the thread has to be waited for before the test returns.
    struct Painter {
        BWindow* window;
        BView* view;
        static int32 Run(void* data)
        {
            auto* p = static_cast<Painter*>(data);
            for (int32 x = 0; x < 64; x++)
                for (int32 y = 0; y < 48; y++) {
                    // Locks anew for each pixel, which lets presents fall between any two of them;
                    // a failed Lock() ends the thread.
                    if (!p->window->Lock())
                        return 1;
                    // Every position gets a colour of its own, so a pixel that was skipped or
                    // copied to the wrong place fails the final comparison.
                    p->view->SetHighColor(rgb_color { uint8(x), uint8(y), 7, 0 });
                    p->view->StrokeLine(BPoint(x, y), BPoint(x, y));
                    p->window->Unlock();
                }
            return 0;
        }
    } painter { window.Get(), view };
    const thread_id thread = spawn_thread(Painter::Run, "painter", B_NORMAL_PRIORITY, &painter);
    // A spawned thread stays suspended until it is resumed.
    resume_thread(thread);
    Framebuffer dest(0, 0);
    // Present while it paints, as a display does, until it has finished.
    for (;;) {
        window->PresentInto(dest);
        // The thread has ended once list_threads() no longer names it; asking this way does not
        // block, so the loop can go on presenting.
        bool running = false;
        for (const thread_info& info : list_threads())
            running |= info.thread == thread;
        if (!running)
            break;
    }
    status_t result;
    wait_for_thread(thread, &result);
    // The painter may have drawn its last pixels after the loop's last present and ended before
    // the list was read; this call fetches them.
    window->PresentInto(dest);
    AutoLocker<BWindow> lock(window.Get());
    EXPECT_TRUE(same_pixels(dest, window->Pixels()));
}

class SnapshotTest : public ::testing::Test {
protected:
    // With an empty path, dir + "/shot.png" would name a file in the root folder; a fatal failure
    // in SetUp() keeps the test body from running.
    void SetUp() override { ASSERT_FALSE(dir.empty()); }
    std::vector<std::string> Files() const { return list_folder(dir); }
    // Has to stay declared before dir, which is initialised from it: members are initialised in
    // order of declaration.
    TempFolder folder;
    const std::string dir = folder.Path();
};

TEST_F(SnapshotTest, RoundTripsEveryPixelAsEightBitRgb)
{
    TestWindow window(5, 3);
    BView* view = new BView(BRect(0, 0, 4, 2), "view", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    view->SetViewColor(rgb_color { 10, 20, 30, 255 });
    window->AddChild(view);
    {
        AutoLocker<BWindow> lock(window.Get());
        view->SetHighColor(rgb_color { 40, 6, 0, 0 }); // the renderer's alpha 0 must not matter
        view->StrokeLine(BPoint(1, 1), BPoint(1, 1));
        view->SetHighColor(rgb_color { 255, 128, 1, 255 });
        view->StrokeLine(BPoint(4, 0), BPoint(4, 2));
    }
    const std::string path = dir + "/shot.png";
    std::string error;
    ASSERT_EQ(window->WriteSnapshot(path.c_str(), &error), B_OK) << error;
    EXPECT_EQ(Files(), std::vector<std::string> { "shot.png" }) << "no temporary file is left";

    std::string readError;
    const Image png = Image::Read(path, &readError);
    ASSERT_FALSE(png.IsEmpty()) << readError;
    EXPECT_EQ(png.width, 5);
    EXPECT_EQ(png.height, 3);
    EXPECT_EQ(png.colorType, PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(png.bitDepth, 8);
    AutoLocker<BWindow> lock(window.Get());
    for (int32 y = 0; y < 3; y++)
        for (int32 x = 0; x < 5; x++) {
            const rgb_color c = window->Pixels().PixelAt(x, y);
            const rgb_color p = png.At(x, y);
            EXPECT_EQ((std::vector<int> { p.red, p.green, p.blue }),
                (std::vector<int> { c.red, c.green, c.blue }))
                << "pixel " << x << ", " << y;
        }
    // Read back opaque, whatever alpha the renderer left.
    EXPECT_EQ(png.At(1, 1), (rgb_color { 40, 6, 0, 255 }));
    EXPECT_EQ(png.At(4, 2), (rgb_color { 255, 128, 1, 255 }));
}

TEST_F(SnapshotTest, FailuresAreReportedAndLeaveNothingBehind)
{
    TestWindow window(2, 2);
    std::string error;
    const std::string missing = dir + "/no/such/dir/shot.png";
    EXPECT_NE(window->WriteSnapshot(missing.c_str(), &error), B_OK);
    EXPECT_NE(error.find(missing), std::string::npos) << error;
    EXPECT_NE(window->WriteSnapshot(""), B_OK);
    const rgb_color pixel { 1, 2, 3, 4 };
    // The pointer is valid here; it is the size of 0 by 0 that gets refused.
    EXPECT_EQ(write_png((dir + "/empty.png").c_str(), &pixel, 0, 0, &error), B_BAD_VALUE);
    // Has to come before text.png is written to the same folder, which would be listed too.
    EXPECT_TRUE(Files().empty());

    // Not a PNG: read_png says so and returns nothing.
    const std::string text = dir + "/text.png";
    FILE* file = std::fopen(text.c_str(), "w");
    std::fputs("not a picture", file);
    std::fclose(file);
    // Starts with one pixel, to show that a failed read empties the vector and does not merely
    // leave it alone.
    std::vector<rgb_color> pixels { pixel };
    int32 width, height;
    EXPECT_EQ(read_png(text.c_str(), &pixels, &width, &height, &error), B_BAD_DATA);
    EXPECT_TRUE(pixels.empty());
}

TEST_F(SnapshotTest, ReadersNeverSeeHalfAFile)
{
    TestWindow window(200, 150);
    BView* view = new BView(BRect(0, 0, 199, 149), "view", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    window->AddChild(view);
    const std::string path = dir + "/live.png";
    ASSERT_EQ(window->WriteSnapshot(path.c_str()), B_OK);
    struct Writer {
        BWindow* window;
        std::string path;
        int written = 0;
        static int32 Run(void* data)
        {
            auto* w = static_cast<Writer*>(data);
            for (int i = 0; i < 30; i++)
                if (w->window->WriteSnapshot(w->path.c_str()) == B_OK)
                    w->written++;
            return 0;
        }
    } writer { window.Get(), path };
    const thread_id thread = spawn_thread(Writer::Run, "writer", B_NORMAL_PRIORITY, &writer);
    resume_thread(thread);
    int reads = 0;
    for (;;) {
        std::string readError;
        const Image png = Image::Read(path, &readError);
        ASSERT_FALSE(png.IsEmpty()) << "read " << reads << ": " << readError;
        ASSERT_EQ(png.width, 200);
        reads++;
        bool running = false;
        for (const thread_info& info : list_threads())
            running |= info.thread == thread;
        if (!running)
            break;
    }
    status_t result;
    wait_for_thread(thread, &result);
    EXPECT_EQ(writer.written, 30);
}

} // namespace
