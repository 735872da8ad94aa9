#include "StopWatchdog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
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
    , fThread([this] { Watch(); })
{ }

StopWatchdog::~StopWatchdog()
{
    {
        std::lock_guard<std::mutex> lock(fLock);
        fQuit = true;
    }
    fChanged.notify_all();
    fThread.join();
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
    {
        std::lock_guard<std::mutex> lock(fLock);
        fWhat = what;
        fCall++;
    }
    fChanged.notify_all();
    return Guard(*this);
}

void StopWatchdog::Disarm()
{
    {
        std::lock_guard<std::mutex> lock(fLock);
        fWhat = nullptr;
    }
    fChanged.notify_all();
}

void StopWatchdog::Renew()
{
    std::lock_guard<std::mutex> lock(fLock);
    fCall++;
}

void StopWatchdog::Watch()
{
    std::unique_lock<std::mutex> lock(fLock);
    for (;;) {
        if (fQuit)
            return;
        if (fWhat == nullptr) {
            fChanged.wait(lock);
            continue;
        }
        if (Overran(lock)) {
            say_raw(std::string("saverhost: ") + fWhat + " did not return within "
                + DescribeTimeout(fTimeoutMs) + "; giving up\n");
            _exit(kExitStatus);
        }
    }
}

bool StopWatchdog::Overran(std::unique_lock<std::mutex>& lock)
{
    const uint64 call = fCall;
    const Clock::duration limit = std::chrono::milliseconds(fTimeoutMs);
    Clock::duration counted {};
    while (!fQuit && fWhat != nullptr && fCall == call) {
        if (counted >= limit)
            return true;
        const Clock::duration slice = std::min<Clock::duration>(kSlice, limit - counted);
        const Clock::time_point begun = Clock::now();
        // Woken early by a disarm or a new arming; the loop looks again.
        fChanged.wait_until(lock, begun + slice);
        // The steady clock goes on while the process is stopped: what a slice took beyond its
        // length was spent stopped (or not running at all), and does not count.
        counted += std::min<Clock::duration>(Clock::now() - begun, slice);
    }
    return false;
}
