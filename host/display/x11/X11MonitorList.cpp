/*
 * Asks the X server for its monitors over a short-lived connection of its own, through Xlib and
 * RandR functions looked up at run time. The lookups come before the connection is opened, so a
 * missing function returns with nothing to close. Once it is open, each path runs down to the
 * close, and an empty list is what reports failure.
 */
#include "display/x11/X11MonitorList.h"

#include "display/DisplayEnvironment.h"
#include "display/x11/X11Library.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace {

using OpenDisplay = Display*(const char*);
using CloseDisplay = int(Display*);
using DefaultRoot = Window(Display*);
using GetAtomName = char*(Display*, Atom);
using Free = int(void*);
using QueryExtension = Bool(Display*, int*, int*);
using QueryVersion = Status(Display*, int*, int*);
using GetMonitors = XRRMonitorInfo*(Display*, Window, Bool, int*);
using FreeMonitors = void(XRRMonitorInfo*);

} // namespace

bool X11MonitorList::List(std::vector<MonitorGeometry>* monitors)
{
    // Cleared ahead of the early returns, so that false comes with an empty list, not with old
    // entries.
    monitors->clear();
    if (!DisplayEnvironment::IsSet("DISPLAY"))
        return false;
    auto* open = X11Library::X11<OpenDisplay>("XOpenDisplay");
    auto* close = X11Library::X11<CloseDisplay>("XCloseDisplay");
    auto* root = X11Library::X11<DefaultRoot>("XDefaultRootWindow");
    auto* atomName = X11Library::X11<GetAtomName>("XGetAtomName");
    auto* xfree = X11Library::X11<Free>("XFree");
    auto* queryExtension = X11Library::Randr<QueryExtension>("XRRQueryExtension");
    auto* queryVersion = X11Library::Randr<QueryVersion>("XRRQueryVersion");
    auto* getMonitors = X11Library::Randr<GetMonitors>("XRRGetMonitors");
    auto* freeMonitors = X11Library::Randr<FreeMonitors>("XRRFreeMonitors");
    if (!open || !close || !root || !atomName || !xfree || !queryExtension || !queryVersion
        || !getMonitors || !freeMonitors)
        return false;
    Display* display = open(nullptr);
    if (!display)
        return false;
    // Version 1.4 fails the test below; 1.5 and 2.0 pass.
    int event, errorBase, major = 0, minor = 0;
    // RandR 1.5 brought monitors; asking an older server would be an X error.
    if (queryExtension(display, &event, &errorBase) && queryVersion(display, &major, &minor)
        && (major > 1 || (major == 1 && minor >= 5))) {
        int count = 0;
        // True asks for active monitors only. The array belongs to Xlib until XRRFreeMonitors, so
        // what is kept is copied out.
        if (XRRMonitorInfo* info = getMonitors(display, root(display), True, &count)) {
            for (int i = 0; i < count; i++) {
                if (info[i].width <= 0 || info[i].height <= 0)
                    continue;
                MonitorGeometry monitor;
                // A monitor whose name atom is None or does not resolve is still listed, with an
                // empty name.
                if (char* name = info[i].name != None ? atomName(display, info[i].name) : nullptr) {
                    monitor.name = name;
                    xfree(name);
                }
                monitor.x = info[i].x;
                monitor.y = info[i].y;
                monitor.width = info[i].width;
                monitor.height = info[i].height;
                monitors->push_back(monitor);
            }
            freeMonitors(info);
        }
    }
    close(display);
    return !monitors->empty();
}
