// Bytes from outside (file names, arguments, environment values, what a file or an add-on holds)
// made safe to print to a terminal: backslashes and every byte outside printable ASCII escaped
// (\\, \xNN), so that no escape sequence from them sets a title, clears the screen or forges a
// line. Every line saverhost and its tools print that carries such bytes goes through this.
#pragma once

#include <string>

std::string printable(const std::string& text);
