// Records, in order, what threads do to one window and one view while a render paints: taking and
// releasing the window's lock (outermost levels only), setting the view's high colour and
// stroking in it. The test program defines BLooper::Lock, BLooper::Unlock and BView::StrokeLine
// itself and exports them, so the add-on's calls land here first and then go on to the platform;
// the high colour comes from RecordingView, whose SetHighColor (virtual) records it.
#pragma once

#include "interface/BPoint.h"
#include "interface/BView.h"
#include "interface/GraphicsDefs.h"
#include "support/Types.h"

#include <vector>

class BWindow;

struct PaintEvent {
    enum Kind { kLock, kUnlock, kSetHighColor, kStrokeLine } kind;
    thread_id thread;
    int32 locksHeld; // levels of the window's lock the thread held during the call
    rgb_color colour; // set, or the view's high colour when stroking
    BPoint start, end;
    pattern stroke;
};

// Starts recording calls on `window` and `view` (dropping what was recorded before).
void start_paint_trace(BWindow* window, BView* view);
void stop_paint_trace();
// A copy of what has been recorded so far.
std::vector<PaintEvent> paint_trace();

// A plain view whose SetHighColor is recorded before it takes effect.
class RecordingView : public BView {
public:
    explicit RecordingView(BRect frame);
    void SetHighColor(rgb_color color) override;
};
