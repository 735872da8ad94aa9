// The window's descriptor for "something to show": readable from the first change after a
// presentation until the next one takes the changes, written once in between however much is drawn.
#include "InterfaceTestSupport.h"
#include "TestDeadline.h"
#include "kernel/AutoLocker.h"
#include "kernel/Kernel.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

namespace {

bool readable(int fd, int timeoutMs = 0)
{
    pollfd p { fd, POLLIN, 0 };
    return poll(&p, 1, timeoutMs) == 1 && (p.revents & POLLIN) != 0;
}

// Writes the descriptor took since it was last read, read without taking them: a dup of an eventfd
// shares its counter, so the count is written back.
uint64_t writes(int fd)
{
    uint64_t count = 0;
    if (read(fd, &count, sizeof(count)) != ssize_t(sizeof(count)))
        return 0;
    EXPECT_EQ(write(fd, &count, sizeof(count)), ssize_t(sizeof(count)));
    return count;
}

class ChangesFdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view = new BView(BRect(0, 0, 31, 23), "view", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
        window->AddChild(view);
        ASSERT_GE(window->ChangesFd(), 0);
        window->PresentInto(dest);
        ASSERT_FALSE(readable(window->ChangesFd())) << "a presentation takes the first picture";
        ASSERT_FALSE(window->ChangesPending());
    }
    void Locked(const std::function<void()>& draw)
    {
        AutoLocker<BWindow> lock(window.Get());
        draw();
    }

    TestWindow window { 32, 24 };
    BView* view = nullptr;
    Framebuffer dest;
};

