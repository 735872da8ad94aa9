#include "display/x11/X11ImageLink.h"

#include "display/x11/X11Image.h"

#include <cstdlib>
#include <string>
#include <sys/epoll.h>

std::unique_ptr<X11ImageLink> X11ImageLink::Open(const X11Connection& events)
{
    std::string error;
    std::unique_ptr<X11Connection> connection = X11Connection::Connect(&error);
    UniqueFd waitSet(epoll_create1(EPOLL_CLOEXEC));
    if (!connection || !waitSet)
        return nullptr;
    epoll_event input {};
    input.events = EPOLLIN;
    input.data.fd = events.Fd();
    if (epoll_ctl(waitSet.Get(), EPOLL_CTL_ADD, events.Fd(), &input) != 0)
        return nullptr;
    return std::unique_ptr<X11ImageLink>(
        new X11ImageLink(std::move(connection), std::move(waitSet)));
}

X11ImageLink::X11ImageLink(std::unique_ptr<X11Connection> connection, UniqueFd waitSet)
    : fConnection(std::move(connection))
    , fWaitSet(std::move(waitSet))
{ }

void X11ImageLink::Update(X11Image& image)
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(fConnection->Get())) {
        image.TakeCompletion(*event);
        std::free(event);
    }
    Watch(image.Busy() && !fConnection->Lost());
}

void X11ImageLink::Watch(bool watch)
{
    if (watch == fWatching)
        return;
    epoll_event readable {};
    readable.events = EPOLLIN;
    readable.data.fd = fConnection->Fd();
    if (epoll_ctl(
            fWaitSet.Get(), watch ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, fConnection->Fd(), &readable)
        == 0)
        fWatching = watch;
}
