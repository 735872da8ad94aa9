// OrrenKorve.so as the host drives it: loaded with dlopen, driven through its six exports, saving
// into real headless windows. The pictures are compared pixel for pixel with the reference of
// JuliaReference.h for the c that libc's generator (which the test shares with the add-on) gives
// after a known seed.
#include "AddonTest.h"
#include "JuliaReference.h"
#include "app/BMessage.h"
#include "interface/BView.h"
#include "interface/BWindow.h"
#include "kernel/Kernel.h"
#include "kernel/ModuleClock.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <vector>

namespace {

constexpr rgb_color kWhite { 255, 255, 255, 255 };

std::vector<thread_id> render_threads()
{
    std::vector<thread_id> ids;
    for (const thread_info& info : list_threads())
        if (info.name == "KorveSaverThread")
            ids.push_back(info.thread);
    return ids;
}

std::vector<rgb_color> framebuffer_of(BWindow* window)
{
    return window->Pixels().Pixels();
}

class JuliaSaver : public AddonTest {
protected:
    JuliaSaver()
        : AddonTest(ADDON_PATH_OrrenKorve, kInitialized)
    { }

    void TearDown() override
    {
        AddonTest::TearDown();
        EXPECT_EQ(count_named(live_thread_names(), "KorveSaverThread"), 0);
    }

    // Starts the saver on a window that is still hidden, fixes c with srand(seed) (the saver's
    // constructor has just seeded from the time) and only then shows the window, so that the
    // first tick, which draws c, comes after.
    void StartSeeded(HeadlessWindow& window, BView* view, unsigned seed)
    {
        lib->module_start_saving(view);
        srand(seed);
        window.Window()->Show();
    }

