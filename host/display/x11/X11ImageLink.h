// A second connection to the server, for a window's images alone. A shared image is the server's
// to read until its completion event comes, about a tenth of a millisecond after the put; on the
// connection the loop watches for input, that event would wake the loop once a frame for nothing.
// Here it waits, unread, until the next frame looks for it, and wakes the loop only while a frame
// is held back for it. WaitFd() is what the loop waits on: the events' connection always, this one
// only then.
#pragma once

#include "display/x11/X11Connection.h"
#include "storage/UniqueFd.h"

#include <memory>

class X11Image;

class X11ImageLink {
public:
    // Null when a second connection or its wait cannot be had: the images then go on the events'
    // connection, completions and all.
    static std::unique_ptr<X11ImageLink> Open(const X11Connection& events);
    X11ImageLink(const X11ImageLink&) = delete;
    X11ImageLink& operator=(const X11ImageLink&) = delete;

    X11Connection& Connection() { return *fConnection; }
    int WaitFd() const { return fWaitSet.Get(); }

    // For a frame that is due: takes what the server said here for `image` (its completion; an
    // error about a window that has gone, which the events' connection reports in its own way),
    // and wakes the loop for this connection while `image` is still being read.
    void Update(X11Image& image);

private:
    X11ImageLink(std::unique_ptr<X11Connection> connection, UniqueFd waitSet);
    void Watch(bool watch);

    std::unique_ptr<X11Connection> fConnection;
    UniqueFd fWaitSet;
    bool fWatching = false;
};
