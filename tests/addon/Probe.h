// The instrumented test module: framework defaults with every hook counted (see ProbeState.h).
// Its classes nest in Probe, so its panel's label shows a qualified name ("Probe::Module").
#pragma once

#include "BlanketModule.h"
#include "ProbeState.h"
#include "interface/BView.h"

ProbeState& probe();

class Probe {
public:
    class Module;
    class Saver;
    class UnplacedPanel;
    class PlainPanel;
    class Sentinel;
};

class Probe::Module : public BlanketModule {
public:
    explicit Module(BMessage* archive);
    ~Module() override;
    status_t Archive(BMessage* archive, bool deep = true) const override;
    BlanketModule::Saver* StartSaving(BView* view, bool preview) override;
    BlanketModule::Config* StartConfig(BView* view) override;
};

class Probe::Saver : public BlanketModule::Saver {
public:
    Saver(BlanketModule* module, BView* view, bigtime_t tickInterval);
    ~Saver() override;
    void Begin() override;
    void Tick() override;

private:
    bool HoldsSemaphore() const;
};

class Probe::UnplacedPanel : public BlanketModule::Config {
public:
    UnplacedPanel(BlanketModule* module, BView* view);
};

class Probe::PlainPanel : public BlanketModule::Config {
public:
    PlainPanel(BlanketModule* module, BView* view);
};

// Lives inside an unplaced preview: its destruction shows the preview view was released.
class Probe::Sentinel : public BView {
public:
    Sentinel();
    ~Sentinel() override;
};
