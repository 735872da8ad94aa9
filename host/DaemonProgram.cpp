#include "DaemonProgram.h"

#include "AddonLocator.h"
#include "support/SaverhostSay.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

std::string DaemonProgram::Find(const std::string& programFolder)
{
    const std::string installed = programFolder + "/" + SAVERHOST_DAEMON_FROM_PROGRAM;
    if (access(installed.c_str(), X_OK) == 0)
        return installed;
    return programFolder + "/" + kName;
}

int DaemonProgram::Exec(const std::vector<std::string>& args)
{
    const std::string folder = AddonLocator::ProgramFolder();
    if (folder.empty()) {
        say("cannot find saverhost's own program (/proc/self/exe) to run the daemon");
        return 1;
    }
    const std::string daemon = Find(folder);
    const std::string program = folder + "/saverhost";
    std::vector<const char*> argv { daemon.c_str(), kProgramOption, program.c_str() };
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    execv(daemon.c_str(), const_cast<char* const*>(argv.data()));
    say("cannot run the daemon's program " + daemon + ": " + std::strerror(errno));
    return 1;
}
