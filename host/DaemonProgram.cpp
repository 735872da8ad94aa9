#include "DaemonProgram.h"

#include "PrivateFiles.h"
#include "SaverSpawner.h"
#include "support/SaverhostSay.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>

int DaemonProgram::Exec(const std::vector<std::string>& args)
{
    std::string error;
    // The daemon starts its savers with this very program, whatever it is called.
    const std::string program = SaverSpawner::OwnProgram(&error);
    if (program.empty()) {
        say(error + " (to run the daemon)");
        return 1;
    }
    const std::string daemon
        = PrivateFiles::Find(std::filesystem::path(program).parent_path().string(), kName);
    std::vector<const char*> argv { daemon.c_str(), kProgramOption, program.c_str() };
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    execv(daemon.c_str(), const_cast<char* const*>(argv.data()));
    say("cannot run the daemon's program " + daemon + ": " + std::strerror(errno));
    return 1;
}
