// A view that shows one line of text in its high colour on its view colour.
#pragma once

#include <string>

#include "interface/BView.h"

class BStringView : public BView {
public:
    BStringView(BRect frame, const char* name, const char* text, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
                uint32 flags = B_WILL_DRAW);

    void SetText(const char* text);
    const char* Text() const;
    void Draw(BRect updateRect) override;

private:
    std::string fText;
};
