// `saverhost list`: every add-on in the folders saverhost searches, with its version and
// description read from its resources (never loading it), and which one `save` runs when no
// add-on is named.
#pragma once

#include <string>
#include <vector>

// The listing of the add-ons in `folders`, `defaultPath` marked as the default.
//
// An add-on is a regular file named NAME.so (not libNAME.so: those are libraries, such as the
// platform's beside saverhost). Folders are printed in search order, those that cannot be read
// with the reason; a file whose resources cannot be read gets its one-line reason instead of a
// version.
std::string list_addons(const std::vector<std::string>& folders, const std::string& defaultPath);

// The paths of the add-ons `list` shows, in its order.
std::vector<std::string> addon_paths(const std::vector<std::string>& folders);

// Prints the listing of `folders` with the add-on that `save` would run as the default. Returns
// the exit status: 0, also when some files are unreadable.
int run_list(const std::vector<std::string>& folders);
