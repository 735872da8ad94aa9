#include "PrivateFiles.h"

#include <unistd.h>

std::string PrivateFiles::Find(const std::string& programFolder, const std::string& name)
{
    const std::string installed
        = programFolder + "/" + SAVERHOST_PRIVATE_DIR_FROM_PROGRAM + "/" + name;
    if (access(installed.c_str(), F_OK) == 0)
        return installed;
    return programFolder + "/" + name;
}
