// One line of text that enters at the right edge, runs left one unit every 30000 microseconds
// until it has left at the left edge, and starts over.
//
// The thread "Scroller" only posts the view a message (what 1) at that pace; the scrolling
// happens in the window's thread, which moves the view's coordinate system (ScrollTo) while the
// text stays drawn at a fixed place in it. The view sets no font nor colours of its own.
#pragma once

#include "interface/BView.h"
#include "kernel/Kernel.h"

class ScrollerView : public BView {
public:
    // Keeps its own copy of `text` (null counts as empty); without memory for it, none.
    ScrollerView(
        BRect frame, const char* name, const char* text, uint32 resizingMode, uint32 flags);
    // Ends the thread, then releases the text.
    ~ScrollerView() override;

    // What 1 scrolls one step (back to 0 after the pass); anything else does nothing.
    void MessageReceived(BMessage* message) override;
    // Takes the parent's background and the measurements, and starts the thread (once).
    void AttachedToWindow() override;
    // The text from the unscrolled right edge, its baseline `descent` above the bottom.
    void Draw(BRect updateRect) override;

    float step; // scroll distance per message
    double interval; // microseconds between messages
    float offset; // the next scroll position
    thread_id scrollThread; // -1 until attached
    char* text; // owned; null when the copy could not be made
    float descent; // measured on attaching, as the two below
    float textWidth;
    float frameWidth;
};

// The body of "Scroller": for ever, a pause of the view's interval, then message 1 to the view
// through its window when it has one. Returns 0 at once for a null view.
int32 scroller_main(void* view);
