// Files for saverhost's tests: the shared temporary folder and file helpers, the pictures read
// back (Image) and the settings message.
#pragma once

#include "Image.h"
#include "TempFolder.h"
#include "TestFiles.h"
#include "app/BMessage.h"
#include "interface/GraphicsDefs.h"

#include <string>
#include <sys/types.h>
#include <vector>

// The file unflattened with the bounded reader; false when it is not a valid message.
bool read_settings(const std::string& path, BMessage* message);

// Files that are not regular files, made in `folder` as settings paths: a FIFO, a folder and, where
// the process may make device nodes, a copy of /dev/null.
struct SpecialFile {
    const char* what;
    std::string path;
    mode_t type;
};
std::vector<SpecialFile> make_special_files(const TempFolder& folder);
// One of them at `path`: S_IFIFO, S_IFDIR or S_IFCHR (a copy of /dev/null); false when it cannot
// be made (a device node without the privilege).
bool make_special_file(mode_t type, const std::string& path);
