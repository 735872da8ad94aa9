// What `saverhost --help` says beyond its commands and options: the exit statuses and the
// environment variables, a row each. The manual page and docs/options.md say the same: a test holds
// them to these rows, and these rows to every variable the sources read.
#pragma once

#include <span>

class UsageTables {
public:
    struct Row {
        // "3", "DISPLAY".
        const char* name;
        // One sentence, as --help prints it (wrapped there). For an exit status, each of its
        // clauses ("; " between them) is also in the manual page's text and docs/options.md.
        const char* meaning;
    };

    static std::span<const Row> ExitStatuses();
    static std::span<const Row> Environment();
};
