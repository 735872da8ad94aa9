// KorveSaver and its render thread with the add-on's code linked in, for what a host cannot bring
// about through the exports: a render whose view has no window, a window whose lock fails, and the
// saver's state between ticks.
#include "AddonTestSupport.h"
#include "JuliaReference.h"
#include "interface/BView.h"
#include "interface/BWindow.h"
#include "julia/KorveSaver.h"
#include "julia/render_julia.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr rgb_color kWhite { 255, 255, 255, 255 };

// Draws `count` values from rand() after srand(seed), as a later draw would see them.
std::vector<int> rand_sequence(unsigned seed, int count)
{
    srand(seed);
    std::vector<int> values;
    for (int n = 0; n < count; n++)
        values.push_back(rand());
    return values;
}

TEST(RenderJulia, WithoutAWindowPaintsUnlockedAndEnds)
{
    BView view(BRect(0, 0, 63, 47), "alone", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    KorveSaver saver(nullptr, &view);
    saver.rendering = true;
    srand(7);
    EXPECT_EQ(render_julia(&saver), 0);
    EXPECT_FALSE(saver.rendering);
    // It drew c, and nothing else: the next value is the third after the seed.
    int next = rand();
    EXPECT_EQ(next, rand_sequence(7, 3)[2]);
}

TEST(RenderJulia, NegativeSizeDrawsCAndOnlyClearsRendering)
{
    HeadlessWindow window(50, 50);
    BView* child = new BView(BRect(10, 10, 30, 5), "negative", B_FOLLOW_LEFT | B_FOLLOW_TOP, 0);
    window.HostView()->AddChild(child);
    KorveSaver saver(nullptr, child);
    saver.rendering = true;
    ASSERT_TRUE(window.Window()->Lock());
    uint64 drawn = window.Window()->Stats().pixelsDrawn;
    window.Window()->Unlock();
    srand(11);
    EXPECT_EQ(render_julia(&saver), 0);
    EXPECT_FALSE(saver.rendering);
    int next = rand();
    EXPECT_EQ(next, rand_sequence(11, 3)[2]);
    ASSERT_TRUE(window.Window()->Lock());
    EXPECT_EQ(window.Window()->Stats().pixelsDrawn, drawn);
    window.Window()->Unlock();
}

TEST(KorveSaverTick, StartsOneRenderAndLaterTicksChangeNothing)
{
    HeadlessWindow window(640, 480);
    KorveSaver* saver = new KorveSaver(nullptr, window.HostView());
    EXPECT_EQ(saver->renderThread, -1);
    EXPECT_FALSE(saver->rendering);
    EXPECT_EQ(saver->extent, 3.0);

    ASSERT_TRUE(window.Window()->Lock());
    saver->Tick();
    const thread_id first = saver->renderThread;
    EXPECT_GT(first, 0);
    EXPECT_TRUE(saver->rendering);
    // The render is waiting for the lock the ticks hold: whatever they do, it stays the only one.
    saver->Tick();
    saver->Tick();
    EXPECT_EQ(saver->renderThread, first);
    EXPECT_EQ(count_named(live_thread_names(), "KorveSaverThread"), 1);
    window.Window()->Unlock();

    ASSERT_TRUE(wait_until([&] { return !saver->rendering; }));
    ASSERT_TRUE(window.Window()->Lock());
    saver->Tick(); // reaps the first and starts the next
    EXPECT_NE(saver->renderThread, first);
    EXPECT_TRUE(saver->rendering);
    window.Window()->Unlock();

    delete saver;
    EXPECT_EQ(count_named(live_thread_names(), "KorveSaverThread"), 0);
}

TEST(KorveSaverTick, DeletingWithoutARenderOrAfterOneIsHarmless)
{
    HeadlessWindow window(8, 8);
    delete new KorveSaver(nullptr, window.HostView());
    delete new KorveSaver(nullptr, nullptr);

    KorveSaver* saver = new KorveSaver(nullptr, window.HostView());
    ASSERT_TRUE(window.Window()->Lock());
    saver->Tick();
    window.Window()->Unlock();
    ASSERT_TRUE(wait_until([&] { return !saver->rendering; }));
    ASSERT_TRUE(
        wait_until([&] { return count_named(live_thread_names(), "KorveSaverThread") == 0; }));
    delete saver; // kill_thread on an ended thread does nothing
    EXPECT_EQ(count_named(live_thread_names(), "KorveSaverThread"), 0);
}

// What ClosingView saw; owned by the test, since the window deletes the view.
struct ClosingOutcome {
    std::atomic<bool> done { false };
    bool stillRendering = true;
    rgb_color corner {};
};

// On a message, closes its window and, while the window (quitting) still exists because this
// thread holds its lock for the delivery, ticks a saver: the render's first lock fails.
class ClosingView : public BView {
public:
    explicit ClosingView(ClosingOutcome* outcome)
        : BView(BRect(0, 0, 99, 99), "closing", B_FOLLOW_ALL_SIDES, B_WILL_DRAW)
        , fOutcome(outcome)
    { }

    void MessageReceived(BMessage* message) override
    {
        KorveSaver* saver = new KorveSaver(nullptr, this);
        Window()->Quit();
        saver->Tick();
        status_t result;
        wait_for_thread(saver->renderThread, &result);
        fOutcome->stillRendering = saver->rendering;
        fOutcome->corner = Window()->Pixels().PixelAt(0, 0);
        delete saver;
        fOutcome->done = true;
    }

private:
    ClosingOutcome* fOutcome;
};

TEST(RenderJulia, AFailedLockEndsTheRun)
{
    // Made by hand: the window deletes itself once the delivery returns.
    BWindow* window = new BWindow(BRect(0, 0, 99, 99), "closing");
    ClosingOutcome outcome;
    ClosingView* view = new ClosingView(&outcome);
    window->AddChild(view);
    window->Show();
    ASSERT_EQ(window->PostMessage(1, view), B_OK);
    ASSERT_TRUE(wait_until([&] { return outcome.done.load(); }));
    EXPECT_FALSE(outcome.stillRendering);
    EXPECT_EQ(outcome.corner, kWhite) << "nothing was painted";
    EXPECT_TRUE(wait_until([] { return count_named(live_thread_names(), "closing") == 0; }));
}

} // namespace
