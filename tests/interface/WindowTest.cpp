// Windows as loopers: message delivery and targeting, update requests, locking, showing, and
// quitting with views attached. Events are ordered by the window's lock and by signals, never by
// sleeping.
#include "InterfaceTestSupport.h"
#include "app/BMessage.h"
#include "kernel/AutoLocker.h"
#include "kernel/Kernel.h"

#include <algorithm>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Runs windows with their own message threads and compares what reached their views with an
// expected record. Views and windows append lines to a shared Log; the test's thread usually posts
// kDone last and waits on the Log's Signal before it reads. Where several messages must be queued
// before the first is delivered, the test posts them while it holds the window's lock. Other tests
// compare pixels, lock counts and show levels, and the last one paints from a second thread while
// the window scrolls and its view tree changes.
constexpr uint32 kDone = 1000000;
// Both codes lie above every code posted as data, the largest being 3199 (sender 3, message 199),
// so no data message can end a wait or close a window.
constexpr uint32 kQuit = 1000001;

// Set once, waited for by the test's thread.
class Signal {
public:
    void Set()
    {
        std::lock_guard<std::mutex> guard(fMutex);
        // Changed under the mutex that Wait tests it under, so a Set between the test and the
        // sleep is not missed. The flag is never cleared: a Set that comes before Wait makes Wait
        // return at once.
        fSet = true;
        fCondition.notify_all();
    }
    // True unless a generous bound that only catches a hang runs out.
    bool Wait()
    {
        std::unique_lock<std::mutex> guard(fMutex);
        return fCondition.wait_for(guard, std::chrono::seconds(20), [this] { return fSet; });
    }

private:
    std::mutex fMutex;
    std::condition_variable fCondition;
    bool fSet = false;
};

// Everything the window's thread saw, in order. Written in that thread under the window lock;
// read by the test once a signal (or the thread's end) says it is complete.
struct Log {
    std::vector<std::string> lines;
    Signal done;
};

// The Log is borrowed and even the destructor writes to it, so it must outlive the view. The tests
// declare the Log before the window for that reason.
class RecordingView : public BView {
public:
    RecordingView(const char* name, Log* log)
        : BView(BRect(0, 0, 3, 3), name, B_FOLLOW_NONE, B_WILL_DRAW)
        , fLog(log)
    { }
    ~RecordingView() override { fLog->lines.push_back(std::string("~") + Name()); }
    void MessageReceived(BMessage* message) override
    {
        // Handled before the recording line, so the end marker never shows up in the expected
        // lists.
        if (message->what == kDone) {
            fLog->done.Set();
            return;
        }
        fLog->lines.push_back(std::string(Name()) + ":" + std::to_string(message->what));
        // The line is recorded first because quitting deletes this view with its window; no member
        // is touched after the call.
        if (message->what == kQuit)
            Window()->Quit();
    }
    void DetachedFromWindow() override { fLog->lines.push_back(std::string("detached ") + Name()); }

private:
    Log* fLog;
};

class RecordingWindow : public BWindow {
public:
    RecordingWindow(Log* log, const char* title = "recording")
        : BWindow(BRect(0, 0, 9, 9), title)
        , fLog(log)
    { }
    // Receives what was posted without a target view, such as the "window:3" of the ordering test.
    void MessageReceived(BMessage* message) override
    {
        fLog->lines.push_back("window:" + std::to_string(message->what));
    }

private:
    Log* fLog;
};

bool has_thread_named(const std::string& name)
{
    for (const thread_info& info : list_threads())
        if (info.name == name)
            return true;
    return false;
}

TEST(WindowTest, ThreadIsNamedAfterTheTitleAndEndsWithTheWindow)
{
    BWindow* window = new BWindow(BRect(0, 0, 9, 9), "Title");
    const thread_id thread = window->Thread();
    ASSERT_GE(thread, 0);
    bool found = false;
    // Id and name must match in the same entry, so another thread that happens to carry the name
    // does not count.
    for (const thread_info& info : list_threads())
        found |= info.thread == thread && info.name == "w>Title";
    EXPECT_TRUE(found);
    EXPECT_TRUE(window->IsHidden()) << "a new window is hidden";
    window->Quit();
    // Asked right after Quit, with no waiting, so the thread must have ended by the time Quit
    // returns.
    EXPECT_FALSE(has_thread_named("w>Title"));
    EXPECT_TRUE(list_threads().empty());
}