    // Waits for a moment, under the window lock, when a render has run and none is running:
    // then the window shows the last picture whole. Ticks and render threads both need the lock,
    // so none can start or paint while the test holds it.
    bool CaptureFinishedPicture(BWindow* window, std::vector<rgb_color>* pixels)
    {
        bool seen = false;
        return wait_until([&] {
            if (!window->Lock())
                return false;
            bool running = !render_threads().empty();
            seen = seen || running;
            bool done = seen && !running;
            if (done)
                *pixels = framebuffer_of(window);
            window->Unlock();
            return done;
        });
    }
};

// Which of the pictures for the c drawn one after another after srand(seed) the pixels show, or
// -1. Normally the first; a later one when the test was slow to look while small pictures went by
// (one a tick at most, so the 10 s a wait allows bound the count).
int matching_picture(const std::vector<rgb_color>& pixels, int right, int bottom, unsigned seed)
{
    const int count = 600;
    std::vector<ReferenceC> cs = reference_cs(seed, count);
    for (int n = 0; n < count; n++)
        if (reference_picture(right, bottom, cs[n].cr, cs[n].ci) == pixels)
            return n;
    return -1;
}

struct PictureCase {
    int32 width, height;
    unsigned seed;
};

class JuliaPicture : public JuliaSaver, public ::testing::WithParamInterface<PictureCase> { };

TEST_P(JuliaPicture, IsTheReferencePictureOfTheDrawnC)
{
    const PictureCase& c = GetParam();
    HeadlessWindow& window = Window(c.width, c.height, false);
    StartSeeded(window, window.HostView(), c.seed);
    std::vector<rgb_color> pixels;
    ASSERT_TRUE(CaptureFinishedPicture(window.Window(), &pixels));
    lib->module_stop_saving();

    ASSERT_EQ(pixels.size(), size_t(c.width) * c.height);
    // Every pixel is painted: the window was white and every colour of the picture has alpha 0.
    for (size_t p = 0; p < pixels.size(); p++)
        ASSERT_EQ(pixels[p].alpha, 0) << "pixel " << p % c.width << ", " << p / c.width;
    int n = matching_picture(pixels, c.width - 1, c.height - 1, c.seed);
    EXPECT_GE(n, 0) << "the window shows none of the pictures for the seeded c";
}

INSTANTIATE_TEST_SUITE_P(Sizes, JuliaPicture,
    ::testing::Values(
        // W 639, H 479: step 3/479, column 0 at -319 steps, 640 x 480 pixels.
        PictureCase { 640, 480, 117 }, PictureCase { 640, 480, 13 },
        // Portrait, odd sides.
        PictureCase { 61, 97, 110 },
        // Taller than the rows the renderer computes ahead at a time.
        PictureCase { 3, 4500, 117 },
        // W 70, H 10: column 0 at -10.5, outside the circle, black.
        PictureCase { 71, 11, 13 },
        // A side of 0: an infinite step, NaN coordinates, all black.
        PictureCase { 1, 50, 1 }, PictureCase { 50, 1, 1 }, PictureCase { 1, 1, 1 }));

TEST_F(JuliaSaver, FirstPictureUsesTheSecondsSeed)
{
    // The saver's constructor seeds with time(nullptr); a saver made in the same second as an
    // earlier one starts with the same c.
    HeadlessWindow& window = Window(80, 60, false);
    time_t before = time(nullptr);
    lib->module_start_saving(window.HostView());
    time_t after = time(nullptr);
    window.Window()->Show();
    std::vector<rgb_color> pixels;
    ASSERT_TRUE(CaptureFinishedPicture(window.Window(), &pixels));
    lib->module_stop_saving();
    EXPECT_TRUE(matching_picture(pixels, 79, 59, unsigned(before)) >= 0
        || matching_picture(pixels, 79, 59, unsigned(after)) >= 0);
}

TEST_F(JuliaSaver, ASaverWhoseClockRunsAheadSeedsFromThatTime)
{
    // The host sets the clock of one of several savers started together ahead (an hour a
    // monitor); the module's time() is that clock, so its first c is that of the later second.
    const time_t ahead = 2 * 3600;
    set_module_clock_offset(ahead);
    HeadlessWindow& window = Window(80, 60, false);
    time_t before = time(nullptr);
    lib->module_start_saving(window.HostView());
    time_t after = time(nullptr);
    set_module_clock_offset(0);
    window.Window()->Show();
    std::vector<rgb_color> pixels;
    ASSERT_TRUE(CaptureFinishedPicture(window.Window(), &pixels));
    lib->module_stop_saving();
    EXPECT_TRUE(matching_picture(pixels, 79, 59, unsigned(before + ahead)) >= 0
        || matching_picture(pixels, 79, 59, unsigned(after + ahead)) >= 0);
    EXPECT_LT(matching_picture(pixels, 79, 59, unsigned(before)), 0);
}

TEST_F(JuliaSaver, OneRenderAtATimeAndTheNextFollows)
{
    // A heavy c at 1280 x 720: the picture lasts many ticks. All that time the render thread
    // is the first one; once it has ended, the next tick starts another.
    HeadlessWindow& window = Window(1280, 720, false);
    StartSeeded(window, window.HostView(), 40);
    std::set<thread_id> seen;
    ASSERT_TRUE(wait_until([&] {
        for (thread_id id : render_threads())
            seen.insert(id);
        return !seen.empty();
    }));
    const thread_id first = *seen.begin();
    bool firstEnded = false;
    uint64 drawnWhileFirst = 0;
    ASSERT_TRUE(wait_until([&] {
        if (!window.Window()->Lock())
            return false;
        std::vector<thread_id> now = render_threads();
        uint64 drawn = window.Window()->Stats().pixelsDrawn;
        window.Window()->Unlock();
        EXPECT_LE(now.size(), 1u) << "two renders at once";
        for (thread_id id : now) {
            seen.insert(id);
            if (id == first)
                drawnWhileFirst = drawn;
        }
        if (std::find(now.begin(), now.end(), first) == now.end())
            firstEnded = true;
        return firstEnded && seen.size() >= 2;
    }));
    // The ticks during the first picture started nothing: the next thread came after it.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_GT(drawnWhileFirst, 0u);
}

// As the platform lists them: the render thread at 10, above the tick thread's 5.
TEST_F(JuliaSaver, TheRenderThreadRunsAtTenAndTheTickThreadAtFive)
{
    HeadlessWindow& window = Window(320, 240);
    // A picture takes a while, so that its thread is there to be looked at.
    window.Window()->SetDrawingPace(6000000);
    lib->module_start_saving(window.HostView());
    ASSERT_TRUE(wait_until([&] { return !render_threads().empty(); }));
    EXPECT_EQ(thread_priorities("KorveSaverThread"), std::vector<int32> { 10 });
    EXPECT_EQ(thread_priorities("SaverTick"), std::vector<int32> { 5 });
}

TEST_F(JuliaSaver, StoppingMidPictureKillsTheRenderAndLeavesTheHalfPicture)
{
    HeadlessWindow& window = Window(1920, 1080, false);
    StartSeeded(window, window.HostView(), 40);
    // Wait until the first column is painted; the picture has 1919 more to go.
    ASSERT_TRUE(wait_until([&] { return pixel_at(window.Window(), 0, 1079).alpha == 0; }));
    lib->module_stop_saving();

    EXPECT_EQ(count_named(live_thread_names(), "KorveSaverThread"), 0);
    // The painted part stays; the last column was never reached.
    EXPECT_EQ(pixel_at(window.Window(), 0, 0).alpha, 0);
    EXPECT_EQ(pixel_at(window.Window(), 1919, 1079), kWhite);
}

TEST_F(JuliaSaver, StoppingBeforeAnyRenderOrAfterOneIsHarmless)
{
    {
        // Never shown: no tick, so no render thread was ever started.
        HeadlessWindow& window = Window(64, 48, false);
        lib->module_start_saving(window.HostView());
        lib->module_stop_saving();
        EXPECT_EQ(pixel_at(window.Window(), 10, 10), kWhite);
    }
    {
        // A tiny picture: its renders end long before the stop.
        HeadlessWindow& window = Window(4, 3, false);
        StartSeeded(window, window.HostView(), 5);
        std::vector<rgb_color> pixels;
        ASSERT_TRUE(CaptureFinishedPicture(window.Window(), &pixels));
        lib->module_stop_saving();
    }
}

TEST_F(JuliaSaver, ViewWithNegativeSizePaintsNothingAndRendersGoOn)
{
    // A child view 1 pixel less than empty in width: every render paints nothing and ends at
    // once, and since each clears `rendering`, every tick starts another.
    HeadlessWindow& window = Window(50, 50, false);
    BView* child = new BView(BRect(10, 10, 9, 30), "negative", B_FOLLOW_LEFT | B_FOLLOW_TOP, 0);
    window.HostView()->AddChild(child);
    StartSeeded(window, child, 3);
    // Renders last microseconds: look without pausing.
    std::set<thread_id> seen;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen.size() < 3 && std::chrono::steady_clock::now() < deadline)
        for (thread_id id : render_threads())
            seen.insert(id);
    EXPECT_GE(seen.size(), 3u) << "renders stopped coming";
    lib->module_stop_saving();
    for (int y = 0; y < 50; y += 7)
        for (int x = 0; x < 50; x += 7)
            EXPECT_EQ(pixel_at(window.Window(), x, y), kWhite);
}

TEST_F(JuliaSaver, SettingsHoldOnlyTheBaseArchive)
{
    void* buffer = nullptr;
    int32 size = 0;
    lib->module_cleanup(&buffer, &size);
    ASSERT_NE(buffer, nullptr);
    BMessage settings;
    ASSERT_EQ(settings.Unflatten(static_cast<const char*>(buffer), size), B_OK);
    EXPECT_EQ(settings.FlattenedSize(), size);
    EXPECT_EQ(settings.CountNames(), 1);
    const char* name = nullptr;
    ASSERT_EQ(settings.FindString("class", &name), B_OK);
    EXPECT_STREQ(name, "OrrenKorve");
    // Handed back, they make the module again, which saves as before.
    lib->module_initialize(buffer);
    HeadlessWindow& window = Window(40, 30, false);
    StartSeeded(window, window.HostView(), 9);
    std::vector<rgb_color> pixels;
    EXPECT_TRUE(CaptureFinishedPicture(window.Window(), &pixels));
}

} // namespace
