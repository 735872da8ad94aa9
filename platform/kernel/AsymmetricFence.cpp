#include "kernel/AsymmetricFence.h"

#include <atomic>
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

long membarrier(int command)
{
    return syscall(SYS_membarrier, command, 0, 0);
}

bool register_expedited()
{
    const long commands = membarrier(MEMBARRIER_CMD_QUERY);
    if (commands < 0 || !(commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED))
        return false;
    return membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
}

} // namespace

namespace kernel {

bool asymmetric_fence_available()
{
    static const bool available = register_expedited();
    return available;
}

void asymmetric_heavy_fence()
{
    if (!asymmetric_fence_available() || membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0)
        full_fence();
}

} // namespace kernel
