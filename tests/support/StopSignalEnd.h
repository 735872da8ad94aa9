// How a saverhost run that a stop signal ended cleanly looks from outside: SIGTERM, SIGINT and
// SIGHUP end the process by that same signal once the settings are written (as daemons and shells
// expect of their programs); the other stop signals end it with status 0.
#pragma once

#include "ChildProcess.h"

#include <csignal>
#include <gtest/gtest.h>

inline bool ends_by_signal(int signal)
{
    return signal == SIGTERM || signal == SIGINT || signal == SIGHUP;
}

inline ::testing::AssertionResult ended_cleanly_on(const ChildResult& r, int signal)
{
    if (r.timedOut)
        return ::testing::AssertionFailure() << "timed out; stderr: " << r.err;
    const bool clean = ends_by_signal(signal) ? r.exitStatus == -1 && r.termSignal == signal
                                              : r.exitStatus == 0 && r.termSignal == 0;
    if (!clean)
        return ::testing::AssertionFailure()
            << "signal " << signal << ": exit " << r.exitStatus << ", ended by signal "
            << r.termSignal << "; stderr: " << r.err;
    return ::testing::AssertionSuccess();
}
