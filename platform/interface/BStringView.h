// A view that shows one line of text in its high colour on its view colour.
//
// The text starts at the left edge of the bounds and is centred vertically: the block from
// ascent above the baseline to descent below it sits in the middle of the view's rows. As
// DrawString's baseline runs along the bottom of the row its y falls in, that y is
// Bounds().top + (Bounds().Height() - (ascent + descent)) / 2 + ascent - 0.5.
#pragma once

#include "interface/BView.h"

#include <string>

class BStringView : public BView {
public:
    BStringView(BRect frame, const char* name, const char* text,
        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW);

    // Redraws through the window's thread when the view is in a window.
    void SetText(const char* text);
    const char* Text() const;
    void Draw(BRect updateRect) override;

    // Where Draw() puts the text's baseline start, in the view's coordinates.
    BPoint TextOrigin() const;

private:
    std::string fText;
};
