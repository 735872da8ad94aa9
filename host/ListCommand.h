// `saverhost list`: every add-on in the folders saverhost searches, with its version and
// description read from its resources (never loading it), and which one `save` runs when no
// add-on is named.
#pragma once

#include "AddonLocator.h"

#include <string>
#include <vector>

// The listing of the add-ons in `folders`, `defaultPath` marked as the default.
//
// An add-on is a regular file named NAME.so (not libNAME.so: those are libraries, such as the
// platform's beside saverhost). Every folder is printed in search order: one that is missing,
// empty or cannot be read says so, a refused one gives its refusal and nothing of it is opened.
// An add-on that one of the same name in an earlier folder hides is marked so; a file that
// cannot be loaded (AddonTrust) gives its refusal, and one whose resources cannot be read its
// one-line reason, instead of a version.
std::string list_addons(const std::vector<AddonFolder>& folders, const std::string& defaultPath);

// The paths of the add-ons `list` shows that `save` may load, in its order: refused folders and
// files, and add-ons hidden by an earlier one of the same name, left out.
std::vector<std::string> addon_paths(const std::vector<AddonFolder>& folders);

// Prints the listing of `folders` with the add-on that `save` would run as the default. Returns
// the exit status: 0, also when some files are unreadable or folders refused.
int run_list(const std::vector<AddonFolder>& folders);
