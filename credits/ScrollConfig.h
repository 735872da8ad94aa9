// The module's settings panel: no controls, the live preview over the whole area except a
// strip one text line high along the bottom, where a ScrollerView runs the credit line.
#pragma once

#include "BlanketModule.h"

class ScrollConfig : public BlanketModule::Config {
public:
    // Builds the panel in `view` under its window's lock; with no lock, no children.
    ScrollConfig(BlanketModule* module, BView* view, const char* text);
    ~ScrollConfig() override;
};
