// How saverhost and its parts (its display drivers, its daemon) say everything: "saverhost: <line>"
// on stderr, escaped (see support/Say.h). Here beside Say, so that a driver says its lines without
// reaching up into the host.
#pragma once

#include "support/Say.h"

inline constexpr Say say { "saverhost" };
