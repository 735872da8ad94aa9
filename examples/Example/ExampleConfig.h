// The Example's settings panel: a line saying how many stars there are, above a live preview.
#pragma once

#include <saverhost/Module.h>

class Example;

class ExampleConfig : public BlanketModule::Config {
public:
    // Builds the panel in `view` under its window's lock; with no window, or when the lock
    // fails, the panel stays empty (its preview saver still runs, and only polls).
    ExampleConfig(Example* module, BView* view);
    ~ExampleConfig() override;
};
