// How saverhost says everything: "saverhost: <line>" on stderr, escaped (see support/Say.h).
#pragma once

#include "support/Say.h"

inline constexpr Say say { "saverhost" };
