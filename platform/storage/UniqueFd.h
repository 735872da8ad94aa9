// A file descriptor that is closed when it goes: the folders and temporaries of OutputFile and
// PathResolver are never leaked on an early return.
#pragma once

#include <unistd.h>
#include <utility>

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd)
        : fFd(fd)
    { }
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept
        : fFd(std::exchange(other.fFd, -1))
    { }
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other)
            Reset(std::exchange(other.fFd, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return fFd; }
    explicit operator bool() const { return fFd >= 0; }
    // Gives the descriptor up without closing it.
    int Release() { return std::exchange(fFd, -1); }
    void Reset(int fd = -1)
    {
        if (fFd >= 0)
            close(fFd);
        fFd = fd;
    }

private:
    int fFd = -1;
};
