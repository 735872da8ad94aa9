#include "StopWatchdog.h"

#include "PollUntil.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <system_error>
#include <unistd.h>

namespace {

constexpr int32 kMaxTimeoutMs = 3600 * 1000;

// Straight to the descriptor: the stuck thread may hold stderr's lock.
void say_raw(const std::string& line)
{
    const char* data = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t written = write(STDERR_FILENO, data, left);
        if (written <= 0)
            return;
        data += written;
        left -= size_t(written);
    }
}

} // namespace

StopWatchdog::StopWatchdog(int32 timeoutMs)
    : fTimeoutMs(timeoutMs > 0 ? timeoutMs : kDefaultTimeoutMs)
{
    sigset_t continued;
    sigemptyset(&continued);
    sigaddset(&continued, SIGCONT);
    sigset_t old;
    if (pthread_sigmask(SIG_BLOCK, &continued, &old) == 0) {
        fUnblockAtEnd = sigismember(&old, SIGCONT) == 0;
        fContinuedFd = signalfd(-1, &continued, SFD_NONBLOCK | SFD_CLOEXEC);
        if (fContinuedFd < 0 && fUnblockAtEnd) {
            pthread_sigmask(SIG_UNBLOCK, &continued, nullptr);
            fUnblockAtEnd = false;
        }
    }
    fWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    try {
        fThread = std::thread([this] { Watch(); });
    } catch (const std::system_error& e) {
        // No destructor runs for what the constructor set up.
        Release();
        // A stack that cannot be mapped fails as EAGAIN: memory ran out, as for any allocation.
        if (e.code() == std::errc::resource_unavailable_try_again
            || e.code() == std::errc::not_enough_memory)
            throw std::bad_alloc();
        throw;
    }
    // For top -H and debuggers; the platform's list_threads() never shows it.
    pthread_setname_np(fThread.native_handle(), "StopWatchdog");
}

StopWatchdog::~StopWatchdog()
{
    {
        std::lock_guard<std::mutex> lock(fLock);
        fQuit = true;
        Wake();
    }
    fThread.join();
    Release();
}

void StopWatchdog::Release()
{
    if (fWakeFd >= 0)
        close(fWakeFd);
    if (fContinuedFd >= 0)
        close(fContinuedFd);
    if (fUnblockAtEnd) {
        // A SIGCONT still pending is ignored now, as it would have been.
        sigset_t continued;
        sigemptyset(&continued);
        sigaddset(&continued, SIGCONT);
        pthread_sigmask(SIG_UNBLOCK, &continued, nullptr);
    }
}

int32 StopWatchdog::TimeoutFromEnvironment(std::string* warning)
{
    const char* text = std::getenv(kTimeoutVariable);
    if (text == nullptr || text[0] == '\0')
        return kDefaultTimeoutMs;
    bool digits = std::strlen(text) <= 7;
    for (const char* c = text; digits && *c != '\0'; c++)
        digits = *c >= '0' && *c <= '9';
    long value = digits ? std::strtol(text, nullptr, 10) : 0;
    if (value < 1 || value > kMaxTimeoutMs) {
        if (warning != nullptr) {
            *warning = std::string(kTimeoutVariable) + "='" + text
                + "' is not a number of milliseconds from 1 to " + std::to_string(kMaxTimeoutMs)
                + "; using " + DescribeTimeout(kDefaultTimeoutMs);
        }
        return kDefaultTimeoutMs;
    }
    return int32(value);
}

std::string StopWatchdog::DescribeTimeout(int32 timeoutMs)
{
    if (timeoutMs % 1000 == 0)
        return std::to_string(timeoutMs / 1000) + " s";
    return std::to_string(timeoutMs) + " ms";
}

StopWatchdog::Guard StopWatchdog::Arm(const char* what)
{
    // Wakes nobody: the watchdog, looking at least once a deadline, counts from here.
    std::lock_guard<std::mutex> lock(fLock);
    fWhat = what;
    fCall++;
    fArmedAt = Clock::now();
    return Guard(*this);
}

void StopWatchdog::Disarm()
{
    // The watchdog finds it so when it next looks.
    std::lock_guard<std::mutex> lock(fLock);
    fWhat = nullptr;
}

void StopWatchdog::Renew()
{
    std::lock_guard<std::mutex> lock(fLock);
    fCall++;
    fArmedAt = Clock::now();
}

void StopWatchdog::Watch()
{
    const Clock::duration limit = std::chrono::milliseconds(fTimeoutMs);
    const Clock::duration longestLook
        = fContinuedFd >= 0 && fWakeFd >= 0 ? Clock::duration(kLongestLook) : kSlice;
    std::unique_lock<std::mutex> lock(fLock);
    uint64 call = 0;
    Clock::duration counted {};
    // What is counted next: from `since` to now, but not past the planned end of the last sleep.
    Clock::time_point since;
    Clock::time_point sleptUntil = Clock::time_point::max();
    while (!fQuit) {
        if (fWhat == nullptr) {
            // Nothing to watch: a look within a deadline finds whatever is armed meanwhile in
            // time, so that arming wakes nobody (the run loop arms for every frame).
            sleptUntil = Clock::now() + std::min(limit, longestLook);
            Sleep(lock, sleptUntil);
            continue;
        }
        if (fCall != call) {
            call = fCall;
            counted = {};
            since = fArmedAt;
        }
        const Clock::time_point now = Clock::now();
        // The steady clock goes on while the process is stopped: what lies past the planned end
        // of a sleep, or around a stop that SIGCONT ended, was not (all) spent running.
        Clock::duration span = std::min(now, sleptUntil) - since;
        if (TakeContinued())
            span = std::min<Clock::duration>(span, kSlice);
        counted += std::max(span, Clock::duration::zero());
        since = now;
        if (counted >= limit) {
            say_raw(std::string("saverhost: ") + fWhat + " did not return within "
                + DescribeTimeout(fTimeoutMs) + "; giving up\n");
            _exit(kExitStatus);
        }
        sleptUntil = now + std::min(limit - counted, longestLook);
        Sleep(lock, sleptUntil);
    }
}

void StopWatchdog::Sleep(std::unique_lock<std::mutex>& lock, Clock::time_point until)
{
    // Without a way to be woken, it looks every slice.
    if (fWakeFd < 0)
        until = std::min(until, Clock::now() + kSlice);
    lock.unlock();
    pollfd fds[2] = { { fWakeFd, POLLIN, 0 }, { fContinuedFd, POLLIN, 0 } };
    poll_until(fds, 2, until);
    // Emptied, so that the next sleep sleeps.
    uint64_t count;
    while (fWakeFd >= 0 && read(fWakeFd, &count, sizeof(count)) > 0) { }
    ReadContinued();
    lock.lock();
}

void StopWatchdog::Wake()
{
    const uint64_t one = 1;
    if (fWakeFd >= 0 && write(fWakeFd, &one, sizeof(one)) < 0) {
        // Only a full counter fails, and then the watchdog is being woken already.
    }
}

void StopWatchdog::ReadContinued()
{
    if (fContinuedFd < 0)
        return;
    signalfd_siginfo info;
    while (read(fContinuedFd, &info, sizeof(info)) == ssize_t(sizeof(info)))
        fContinued = true;
}

bool StopWatchdog::TakeContinued()
{
    ReadContinued();
    const bool continued = fContinued || fContinuedFd < 0;
    fContinued = false;
    return continued;
}
