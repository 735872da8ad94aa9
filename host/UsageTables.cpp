#include "UsageTables.h"

#include "AddonLocator.h"
#include "MonitorFanout.h"
#include "SaverIndex.h"
#include "StopWatchdog.h"
#include "display/DisplayEnvironment.h"

namespace {

// Status 3 and its 5 seconds repeat StopWatchdog::kExitStatus and kDefaultTimeoutMs as plain text,
// so a change there must be made here by hand. A "; " inside a meaning starts a new clause: the
// row for 0 has two. Adjacent literals join without a gap, hence the space that ends each piece
// but the last.
constexpr UsageTables::Row kExitStatuses[] = {
    { "0",
        "a clean run, however it ended; but after a clean stop on SIGTERM, SIGINT or SIGHUP "
        "saverhost ends by that signal" },
    { "1",
        "the add-on cannot be found or loaded, the display cannot be opened, a file cannot be "
        "written, or memory ran out" },
    { "2", "bad options: one line says why, another where to read more" },
    { "3",
        "a call into the add-on (its loading, initialisation, a start, a stop, the clean-up), "
        "presenting a frame or the closing of its window did not return within 5 seconds; the "
        "old settings file is kept unless the hang came after the clean-up" },
};

// In the order a user looks for them: the display, the place of the settings, what saverhost
// sets for the savers it starts, then the desktop's and the diagnostics.
constexpr UsageTables::Row kEnvironment[] = {
    { "WAYLAND_DISPLAY",
        "the Wayland display, used when set (a window given by id excepted); DISPLAY is then "
        "not opened" },
    { "DISPLAY", "the X display, used otherwise; with neither set, save and config run headless" },
    { DisplayEnvironment::kForcedVariable,
        "wayland, x11 or headless: that kind of display and no other" },
    { "XSCREENSAVER_WINDOW", "the window to draw into, as --window-id" },
    { "XDG_CONFIG_HOME", "where the settings folder is (default $HOME/.config)" },
    { "HOME",
        "used for the settings folder when XDG_CONFIG_HOME is not set, and for the user's add-on "
        "folder $HOME/.local/lib/saverhost/add-ons" },
    { AddonLocator::kPathVariable,
        "colon-separated absolute folders searched for add-ons before all others (a relative one "
        "is refused)" },
    { "XDG_RUNTIME_DIR",
        "where saverhost daemon keeps its control socket, which activate, deactivate, lock and "
        "status reach" },
    { "DBUS_SESSION_BUS_ADDRESS",
        "the session bus, on which saverhost daemon offers org.freedesktop.ScreenSaver (default "
        "$XDG_RUNTIME_DIR/bus)" },
    { "XDG_SESSION_ID",
        "the logind session whose lock-session and sleep saverhost daemon follows (default its "
        "own session, else the user's graphical one)" },
    { StopWatchdog::kTimeoutVariable,
        "milliseconds a call into the add-on, a frame or the window close may take before exit "
        "status 3 (default 5000)" },
    { MonitorFanout::kReadOnlySettings,
        "1: read the settings, never write them (set for every --all-monitors saver but the "
        "first)" },
    { MonitorFanout::kMonitor,
        "INDEX:NAME:WxH+X+Y: the monitor this saver covers and where it is (set for each "
        "--all-monitors saver), named in its --stats line; with --monitor for the same monitor, "
        "an X11 window is placed there without listing the monitors again" },
    { SaverIndex::kVariable,
        "N: the Nth of savers started together (set for each --all-monitors saver); its "
        "add-on's clock runs N hours ahead, so each seeds a picture of its own" },
    { "GDK_SCALE", "the display's scale, as --scale, when the X resource Xft.dpi is not set" },
    { "XCURSOR_THEME", "the pointer's theme over a Wayland window of saverhost's own" },
    { "XCURSOR_SIZE", "the pointer's size there (default 24)" },
    { "LD_LIBRARY_PATH", "without /proc, the folder of the platform library" },
};

} // namespace

// The span points into an array with static storage, so it stays valid for as long as the process
// runs.
std::span<const UsageTables::Row> UsageTables::ExitStatuses()
{
    return kExitStatuses;
}

// The timeout's row shares its name with the getenv call in StopWatchdog::TimeoutFromEnvironment,
// so renaming the constant changes both together; its default of 5000 is typed into the text and
// does not follow.
std::span<const UsageTables::Row> UsageTables::Environment()
{
    return kEnvironment;
}
