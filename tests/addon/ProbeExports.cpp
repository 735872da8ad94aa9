// The probe's own exports, beside the framework's six.
#include "Probe.h"

#include <new>

namespace {
ProbeState gProbeState;
}

ProbeState& probe()
{
    return gProbeState;
}

extern "C" __attribute__((visibility("default"))) ProbeState* probe_state()
{
    return &gProbeState;
}

extern "C" __attribute__((visibility("default"))) void probe_reset()
{
    gProbeState.~ProbeState();
    new (&gProbeState) ProbeState();
}
