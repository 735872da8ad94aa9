#include "SettingsStore.h"

#include "app/BMessage.h"
#include "storage/OutputFile.h"
#include "storage/PathResolver.h"
#include "storage/RegularFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Settings are the user's alone: made 0600 in folders made 0700.
constexpr OutputKind kSettings { "settings", true };

} // namespace

SettingsStore::SettingsStore(std::string path, std::string fdFolder)
    : fPath(std::move(path))
    , fFdFolder(std::move(fdFolder))
{ }

std::string SettingsStore::Folder(std::string* error)
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return std::string(xdg) + "/saverhost";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        if (error)
            *error = "no folder for the settings: set XDG_CONFIG_HOME or HOME, or use --settings";
        return std::string();
    }
    return std::string(home) + "/.config/saverhost";
}

std::string SettingsStore::DefaultPath(const std::string& addonFileName, std::string* error)
{
    const std::string folder = Folder(error);
    return folder.empty() ? folder : folder + "/" + addonFileName + ".settings";
}

void* SettingsStore::Load(size_t* size, std::string* warning) const
{
    *size = 0;
    PathResolver::Options options;
    options.what = kSettings.what;
    options.forWriting = false;
    PathResolver::Result file;
    std::string reason;
    if (PathResolver::Resolve(fPath, options, &file, &reason) != B_OK) {
        *warning = reason;
        return nullptr;
    }
    // A missing file, or a missing folder on the way to it, is no settings yet.
    if (!file.exists)
        return nullptr;
    // The links on the way are followed and checked already: the name in its folder is not one.
    RegularFile settings;
    if (status_t status = settings.Open(file.name.c_str(), &reason, file.folder.Get(), false);
        status != B_OK) {
        *warning = status == B_BAD_TYPE ? fPath + " is not a regular file"
                                        : "cannot read " + fPath + " (" + reason + ")";
        return nullptr;
    }
    if (settings.Size() > kMaxSize) {
        *warning = fPath + " is too large to be settings";
        return nullptr;
    }

    std::string bytes;
    bytes.reserve(size_t(settings.Size()));
    const int failed = settings.ReadAll(kMaxSize, &bytes);
    if (failed != 0) {
        *warning = failed == EFBIG ? fPath + " is too large to be settings"
                                   : "cannot read " + fPath + " (" + std::strerror(failed) + ")";
        return nullptr;
    }

    BMessage message;
    if (bytes.empty() || message.Unflatten(bytes.data(), bytes.size()) != B_OK) {
        *warning = fPath + " does not hold valid settings";
        return nullptr;
    }

    void* copy = std::malloc(bytes.size());
    if (copy == nullptr) {
        *warning = "out of memory reading " + fPath;
        return nullptr;
    }
    std::memcpy(copy, bytes.data(), bytes.size());
    *size = bytes.size();
    return copy;
}

status_t SettingsStore::MakeFolder(std::string* error) const
{
    return OutputFile(fPath, kSettings, fFdFolder).Check(error);
}

status_t SettingsStore::Save(const void* data, size_t size, std::string* error) const
{
    // Whatever the add-on handed back goes to its next module_initialize: garbage would replace
    // good settings with nothing.
    BMessage message;
    // Size 0 is tested first, so the null data SaveSettings may pass with it never reaches
    // Unflatten.
    if (size == 0 || message.Unflatten(static_cast<const char*>(data), size) != B_OK) {
        *error = "the settings the add-on handed back are not a flattened message; " + fPath
            + " is kept as it was";
        return B_BAD_DATA;
    }
    return OutputFile(fPath, kSettings, fFdFolder).Write(data, size, error);
}
