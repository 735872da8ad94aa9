// The file in which saverhost keeps an add-on's settings between runs: a flattened message.
//
// Reading checks the bytes with the bounded unflatten before any of them reach the add-on, whose
// own unflatten trusts the length recorded in the buffer; writing checks the add-on's bytes the
// same way. Writing is atomic: a temporary file in the same folder is written, flushed to disk and
// renamed over the old one, so a crash or a kill leaves either the old file or the new one, never
// a torn one. A temporary that a kill left behind is named after its process, and the next save
// removes it once that process is gone.
//
// The file is read and written under OutputFile's rule: only a regular file is replaced, symbolic
// links are followed only when they are the user's or root's, and nothing is written into a
// folder of another user's. Folders made for the settings are private to the user (0700), as are
// new settings files (0600).
#pragma once

#include "support/Errors.h"
#include "support/Types.h"

#include <string>

class SettingsStore {
public:
    // Larger files are not settings of any add-on of ours; reading them whole would be a waste.
    static constexpr size_t kMaxSize = 16 * 1024 * 1024;

    // `fdFolder` is where an open descriptor has a name (/proc/self/fd), through which an unnamed
    // temporary is linked into the folder; tests name a missing folder to take the fallbacks, or
    // none to go straight to a named temporary.
    explicit SettingsStore(std::string path, std::string fdFolder = "/proc/self/fd");

    // $XDG_CONFIG_HOME/saverhost/<addonFileName>.settings, with ~/.config when XDG_CONFIG_HOME is
    // unset, empty or not absolute. Empty, with `error` set, when neither it nor HOME is usable.
    static std::string DefaultPath(const std::string& addonFileName, std::string* error);
    // The folder of saverhost's settings: $XDG_CONFIG_HOME/saverhost, or ~/.config/saverhost.
    static std::string Folder(std::string* error);

    const std::string& Path() const { return fPath; }

    // A malloc'd copy of valid settings, for module_initialize, which frees it; *size receives its
    // length. Null when there is no file (nothing said) or when it cannot be read, is not a
    // regular file or is not a valid flattened message (`warning` says why it was ignored).
    void* Load(size_t* size, std::string* warning) const;

    // Creates the folder of the file when missing and checks that the file could be replaced (a
    // writable folder of the user's or root's; no file, or a regular one; no refused link), so
    // that a run can find out at its start that its settings could not be written at its end.
    status_t MakeFolder(std::string* error) const;

    // Replaces the file with `size` bytes at `data`, creating the folder when missing; B_BAD_DATA
    // when the bytes are not a flattened message. On failure the old file is untouched, no
    // temporary file is left, and `error` has a one-line reason.
    status_t Save(const void* data, size_t size, std::string* error) const;

private:
    std::string fPath;
    std::string fFdFolder;
};
