// The file in which saverhost keeps an add-on's settings between runs: a flattened message.
//
// Reading checks the bytes with the bounded unflatten before any of them reach the add-on, whose
// own unflatten trusts the length recorded in the buffer. Writing is atomic: a temporary file in
// the same folder is written, flushed to disk and renamed over the old one, so a crash or a kill
// leaves either the old file or the new one, never a torn one.
#pragma once

#include "support/Errors.h"
#include "support/Types.h"

#include <string>

class SettingsStore {
public:
    // Larger files are not settings of any add-on of ours; reading them whole would be a waste.
    static constexpr size_t kMaxSize = 16 * 1024 * 1024;

    explicit SettingsStore(std::string path);

    // $XDG_CONFIG_HOME/saverhost/<addonFileName>.settings, with ~/.config when XDG_CONFIG_HOME is
    // unset, empty or not absolute. Empty, with `error` set, when neither it nor HOME is usable.
    static std::string DefaultPath(const std::string& addonFileName, std::string* error);

    const std::string& Path() const { return fPath; }

    // A malloc'd copy of valid settings, for module_initialize, which frees it; *size receives its
    // length. Null when there is no file (nothing said) or when it cannot be read or is not a
    // valid flattened message (`warning` says why it was ignored).
    void* Load(size_t* size, std::string* warning) const;

    // Creates the folder of the file when missing, so that a run can find out at its start that
    // its settings could not be written at its end.
    status_t MakeFolder(std::string* error) const;

    // Replaces the file with `size` bytes at `data`, creating the folder when missing. On failure
    // the old file is untouched, no temporary file is left, and `error` has a one-line reason.
    status_t Save(const void* data, size_t size, std::string* error) const;

private:
    std::string fPath;
};
