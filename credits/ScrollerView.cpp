#include "credits/ScrollerView.h"

#include "app/BMessage.h"
#include "interface/BWindow.h"

#include <cstring>
#include <new>

namespace {

constexpr uint32 kScrollMessage = 1;

} // namespace

ScrollerView::ScrollerView(
    BRect frame, const char* name, const char* text, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags)
    , step(1.0f)
    , interval(30000.0)
    , offset(0.0f)
    , scrollThread(-1)
    , text(nullptr)
    , descent(0.0f)
    , textWidth(0.0f)
    , frameWidth(0.0f)
{
    if (text == nullptr)
        text = "";
    // Without memory for the copy the strip shows no text: it does less, as for an empty one.
    size_t length = strlen(text);
    this->text = new (std::nothrow) char[length + 1];
    if (this->text != nullptr)
        memcpy(this->text, text, length + 1);
}

ScrollerView::~ScrollerView()
{
    // Collecting the killed thread makes sure it no longer reads this view.
    if (scrollThread != -1) {
        kill_thread(scrollThread);
        status_t result;
        wait_for_thread(scrollThread, &result);
    }
    delete[] text;
}

void ScrollerView::MessageReceived(BMessage* message)
{
    if (message == nullptr || message->what != kScrollMessage)
        return;
    if (offset > frameWidth + textWidth)
        offset = 0;
    ScrollTo(BPoint(offset, 0));
    offset = offset + step;
}

void ScrollerView::AttachedToWindow()
{
    BView::AttachedToWindow();
    // A strip attached with no parent keeps its own background.
    if (Parent() != nullptr)
        SetViewColor(Parent()->ViewColor());
    textWidth = StringWidth(text);
    frameWidth = Frame().right - Frame().left;
    BFont font;
    GetFont(&font);
    font_height height;
    font.GetHeight(&height);
    descent = height.descent;

    // Attached again (say after leaving a window), the running thread goes on: it looks the
    // window up anew for every message. One that could not be made is tried again.
    if (scrollThread < 0) {
        scrollThread = spawn_thread(scroller_main, "Scroller", B_LOW_PRIORITY, this);
        resume_thread(scrollThread);
    }
}

void ScrollerView::Draw(BRect updateRect)
{
    BRect frame = Frame();
    DrawString(
        text, BPoint(frame.right - frame.left, (frame.bottom - frame.top) - descent), nullptr);
}

int32 scroller_main(void* view)
{
    if (view == nullptr)
        return 0;
    ScrollerView* scroller = static_cast<ScrollerView*>(view);
    for (;;) {
        snooze(bigtime_t(scroller->interval));
        if (BWindow* window = scroller->Window())
            window->PostMessage(kScrollMessage, scroller, nullptr);
    }
}
