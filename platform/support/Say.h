// One line on stderr, the way saverhost and its tools say everything: "<program>: <line>". The
// line goes through printable(), so bytes in it from outside (file names, arguments, environment
// values, what an add-on or a file holds) never reach the terminal raw, and a newline in them
// cannot forge a second line. A program names itself once (`constexpr Say say { "saverhost" };`)
// and says its lines through that.
#pragma once

#include "support/Printable.h"

#include <cstdio>
#include <string>

class Say {
public:
    explicit constexpr Say(const char* program)
        : fProgram(program)
    { }

    // The line as it is said, with its newline.
    std::string Line(const std::string& line) const
    {
        return std::string(fProgram) + ": " + printable(line) + "\n";
    }

    // In one write, so that lines of processes sharing stderr do not interleave.
    void operator()(const std::string& line) const { std::fputs(Line(line).c_str(), stderr); }

private:
    const char* fProgram;
};