TEST_F(ChangesFdTest, EachWayOfChangingTheWindowRaisesItOnceUntilPresented)
{
    struct Case {
        const char* what;
        std::function<void(BWindow*, BView*)> change;
    };
    const Case cases[] = {
        { "pixels a column at a time, then a fill",
            [](BWindow*, BView* view) {
                for (int32 x = 3; x < 20; x++)
                    for (int32 y = 0; y < 24; y++)
                        view->StrokeLine(BPoint(x, y), BPoint(x, y));
                view->FillRect(BRect(0, 20, 31, 23));
            } },
        { "a fill, then pixels to its left",
            [](BWindow*, BView* view) {
                view->FillRect(BRect(10, 0, 12, 5));
                for (int32 x = 9; x >= 0; x--)
                    view->StrokeLine(BPoint(x, 7), BPoint(x, 7));
            } },
        { "a line", [](BWindow*, BView* view) { view->StrokeLine(BPoint(0, 0), BPoint(31, 23)); } },
        { "a resize", [](BWindow* window, BView*) { window->ResizeTo(40, 30); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Locked([&] { c.change(window.Get(), view); });
        EXPECT_TRUE(window->ChangesPending());
        ASSERT_TRUE(readable(window->ChangesFd()));
        EXPECT_EQ(writes(window->ChangesFd()), 1u) << "one write, not one a pixel";
        window->PresentInto(dest);
        EXPECT_FALSE(readable(window->ChangesFd()));
        EXPECT_FALSE(window->ChangesPending());
        window->PresentInto(dest);
        EXPECT_FALSE(readable(window->ChangesFd())) << "nothing changed since";
    }
}

TEST_F(ChangesFdTest, DrawingNothingVisibleRaisesNothing)
{
    Locked([&] {
        view->SetHighColor(kRed);
        view->StrokeLine(BPoint(-5, -5), BPoint(-5, -5));
        view->FillRect(BRect(40, 40, 50, 50));
    });
    EXPECT_FALSE(readable(window->ChangesFd()));
}

TEST_F(ChangesFdTest, PresentingThroughTakesTheChangesToo)
{
    Locked([&] { view->StrokeLine(BPoint(1, 1), BPoint(1, 1)); });
    ASSERT_TRUE(readable(window->ChangesFd()));
    window->PresentThrough([](const Framebuffer&, std::vector<PixelRect>&) {});
    EXPECT_FALSE(readable(window->ChangesFd()));
}

// A thread draws a pixel at a time, as the renderer does; the presenter sleeps on the descriptor
// and presents when it wakes, until the picture is whole.
TEST_F(ChangesFdTest, APresenterThatSleepsOnItSeesEveryPixel)
{
    struct Painter {
        BWindow* window;
        BView* view;
        std::atomic<bool> done { false };
        static int32 Run(void* data)
        {
            auto* p = static_cast<Painter*>(data);
            for (int32 x = 0; x < 32; x++) {
                for (int32 y = 0; y < 24; y++) {
                    if (!p->window->Lock())
                        return 1;
                    p->view->SetHighColor(rgb_color { uint8(x * 8), uint8(y * 10), 99, 255 });
                    p->view->StrokeLine(BPoint(x, y), BPoint(x, y));
                    p->window->Unlock();
                }
                // Some columns apart, so that the presenter wakes in between.
                if (x % 8 == 7)
                    snooze(1000);
            }
            p->done.store(true);
            return 0;
        }
    } painter { window.Get(), view };
    const thread_id thread = spawn_thread(Painter::Run, "painter", B_NORMAL_PRIORITY, &painter);
    ASSERT_GE(thread, 0);
    resume_thread(thread);
    const auto deadline = std::chrono::steady_clock::now() + test_deadline::kState;
    while (!painter.done.load() || window->ChangesPending()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the descriptor never woke us";
        if (readable(window->ChangesFd(), 100))
            window->PresentInto(dest);
    }
    status_t result;
    wait_for_thread(thread, &result);
    EXPECT_FALSE(readable(window->ChangesFd()));
    AutoLocker<BWindow> lock(window.Get());
    EXPECT_EQ(dest.Pixels(), window->Pixels().Pixels());
}

// A thread held to its pace draws a step of the picture between two waits: once it keeps the
// beat, its changes are announced when it is about to wait, not pixel by pixel. The thread
// presents for itself, so the count of announcements does not hang on another thread's timing.
TEST_F(ChangesFdTest, APacedThreadAnnouncesAStepAtATime)
{
    constexpr int32 kPixels = 32 * 24;
    // 0.3 s a picture: a step of about a ninth of it between two waits.
    window->SetDrawingPace(300000);
    struct Painter {
        BWindow* window;
        BView* view;
        Framebuffer* dest;
        // How many times the descriptor was found readable after a pixel, in each half.
        int announced[2] = { 0, 0 };
        static int32 Run(void* data)
        {
            auto* p = static_cast<Painter*>(data);
            for (int32 i = 0; i < kPixels; i++) {
                if (!p->window->Lock())
                    return 1;
                p->view->SetHighColor(rgb_color { uint8(i), uint8(i >> 8), 5, 255 });
                p->view->StrokeLine(BPoint(i / 24, i % 24), BPoint(i / 24, i % 24));
                p->window->Unlock();
                if (readable(p->window->ChangesFd())) {
                    p->announced[i < kPixels / 2 ? 0 : 1]++;
                    p->window->PresentInto(*p->dest);
                }
            }
            return 0;
        }
    } painter { window.Get(), view, &dest };
    const thread_id thread = spawn_thread(Painter::Run, "painter", B_NORMAL_PRIORITY, &painter);
    ASSERT_GE(thread, 0);
    resume_thread(thread);
    status_t result;
    ASSERT_EQ(wait_for_thread(thread, &result), B_OK);
    // Announced a pixel at a time, the second half would count 384; a step at a time, about 5.
    EXPECT_LE(painter.announced[1], 20);
    EXPECT_GE(painter.announced[1], 1);
    window->PresentInto(dest);
    AutoLocker<BWindow> lock(window.Get());
    EXPECT_EQ(dest.Pixels(), window->Pixels().Pixels()) << "every change was presented";
}

} // namespace