TEST(WindowTest, DeliversMessagesInPostingOrderToTheirTargets)
{
    Log log;
    RecordingWindow* window = new RecordingWindow(&log);
    RecordingView* a = new RecordingView("A", &log);
    RecordingView* b = new RecordingView("B", &log);
    window->AddChild(a);
    window->AddChild(b);
    {
        // Posted while the lock is held, so nothing is delivered before all are queued.
        AutoLocker<BWindow> lock(window);
        EXPECT_EQ(window->PostMessage(1, a), B_OK);
        EXPECT_EQ(window->PostMessage(2, b), B_OK);
        EXPECT_EQ(window->PostMessage(3), B_OK);
        BMessage message(4);
        EXPECT_EQ(window->PostMessage(&message, a), B_OK);
        message.what = 5; // the window took a copy
        EXPECT_EQ(window->PostMessage(kDone, a), B_OK);
    }
    ASSERT_TRUE(log.done.Wait());
    EXPECT_EQ(log.lines, (std::vector<std::string> { "A:1", "B:2", "window:3", "A:4" }));
    // The four recorded messages plus kDone, which the view takes without leaving a line.
    EXPECT_EQ(window->Stats().messagesDelivered, 5u);
    window->Quit();
}

TEST(WindowTest, RefusesMessagesItCannotDeliver)
{
    Log log;
    TestWindow window(4, 4);
    TestWindow other(4, 4);
    RecordingView loose("loose", &log);
    RecordingView* elsewhere = new RecordingView("elsewhere", &log);
    other->AddChild(elsewhere);
    // A target must be in the window posted to: one view is in no window, the other in a different
    // one. Both are refused at posting, unlike a view that leaves afterwards, whose message is
    // dropped at delivery.
    EXPECT_EQ(window->PostMessage(1, &loose), B_BAD_VALUE);
    EXPECT_EQ(window->PostMessage(1, elsewhere), B_BAD_VALUE);
    EXPECT_EQ(window->PostMessage(static_cast<BMessage*>(nullptr)), B_BAD_VALUE);
}

TEST(WindowTest, KeepsEachSendersOrderAcrossThreads)
{
    Log log;
    TestWindow window(4, 4);
    RecordingView* view = new RecordingView("V", &log);
    window->AddChild(view);
    constexpr int kSenders = 4, kEach = 200;
    struct Sender {
        BWindow* window;
        BView* view;
        int index;
    };
    std::vector<Sender> senders;
    for (int i = 0; i < kSenders; i++)
        senders.push_back(Sender { window.Get(), view, i });
    std::vector<thread_id> threads;
    // Threads start only once the vector is complete, because each gets a pointer to its element
    // and a later push_back could move the elements.
    for (Sender& sender : senders) {
        threads.push_back(spawn_thread(
            [](void* data) -> int32 {
                auto* s = static_cast<Sender*>(data);
                // The code carries sender and sequence number: message 57 of sender 2 is 2057.
                // That can be split again only while kEach is at most 1000.
                for (int k = 0; k < kEach; k++)
                    s->window->PostMessage(uint32(s->index * 1000 + k), s->view);
                return 0;
            },
            "sender", B_NORMAL_PRIORITY, &sender));
        resume_thread(threads.back());
    }
    // All senders have ended before kDone is posted, so it is queued behind their 800 messages.
    for (thread_id thread : threads) {
        status_t result;
        wait_for_thread(thread, &result);
    }
    window->PostMessage(kDone, view);
    ASSERT_TRUE(log.done.Wait());
    ASSERT_EQ(log.lines.size(), size_t(kSenders * kEach));
    std::vector<int> next(kSenders, 0);
    for (const std::string& line : log.lines) {
        // Drops the "V:", which relies on the one-letter view name. Senders may interleave freely;
        // next holds the number due from each, so 2057 is right only when next[2] is 57.
        const int what = std::stoi(line.substr(2));
        EXPECT_EQ(what % 1000, next[what / 1000]++) << "sender " << what / 1000;
    }
}

