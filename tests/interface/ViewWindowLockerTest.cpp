// The guard that locks a view's window: its three outcomes, nesting, and the view that changes
// windows while the guard waits for the lock.
#include "interface/ViewWindowLocker.h"

#include "InterfaceTestSupport.h"
#include "KernelTestSupport.h"
#include "kernel/AutoLocker.h"

#include <atomic>
#include <thread>

namespace {

class ViewWindowLockerTest : public KernelTest { };

BView* new_view()
{
    return new BView(BRect(0, 0, 9, 9), "view", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
}

TEST_F(ViewWindowLockerTest, LocksTheViewsWindowForItsLifetime)
{
    TestWindow window(20, 20);
    BView* view = new_view();
    window->AddChild(view);
    {
        ViewWindowLocker locker(view);
        EXPECT_TRUE(locker.IsLocked());
        EXPECT_FALSE(locker.Failed());
        EXPECT_EQ(locker.Window(), window.Get());
        EXPECT_EQ(window->CountLocks(), 1);
    }
    EXPECT_EQ(window->CountLocks(), 0);
}

TEST_F(ViewWindowLockerTest, AViewInNoWindowLocksNothingAndDoesNotFail)
{
    BView detached(BRect(0, 0, 9, 9), "detached", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
    const BView* const views[] = { nullptr, &detached };
    for (const BView* view : views) {
        ViewWindowLocker locker(view);
        EXPECT_FALSE(locker.IsLocked());
        EXPECT_FALSE(locker);
        EXPECT_FALSE(locker.Failed());
        EXPECT_EQ(locker.Window(), nullptr);
    }
}

TEST_F(ViewWindowLockerTest, NestsInsideTheCallersOwnLock)
{
    TestWindow window(20, 20);
    BView* view = new_view();
    window->AddChild(view);
    AutoLocker<BWindow> outer(window.Get());
    {
        ViewWindowLocker locker(view);
        EXPECT_TRUE(locker.IsLocked());
        EXPECT_EQ(window->CountLocks(), 2);
    }
    EXPECT_EQ(window->CountLocks(), 1);
}

// A window that is quitting refuses the lock to everyone but the thread that dismantles it: its
// views, still in it while they are detached, cannot be locked from elsewhere.
class ProbingView : public BView {
public:
    ProbingView(bool* failed, bool* locked)
        : BView(BRect(0, 0, 9, 9), "probing", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW)
        , fFailed(failed)
        , fLocked(locked)
    { }
    void DetachedFromWindow() override
    {
        std::thread other([this] {
            ViewWindowLocker locker(this);
            *fFailed = locker.Failed();
            *fLocked = locker.IsLocked();
        });
        other.join();
    }

private:
    bool* fFailed;
    bool* fLocked;
};

TEST_F(ViewWindowLockerTest, FailsForAWindowThatIsClosing)
{
    bool failed = false, locked = true;
    {
        TestWindow window(20, 20);
        window->AddChild(new ProbingView(&failed, &locked));
    }
    EXPECT_TRUE(failed);
    EXPECT_FALSE(locked);
}

// The view leaves the window while the guard waits for its lock: the guard lets that window go
// and locks the one the view is in by then.
TEST_F(ViewWindowLockerTest, FollowsAViewThatChangedWindowsWhileItWaited)
{
    TestWindow first(20, 20, "first");
    TestWindow second(20, 20, "second");
    BView* view = new_view();
    first->AddChild(view);

    std::atomic<BWindow*> lockedWindow = nullptr;
    std::atomic<bool> heldSecond = false;
    std::atomic<int32> firstLevels = -1;
    thread_id waiter;
    {
        AutoLocker<BWindow> held(first.Get());
        waiter = spawn_test_thread("waiter", [&] {
            ViewWindowLocker locker(view);
            lockedWindow = locker.Window();
            heldSecond = second->IsLocked();
            firstLevels = first->CountLocks();
            return 0;
        });
        ASSERT_TRUE(wait_state_is(waiter, kernel::kWaitLock));
        ASSERT_TRUE(view->RemoveSelf());
        second->AddChild(view);
    }
    // It may have ended already: then the wait returns at once.
    wait_for_thread(waiter, nullptr);
    ASSERT_TRUE(eventually([&] { return firstLevels.load() >= 0; }));
    EXPECT_EQ(lockedWindow.load(), second.Get());
    EXPECT_TRUE(heldSecond);
    EXPECT_EQ(firstLevels, 0);
}

} // namespace
