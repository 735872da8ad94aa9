/*
 * Calls PlacePreview on a panel built without a preview, recording 1 if it returned null, else 0.
 */
#include "Probe.h"

Probe::PlainPanel::PlainPanel(BlanketModule* module, BView* view)
    : BlanketModule::Config(module, view, false)
{
    probe().placeWithoutPreviewNull = PlacePreview(BRect(5, 5, 50, 50), 0x1212, 0) == nullptr;
}