TEST(WindowTest, DropsMessagesForViewsThatLeftBeforeDelivery)
{
    Log log;
    TestWindow window(4, 4);
    RecordingView* staying = new RecordingView("staying", &log);
    RecordingView* leaving = new RecordingView("leaving", &log);
    RecordingView* dying = new RecordingView("dying", &log);
    window->AddChild(staying);
    window->AddChild(leaving);
    window->AddChild(dying);
    {
        AutoLocker<BWindow> lock(window.Get());
        window->PostMessage(1, leaving);
        window->PostMessage(2, dying);
        window->PostMessage(3, staying);
        EXPECT_TRUE(window->RemoveChild(leaving));
        EXPECT_TRUE(dying->RemoveSelf());
        delete dying; // its message must not reach freed memory either
        window->PostMessage(kDone, staying);
    }
    ASSERT_TRUE(log.done.Wait());
    EXPECT_EQ(log.lines,
        (std::vector<std::string> { "detached leaving", "detached dying", "~dying", "staying:3" }));
    // A removed view belongs to the caller again. Deleting it after the comparison keeps
    // "~leaving" out of the expected lines.
    delete leaving;
}

class SignallingView : public CountingView {
public:
    using CountingView::CountingView;
    void Draw(BRect updateRect) override
    {
        // Runs first so that this call is already counted and painted when drawn is set.
        CountingView::Draw(updateRect);
        drawingThread = find_thread(nullptr);
        if (draws == expectedDraws)
            drawn.Set();
    }
    int expectedDraws = 0;
    thread_id drawingThread = -1;
    Signal drawn;
};

TEST(WindowTest, InvalidateRedrawsInTheWindowsThread)
{
    TestWindow window(6, 4);
    SignallingView* view = new SignallingView(BRect(0, 0, 5, 3));
    view->SetViewColor(kGrey);
    view->SetHighColor(kBlue);
    view->fillOnDraw = true;
    // Set before AddChild, whose draw is the first; the signal then stands for the one Invalidate
    // causes.
    view->expectedDraws = 2;
    window->AddChild(view); // the first Draw, in this thread
    // Covers the result of the first draw, so anything not red afterwards was repainted by the
    // update.
    paint_window(window.Get(), kRed);

    view->Invalidate(BRect(1, 1, 2, 2));
    ASSERT_TRUE(view->drawn.Wait());
    // The signal comes from inside Draw, so the window's thread may still be busy with the update;
    // the lock keeps it out while fields and pixels are read.
    AutoLocker<BWindow> lock(window.Get());
    EXPECT_EQ(view->drawingThread, window->Thread());
    EXPECT_EQ(view->lastUpdate, BRect(1, 1, 2, 2));
    // Rectangle edges are inclusive, so (1, 1, 2, 2) is two by two pixels. The rest of the view
    // stays red although Draw fills, which shows the clipping to the update.
    EXPECT_EQ(picture_of(window.Get(), basic_palette()),
        (Picture { "rrrrrr", "rbbrrr", "rbbrrr", "rrrrrr" }));
}

TEST(WindowTest, InvalidateOfTheWholeViewPaintsBackgroundThenDraw)
{
    TestWindow window(4, 2);
    SignallingView* view = new SignallingView(BRect(1, 0, 2, 1));
    view->SetViewColor(kGrey);
    view->expectedDraws = 2;
    window->AddChild(view);
    paint_window(window.Get(), kRed);
    view->Invalidate();
    ASSERT_TRUE(view->drawn.Wait());
    // The view covers columns 1 and 2 and does not ask for fillOnDraw, so what shows there is the
    // background, painted before Draw gave the signal.
    EXPECT_EQ(picture_of(window.Get(), basic_palette()), (Picture { "r--r", "r--r" }));
}

