// The panel of modules that bring none of their own: the module's class name above a live
// preview of 4:3 proportions along the host view's bottom edge.
#pragma once

#include "BlanketModule.h"

class DefaultConfig : public BlanketModule::Config {
public:
    // Adds a "Module name" label and the placed preview to `view`; takes no window lock itself
    // (adding children locks the window when there is one).
    DefaultConfig(BlanketModule* module, BView* view);
};
