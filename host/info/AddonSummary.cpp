/*
 * Builds a summary from the first resource whose type and name both match the version record; a
 * file whose resources include none gives an empty summary and B_OK.
 */
#include "info/AddonSummary.h"

#include "format/AppVersionRecord.h"
#include "info/ResourceFile.h"
#include "support/TypeCodes.h"

#include <vector>

namespace {

constexpr const char* kAppVersionName = "BEOS:APP_VERSION";

} // namespace

status_t AddonSummary::Read(const std::string& path, AddonSummary* summary, std::string* error)
{
    std::vector<ResourceEntry> entries;
    // If this fails, the caller's summary is left untouched; a record that fails to decode later
    // leaves it empty instead.
    status_t status = ResourceFile::ReadFile(path.c_str(), &entries, error);
    if (status != B_OK)
        return status;

    *summary = AddonSummary();
    for (const ResourceEntry& entry : entries) {
        if (entry.type != B_APP_VERSION_TYPE || entry.name != kAppVersionName)
            continue;
        version_info app, system;
        status
            = AppVersionRecord::Decode(entry.data.data(), entry.data.size(), &app, &system, error);
        if (status != B_OK)
            return status;
        // Major 1, middle 0 and minor 1 give "1.0.1".
        summary->version = std::to_string(app.major) + "." + std::to_string(app.middle) + "."
            + std::to_string(app.minor);
        summary->description = app.long_info.empty() ? app.short_info : app.long_info;
        break;
    }
    return B_OK;
}