TEST(WindowTest, QuitDetachesAndDeletesTheViewsInOrderAndEndsTheThread)
{
    Log log;
    BWindow* window = new BWindow(BRect(0, 0, 9, 9), "order");
    RecordingView* a = new RecordingView("A", &log);
    a->AddChild(new RecordingView("A1", &log));
    a->AddChild(new RecordingView("A2", &log));
    window->AddChild(a);
    window->AddChild(new RecordingView("B", &log));
    // Queued messages are dropped, not delivered after the views are gone. Quit gives up the
    // lock levels this thread holds (the window is gone when it returns: no Unlock after it).
    ASSERT_TRUE(window->Lock());
    for (int i = 0; i < 50; i++)
        window->PostMessage(7, a);
    window->Quit();
    // Quit gives up the lock, so some of the 50 messages may still be delivered before the window
    // closes. Their lines are left out and only the structural order is compared.
    std::vector<std::string> structural;
    for (const std::string& line : log.lines)
        if (line != "A:7")
            structural.push_back(line);
    // Each top-level view is finished before the next: its subtree is detached parent first, then
    // deleted. "~A" precedes "~A1" because a derived destructor's body runs before the base
    // destructor.
    EXPECT_EQ(structural,
        (std::vector<std::string> {
            "detached A", "detached A1", "detached A2", "~A", "~A1", "~A2", "detached B", "~B" }));
    EXPECT_TRUE(list_threads().empty());
}

TEST(WindowTest, QuitFromTheWindowsOwnThread)
{
    Log log;
    BWindow* window = new BWindow(BRect(0, 0, 9, 9), "self");
    RecordingView* view = new RecordingView("V", &log);
    window->AddChild(view);
    // Fetched early: after the Unlock below the window may delete itself at any moment, so its
    // pointer is not used again.
    const thread_id thread = window->Thread();
    // Both queued before the window's thread can take the first.
    ASSERT_TRUE(window->Lock());
    window->PostMessage(kQuit, view);
    window->PostMessage(1, view); // after the quit: never delivered
    window->Unlock();
    status_t result;
    wait_for_thread(thread, &result); // returns at once if it has already ended
    EXPECT_EQ(
        log.lines, (std::vector<std::string> { "V:" + std::to_string(kQuit), "detached V", "~V" }));
    EXPECT_TRUE(list_threads().empty());
}

TEST(WindowTest, LockIsRecursiveAndCounted)
{
    TestWindow window(2, 2);
    const uint64 before = window->LockAcquisitions();
    ASSERT_TRUE(window->Lock());
    ASSERT_TRUE(window->Lock());
    EXPECT_TRUE(window->IsLocked());
    EXPECT_EQ(window->CountLocks(), 2);
    window->Unlock();
    EXPECT_EQ(window->CountLocks(), 1);
    window->Unlock();
    EXPECT_FALSE(window->IsLocked());
    // Only the outermost Lock counts as an acquisition: two nested calls raise the count by one.
    EXPECT_EQ(window->LockAcquisitions(), before + 1);
    EXPECT_EQ(window->Stats().lockAcquisitions, window->LockAcquisitions());
}

TEST(WindowTest, ShowAndHideNest)
{
    TestWindow window(2, 2);
    EXPECT_TRUE(window->IsHidden());
    window->Show();
    EXPECT_FALSE(window->IsHidden());
    window->Hide();
    window->Hide();
    window->Show();
    EXPECT_TRUE(window->IsHidden()) << "hidden twice, shown once since";
    window->Show();
    window->Show();
    window->Hide();
    // Counting hides as a level that starts at 1, the calls give 0, 1, 2, 1, 0, -1, 0. The surplus
    // Show must be remembered: if the level stopped at 0, this last Hide would hide the window.
    EXPECT_FALSE(window->IsHidden());
}

TEST(WindowTest, ActivateIsRecordedForTheDisplay)
{
    TestWindow window(2, 2);
    EXPECT_FALSE(window->IsActive());
    EXPECT_FALSE(window->TakeActivationRequest());
    window->Show();
    window->Activate();
    EXPECT_TRUE(window->IsActive());
    EXPECT_TRUE(window->TakeActivationRequest());
    // Taking the request clears it, while IsActive stays true until the window is hidden.
    EXPECT_FALSE(window->TakeActivationRequest());
    window->Hide();
    EXPECT_FALSE(window->IsActive());
}

