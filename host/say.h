// One line on stderr, the way saverhost says everything it has to say: "saverhost: <line>". The
// line goes through printable(), so bytes in it from outside (file names, arguments, environment
// values, what an add-on or a file holds) never reach the terminal raw, and a newline in them
// cannot forge a second line.
#pragma once

#include <string>

void say(const std::string& line);
