#include "DaemonProgram.h"

#include "AddonLocator.h"
#include "PrivateFiles.h"
#include "support/SaverhostSay.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

int DaemonProgram::Exec(const std::vector<std::string>& args)
{
    const std::string folder = AddonLocator::ProgramFolder();
    if (folder.empty()) {
        say("cannot find saverhost's own program (/proc/self/exe) to run the daemon");
        return 1;
    }
    const std::string daemon = PrivateFiles::Find(folder, kName);
    const std::string program = folder + "/saverhost";
    std::vector<const char*> argv { daemon.c_str(), kProgramOption, program.c_str() };
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    execv(daemon.c_str(), const_cast<char* const*>(argv.data()));
    say("cannot run the daemon's program " + daemon + ": " + std::strerror(errno));
    return 1;
}
