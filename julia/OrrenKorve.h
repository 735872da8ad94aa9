// The OrrenKorve module: Julia-set savers for the screen and for the preview, and a settings
// panel of a preview above a scrolling credit line. It keeps no settings of its own.
#pragma once

#include "BlanketModule.h"

class OrrenKorve : public BlanketModule {
public:
    explicit OrrenKorve(BMessage* archive);
    ~OrrenKorve() override;

    // Only what the base archiving records.
    status_t Archive(BMessage* archive, bool deep = true) const override;
    // A KorveSaver on `view`, for the screen and the preview alike.
    Saver* StartSaving(BView* view, bool preview) override;
    // A ScrollConfig with the credit line.
    Config* StartConfig(BView* view) override;
};
