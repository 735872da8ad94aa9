// The daemon's settings file, $XDG_CONFIG_HOME/saverhost/saverhost.conf: `key = value` lines,
// blank lines and lines starting with '#'. Durations are a number with s, m or h ("90s", "5m",
// "1h30m"), a bare number counting minutes; 0 turns a step off. A bad line is one line of error,
// "FILE:LINE: why", and the whole file is refused.
#pragma once

#include <chrono>
#include <string>
#include <vector>

struct DaemonSettings {
    // Idle time before the saver starts.
    std::chrono::seconds timeout { 600 };
    // The add-on to run: empty for the default one, "random" for a new pick each time.
    std::string addon;
    // Time between picks of another add-on while the saver runs; 0: never.
    std::chrono::seconds cycle { 0 };
    // Time of saver before the lock; 0: no lock.
    std::chrono::seconds lock { 0 };
    // The locker and its arguments, split into words as a shell would (quotes and backslashes),
    // but run without one.
    std::vector<std::string> lockCommand;
    // Idle time before the screens go off; 0: never.
    std::chrono::seconds off { 0 };
    // How long the locker may take to say the screen is locked.
    std::chrono::seconds lockWait { 10 };
    // How long a picture takes to sweep across, passed to the saver as --pace; negative: its own.
    double pace = -1;

    // Parses the text of a file called `name` over the defaults. False, with `error` one line,
    // when any line is bad; `settings` is then untouched.
    static bool Parse(const std::string& text, const std::string& name, DaemonSettings* settings,
        std::string* error);
    // Reads and parses `path`; a missing file gives the defaults.
    static bool Load(const std::string& path, DaemonSettings* settings, std::string* error);
    // $XDG_CONFIG_HOME/saverhost/saverhost.conf; empty with `error` set when there is no folder.
    static std::string DefaultPath(std::string* error);

    // "90s" -> 90 s; false when it is not a duration.
    static bool ParseDuration(const std::string& text, std::chrono::seconds* duration);
    // 90 s -> "1m30s", 0 -> "0".
    static std::string FormatDuration(std::chrono::seconds duration);
    // Shell-like words: "swaylock -f -c '00 00'" -> swaylock, -f, -c, "00 00". False on an
    // unclosed quote or a backslash at the end.
    static bool SplitWords(const std::string& text, std::vector<std::string>* words);

    // Every key a file may set, in the order --check prints them.
    static std::vector<std::string> Keys();

    // The settings in effect, as a file of them would say them (what `daemon --check` prints).
    std::string Describe() const;
};
