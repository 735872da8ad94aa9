#include "credits/ScrollConfig.h"

#include "credits/ScrollerView.h"
#include "interface/ViewWindowLocker.h"

#include <new>

ScrollConfig::ScrollConfig(BlanketModule* module, BView* view, const char* text)
    : Config(module, view, true)
{
    // Held until both children are in, so the preview saver, already ticking, finds its view
    // placed and attached. Released on every way out: an allocation that throws on the way
    // must not leave the host's window locked for ever (nor the preview saver, which the base
    // stops next, waiting for it).
    ViewWindowLocker locker(view);
    if (!locker.IsLocked())
        return;

    BRect b = view->Bounds();
    BFont font;
    view->GetFont(&font);
    font_height height;
    font.GetHeight(&height);
    // One text line and some air; kept as a float, as the frames are.
    float h = float((height.ascent + height.descent + height.leading) * 1.3);

    BRect strip(b.left, b.bottom - (h - 1), b.right, b.bottom);
    ScrollerView* scroller = new (std::nothrow)
        ScrollerView(strip, B_EMPTY_STRING, text, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
    if (scroller != nullptr)
        view->AddChild(scroller, nullptr);

    // The row at b.bottom - h between the two belongs to neither.
    BView* preview = PlacePreview(
        BRect(b.left, b.top, b.right, b.bottom - (h + 1)), B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    if (preview != nullptr)
        view->AddChild(preview, nullptr);
}

ScrollConfig::~ScrollConfig() { }
