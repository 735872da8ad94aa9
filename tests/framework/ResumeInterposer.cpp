/*
 * Defines resume_thread in the test program, so that a test can keep a saver thread from running.
 * Once hold_next_saver_thread has armed it, the next resume of a SaverTick thread is recorded and
 * answered with B_OK but not carried out, until release_held_thread does so. Other resumes go on
 * to the platform's function.
 */
#include "ResumeInterposer.h"

#include "kernel/Kernel.h"

#include <atomic>
#include <dlfcn.h>

namespace {

std::atomic<bool> gHoldNext { false };
std::atomic<thread_id> gHeld { -1 };

using resume_function = status_t (*)(thread_id);

resume_function platform_resume_thread()
{
    // The platform's own definition: the next one after this program's in lookup order.
    static resume_function function
        = reinterpret_cast<resume_function>(dlsym(RTLD_NEXT, "_Z13resume_threadi"));
    return function;
}

bool is_saver_thread(thread_id thread)
{
    for (const thread_info& info : list_threads()) {
        if (info.thread == thread)
            return info.name == "SaverTick";
    }
    return false;
}

} // namespace

status_t resume_thread(thread_id thread)
{
    if (gHoldNext && is_saver_thread(thread)) {
        // Disarmed at once, so one arming holds one thread.
        gHoldNext = false;
        gHeld = thread;
        return B_OK;
    }
    return platform_resume_thread()(thread);
}

void hold_next_saver_thread()
{
    gHeld = -1;
    gHoldNext = true;
}

thread_id held_thread()
{
    return gHeld;
}

status_t release_held_thread()
{
    // The exchange empties the slot as it reads it, so a held thread is released only once.
    thread_id thread = gHeld.exchange(-1);
    return platform_resume_thread()(thread);
}
