// saverhost and signals: every signal that would end it and is not a fault ends a run the clean
// way, with the settings written (SIGTERM, SIGINT and SIGHUP then end the process by that signal);
// SIGPIPE does not end it at all.
#include "SaverhostFixture.h"
#include "StopSignalEnd.h"

#include <csignal>
#include <unistd.h>

namespace {

struct StopSignal {
    int signal;
    std::string name;
    std::string command;
};

void PrintTo(const StopSignal& c, std::ostream* out)
{
    *out << c.command << " " << c.name;
}

std::vector<StopSignal> stop_signals()
{
    const std::vector<std::pair<int, std::string>> signals {
        { SIGHUP, "SIGHUP" },
        { SIGINT, "SIGINT" },
        { SIGQUIT, "SIGQUIT" },
        { SIGTERM, "SIGTERM" },
        { SIGUSR1, "SIGUSR1" },
        { SIGUSR2, "SIGUSR2" },
        { SIGALRM, "SIGALRM" },
        { SIGVTALRM, "SIGVTALRM" },
        { SIGPROF, "SIGPROF" },
        { SIGIO, "SIGIO" },
        { SIGPWR, "SIGPWR" },
        { SIGXCPU, "SIGXCPU" },
        { SIGSTKFLT, "SIGSTKFLT" },
        { SIGRTMIN, "SIGRTMIN" },
        { SIGRTMAX, "SIGRTMAX" },
    };
    std::vector<StopSignal> cases;
    for (const char* command : { "save", "config" }) {
        for (const auto& [signal, name] : signals)
            cases.push_back({ signal, name, command });
    }
    return cases;
}

class SaverhostSignals : public Saverhost {
protected:
    // Starts a run of the probe that only a signal ends, and waits until it has painted, so that
    // the signal comes in the middle of the run.
    bool StartProbe(
        ChildProcess& child, const std::string& command, std::vector<std::string> extra = {})
    {
        const std::string ready = fDir / "ready";
        for (const auto& [name, value] : Env({ { "HOST_PROBE_READY", ready } }))
            child.SetEnv(name, value);
        std::vector<std::string> args { command, "--headless", "--settings", Settings() };
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(HOST_PROBE);
        return child.Start(SAVERHOST, args) && wait_for_file(ready);
    }

    ::testing::AssertionResult SettingsWritten()
    {
        BMessage settings;
        if (!read_settings(Settings(), &settings))
            return ::testing::AssertionFailure() << "no settings written";
        if (number(settings, "runs") != 1)
            return ::testing::AssertionFailure() << "runs " << number(settings, "runs");
        return ::testing::AssertionSuccess();
    }
};

class SaverhostStopSignal : public SaverhostSignals,
                            public ::testing::WithParamInterface<StopSignal> { };

} // namespace

TEST_P(SaverhostStopSignal, EndsTheRunCleanlyWithTheSettingsWritten)
{
    ChildProcess child(fDir.Path());
    ASSERT_TRUE(StartProbe(child, GetParam().command));
    child.Signal(GetParam().signal);
    ChildResult r = child.Wait();
    ASSERT_TRUE(ended_cleanly_on(r, GetParam().signal));
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(SettingsWritten());
}

INSTANTIATE_TEST_SUITE_P(Signals, SaverhostStopSignal, ::testing::ValuesIn(stop_signals()),
    [](const ::testing::TestParamInfo<StopSignal>& c) {
        return c.param.command + "_" + c.param.name;
    });

TEST_F(SaverhostSignals, SigpipeDoesNotEndTheRun)
{
    ChildProcess child(fDir.Path());
    ASSERT_TRUE(StartProbe(child, "save", { "--duration", "0.5" }));
    child.Signal(SIGPIPE);
    ChildResult r = child.Wait();
    ASSERT_TRUE(ran_cleanly(r));
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(SettingsWritten());
}

// A reader that went away fails the output it asked for, not the run: the settings are written,
// and the failure is said.
TEST_F(SaverhostSignals, AClosedOutputPipeIsAnErrorAndTheSettingsAreStillWritten)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    ChildProcess child(fDir.Path());
    for (const auto& [name, value] : Env())
        child.SetEnv(name, value);
    child.PassDescriptor(ends[1], 1);
    bool started = child.Start(SAVERHOST,
        { "save", "--headless", "--duration", "0.1", "--settings", Settings(), "--stats",
            HOST_PROBE });
    close(ends[1]);
    ASSERT_TRUE(started) << child.StartError();
    ChildResult r = child.Wait();

    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.termSignal, 0);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, "saverhost: cannot write to standard output: Broken pipe\n");
    EXPECT_TRUE(SettingsWritten());
}
