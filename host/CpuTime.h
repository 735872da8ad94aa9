// The CPU time the process has used, for --stats and the --fps read-out.
#pragma once

class CpuTime {
public:
    // User plus system seconds of every thread of the process so far (getrusage).
    static double ProcessSeconds();
};
