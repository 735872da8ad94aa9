// `saverhost daemon [--check]`: reads the settings file and runs the Daemon, or with --check
// prints the settings in effect. `program` is the saverhost program that started it, which runs
// the savers and whose add-on folders `addon = random` picks from. Returns the exit status: 2 when
// the settings file has a bad line, 1 when the daemon cannot run (no display, no idle time, one
// running already).
#pragma once

#include <string>

int run_daemon(bool check, const std::string& program);
