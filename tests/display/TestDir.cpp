/*
 * Makes a uniquely named folder under TMPDIR, or under /tmp when that is unset or empty; if
 * mkdtemp fails, fPath stays empty and nothing is removed.
 */
#include "TestDir.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

TestDir::TestDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && base[0] ? base : "/tmp") + "/display-test-XXXXXX";
    if (char* made = mkdtemp(pattern.data()))
        fPath = made;
}

TestDir::~TestDir()
{
    if (!fPath.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(fPath, ignored);
    }
}
