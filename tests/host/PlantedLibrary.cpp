// A library planted in the current folder under the name of one that saverhost needs: loading it
// at all is the fault, so it says so and ends the process.
#include <unistd.h>

__attribute__((constructor)) static void planted()
{
    static const char line[] = "planted library loaded from the current folder\n";
    ssize_t ignored = write(2, line, sizeof(line) - 1);
    (void)ignored;
    _exit(97);
}
