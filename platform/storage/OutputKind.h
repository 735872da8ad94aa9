// What kind of file an OutputFile writes: how lines name it, and the modes and habits that go
// with it.
#pragma once

#include <sys/types.h>

struct OutputKind {
    // Names the file's folder in a refusal: "settings folder /x is owned by nobody; ...".
    const char* what = "output";
    // Private (settings): new files 0600 and new folders 0700; a replaced file of the user's keeps
    // its read and write bits. Otherwise (pictures, build output): the usual modes of new files
    // and folders, 0666 and 0755 less the umask, replaced files too.
    bool isPrivate = false;
    // Missing folders on the way are made; otherwise a missing folder is an error.
    bool makesFolders = true;
    // Temporaries that killed runs left beside the file are removed before a write. Off for files
    // written many times a second into one folder (recorded frames), where reading the folder
    // every time would cost more than the rare leftover: their writer sweeps once, with
    // OutputFile::SweepTemporariesOf.
    bool sweepsTemporaries = true;
};
