#include "Probe.h"

#include <new>

Probe::UnplacedPanel::UnplacedPanel(BlanketModule* module, BView* view)
    : BlanketModule::Config(module, view, true)
{
    // As a panel whose window lock failed: the preview is made and its saver runs, but it is
    // never placed nor added to the host's view.
    if (previewView != nullptr)
        previewView->AddChild(new Sentinel(), nullptr);
}