// Paints every pixel of its view the way the Julia renderer does: lock, colour, point, unlock.
struct PixelPainter {
    BView* view;
    int32 width, height;
    // Stays false if a Lock fails midway. A plain bool will do, since the test reads it only after
    // waiting for the thread.
    bool finished = false;

    static rgb_color ColourAt(int32 x, int32 y)
    {
        // For the 40 by 30 canvas the parts reach 195, 203 and 68, so nothing wraps and each pixel
        // has its own colour; a misplaced pixel is noticed.
        return rgb_color { uint8(x * 5), uint8(y * 7), uint8(x + y), 0 };
    }
    static int32 Run(void* data)
    {
        auto* self = static_cast<PixelPainter*>(data);
        BWindow* window = self->view->Window();
        for (int32 x = 0; x < self->width; x++)
            for (int32 y = 0; y < self->height; y++) {
                // Taken anew for each pixel so that other threads can get in between any two.
                // Colour and line share one hold, because the high colour is state of the view.
                if (!window->Lock())
                    return 1;
                self->view->SetHighColor(ColourAt(x, y));
                self->view->StrokeLine(BPoint(x, y), BPoint(x, y), B_SOLID_HIGH);
                window->Unlock();
            }
        self->finished = true;
        return 0;
    }
};

class ScrollingView : public BView {
public:
    ScrollingView(BRect frame, Log* log)
        : BView(frame, "scrolling", B_FOLLOW_NONE, B_WILL_DRAW)
        , fLog(log)
    { }
    void MessageReceived(BMessage* message) override
    {
        if (message->what == kDone) {
            fLog->done.Set();
            return;
        }
        // Codes 0 to 299 give offsets 0 to 6, and neighbouring codes differ, so every message
        // after the first moves the content.
        ScrollTo(BPoint(float(message->what % 7), 0));
    }
    void Draw(BRect) override { DrawString("scroll", BPoint(0, 8)); }

private:
    Log* fLog;
};

TEST(WindowTest, PixelsPaintedLockByLockSurviveTheWindowsOwnWork)
{
    Log log;
    TestWindow window(60, 40);
    BView* canvas = new BView(BRect(0, 0, 39, 29), "canvas", B_FOLLOW_NONE, B_WILL_DRAW);
    ScrollingView* scroller = new ScrollingView(BRect(0, 30, 59, 39), &log);
    window->AddChild(canvas);
    window->AddChild(scroller);
    window->Show();

    PixelPainter painter { canvas, 40, 30 };
    const thread_id thread
        = spawn_thread(PixelPainter::Run, "painter", B_NORMAL_PRIORITY, &painter);
    resume_thread(thread);
    // Meanwhile: the window's thread scrolls and redraws its strip, and this thread changes the
    // tree beside the canvas without taking the lock itself.
    for (int i = 0; i < 300; i++) {
        window->PostMessage(uint32(i), scroller);
        // Starts at column 41 and moves right, while the canvas ends at 39, so it never covers a
        // canvas pixel. After the move its last row, 30, overlaps the strip.
        BView* passing = new BView(BRect(41, 0, 59, 29), "passing", B_FOLLOW_NONE, B_WILL_DRAW);
        window->AddChild(passing);
        passing->MoveTo(42, 1);
        passing->RemoveSelf();
        delete passing;
    }
    status_t result;
    wait_for_thread(thread, &result);
    EXPECT_TRUE(painter.finished);
    window->PostMessage(kDone, scroller);
    ASSERT_TRUE(log.done.Wait());

    AutoLocker<BWindow> lock(window.Get());
    // Counted rather than expected pixel by pixel, so a failure gives one number instead of up to
    // 1200 reports.
    int wrong = 0;
    for (int32 x = 0; x < 40; x++)
        for (int32 y = 0; y < 30; y++)
            wrong += window->Pixels().PixelAt(x, y) != PixelPainter::ColourAt(x, y);
    EXPECT_EQ(wrong, 0);
    // Lower bounds only: the painter alone accounts for 1200 pixels and 1200 acquisitions, and the
    // scrolling and the passing views add an amount that depends on timing.
    EXPECT_GE(window->Stats().pixelsDrawn, 40u * 30u);
    EXPECT_GE(window->Stats().lockAcquisitions, 40u * 30u);
}

} // namespace
