// saverhost-daemon: `saverhost daemon` and the requests to a running daemon, which saverhost
// hands over with its own program's path first: `saverhost-daemon --saverhost PROGRAM ARGS...`.
#include "CommandLine.h"
#include "ControlClient.h"
#include "DaemonCommand.h"
#include "DaemonProgram.h"
#include "ProgramExit.h"
#include "SignalWatcher.h"
#include "support/SaverhostSay.h"

#include <string>
#include <vector>

namespace {

int run(int argc, char** argv)
{
    // Before any thread exists, as in saverhost: the daemon's own signalfd takes them from here.
    SignalWatcher signals;

    if (argc < 3 || std::string(argv[1]) != DaemonProgram::kProgramOption || argv[2][0] != '/') {
        say(std::string(DaemonProgram::kName) + " is started by `saverhost daemon`, not by hand");
        return 2;
    }
    const std::string program = argv[2];
    std::vector<std::string> args(argv + 3, argv + argc);
    HostOptions options;
    std::string error;
    if (!CommandLine::Parse(args, &options, &error)) {
        say(error);
        return 2;
    }
    switch (options.command) {
    case HostCommand::daemon:
        return run_daemon(options.check, program);
    case HostCommand::activate:
    case HostCommand::deactivate:
    case HostCommand::lock:
    case HostCommand::status:
        return ControlClient::Run(args[0]);
    default:
        say(std::string(DaemonProgram::kName) + " runs only the daemon and its requests");
        return 2;
    }
}

} // namespace

int main(int argc, char** argv)
{
    return run_guarded([&] { return flush_stdout(run(argc, argv)); });
}
