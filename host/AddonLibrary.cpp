#include "AddonLibrary.h"

#include "AddonTrust.h"
#include "info/ElfSectionReader.h"
#include "info/FileByteSource.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>

namespace {

// dlerror's text repeats the file name first ("/x/y.so: invalid ELF header"); the caller names
// the file already.
std::string strip_path(const char* message, const std::string& path)
{
    std::string text = message ? message : "unknown dlopen error";
    std::string prefix = path + ": ";
    if (text.compare(0, prefix.size(), prefix) == 0)
        text.erase(0, prefix.size());
    return text;
}

} // namespace

AddonLibrary::~AddonLibrary()
{
    Unload();
}

status_t AddonLibrary::Load(const std::string& path, std::string* error)
{
    Unload();

    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        *error = std::strerror(errno);
        return B_NAME_NOT_FOUND;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = S_ISDIR(st.st_mode) ? "is a folder, not an add-on" : "is not a regular file";
        return B_BAD_VALUE;
    }

    // Its code will run as this user: nothing that another user could have planted or changed.
    // From here on the file is reached by the path walked, links already followed.
    std::string walked;
    if (status_t status = AddonTrust::CheckFile(path, &walked, error); status != B_OK)
        return status;

    // The loader trusts the file's own headers: a file cut short would crash it (SIGBUS), one of
    // another machine would be reported as missing.
    FileByteSource source;
    if (source.Open(walked.c_str(), error) != B_OK)
        return B_ERROR;
    if (status_t status = ElfSectionReader(source).CheckLoadable(error); status != B_OK) {
        *error
            = (status == B_BAD_TYPE ? "cannot be loaded: " : "is not a loadable add-on: ") + *error;
        return status;
    }

    // dlopen treats a name without a slash as a library to search for; make it a path.
    std::string openPath = walked.find('/') == std::string::npos ? "./" + walked : walked;
    dlerror();
    void* handle = dlopen(openPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        *error = "cannot be loaded: " + strip_path(dlerror(), openPath);
        return B_ERROR;
    }

    AddonExports exports;
    const char* missing = exports.Bind([handle](const char* name) { return dlsym(handle, name); });
    if (missing != nullptr) {
        *error = std::string("is not a screen-saver add-on: it lacks the export ") + missing;
        dlclose(handle);
        return B_NAME_NOT_FOUND;
    }

    fHandle = handle;
    fExports = exports;
    fPath = path;
    return B_OK;
}

void AddonLibrary::Unload()
{
    if (fHandle != nullptr)
        dlclose(fHandle);
    Abandon();
}

void AddonLibrary::Abandon()
{
    fHandle = nullptr;
    fExports = AddonExports();
    fPath.clear();
}
