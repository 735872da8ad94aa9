// The options a command line gives, for tests of what is made of them; a line that does not parse
// fails the test.
#pragma once

#include "CommandLine.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

inline HostOptions parsed(const std::vector<std::string>& args)
{
    HostOptions options;
    std::string error;
    EXPECT_TRUE(CommandLine::Parse(args, &options, &error)) << error;
    return options;
}
