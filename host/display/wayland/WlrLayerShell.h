// The layer shell's generated client header, usable from C++: one of its requests has a
// parameter named `namespace`. What the header includes comes first, unrenamed.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <wayland-client.h>

#define namespace layer_namespace
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
