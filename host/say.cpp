/*
 * Escapes the complete message here, so callers can pass raw paths and reasons.
 */
#include "say.h"

#include "support/Printable.h"

#include <cstdio>

void say(const std::string& line)
{
    std::fprintf(stderr, "saverhost: %s\n", printable(line).c_str());
}
