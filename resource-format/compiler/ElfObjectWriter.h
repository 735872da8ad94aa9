// An ELF relocatable object holding one resource container as the section ".saver_resources", for
// builds without CMake: linked into an add-on beside its other objects, it puts the resources where
// saverhost reads them. The section is not allocated (never mapped when the add-on loads) and is
// marked to be kept (SHF_GNU_RETAIN), as saverhost_add_resources() makes it; the object also says
// that it needs no executable stack.
//
// The object is for the machine this program runs on: class, byte order, architecture and its
// flags are those of the running program's own ELF header, so that the linker of this machine
// takes it as it takes the objects its compiler makes.
#pragma once

#include "support/Errors.h"
#include "support/Types.h"

#include <string>
#include <vector>

class ElfObjectWriter {
public:
    // `object` receives the whole file; `error` a one-line reason on failure.
    static status_t Write(
        const std::vector<uint8>& container, std::vector<uint8>* object, std::string* error);
};
