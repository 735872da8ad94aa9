// `saverhost daemon [--check]`: reads the settings file and runs the Daemon, or with --check
// prints the settings in effect. Returns the exit status: 2 when the settings file has a bad
// line, 1 when the daemon cannot run (no display, no idle time, one running already).
#pragma once

int run_daemon(bool check);
