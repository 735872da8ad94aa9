/*
 * Makes a uniquely named folder and removes it with its contents, ignoring errors since a
 * destructor must not throw.
 */
#include "TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

TempFolder::TempFolder()
{
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp writes the final name over the X's in this string.
    std::string pattern = std::string(base && base[0] ? base : "/tmp") + "/saverhost-test-XXXXXX";
    if (char* made = mkdtemp(pattern.data()))
        fPath = made;
}

TempFolder::~TempFolder()
{
    if (!fPath.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(fPath, ignored);
    }
}
