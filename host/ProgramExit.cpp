#include "ProgramExit.h"

#include "support/SaverhostSay.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

int flush_stdout(int status)
{
    const int failed = std::fflush(stdout) == 0 ? 0 : errno;
    if (failed == 0 && !std::ferror(stdout))
        return status;
    say(std::string("cannot write to standard output") + (failed ? ": " : "")
        + (failed ? std::strerror(failed) : ""));
    return status == 0 ? 1 : status;
}

int run_guarded(const std::function<int()>& body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        std::fputs("saverhost: out of memory\n", stderr);
    } catch (const std::exception& e) {
        say(e.what());
    } catch (...) {
        say("unexpected failure");
    }
    return 1;
}
