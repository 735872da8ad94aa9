/*
 * Keeps its own copy of the text and draws it from a baseline worked out afresh from the view's
 * current font and bounds.
 */
#include "interface/BStringView.h"

BStringView::BStringView(
    BRect frame, const char* name, const char* text, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags)
    , fText(text ? text : "")
{ }

void BStringView::SetText(const char* text)
{
    // Stored before the redraw is requested, so that redraw finds the new text.
    fText = text ? text : "";
    Invalidate();
}

const char* BStringView::Text() const
{
    return fText.c_str();
}

BPoint BStringView::TextOrigin() const
{
    BFont font;
    GetFont(&font);
    font_height height;
    font.GetHeight(&height);
    const BRect bounds = Bounds();
    // With top 0, Height() 19, ascent 11 and descent 3: 2.5 + 11 - 0.5 = 13.
    return BPoint(bounds.left,
        bounds.top + (bounds.Height() - (height.ascent + height.descent)) / 2 + height.ascent
            - 0.5f);
}

void BStringView::Draw(BRect)
{
    DrawString(fText.c_str(), TextOrigin());
}
