#include "DisplayRequestBuilder.h"

#include "CpuTime.h"
#include "MonitorFanout.h"
#include "ToldMonitor.h"
#include "support/SaverhostSay.h"

#include <filesystem>

namespace {

// "/x/OrrenKorve.so" -> "OrrenKorve"; a leading dot is part of the name.
std::string addon_name(const std::string& path)
{
    return std::filesystem::path(path).stem().string();
}

} // namespace

DisplayRequest make_display_request(const HostOptions& options, const std::string& addonPath)
{
    const bool saving = options.command == HostCommand::save;
    DisplayRequest request;
    request.mode = saving ? HostMode::save : HostMode::config;
    request.headless = options.headless;
    request.width = options.width;
    request.height = options.height;
    request.sizeGiven = options.sizeGiven;
    request.offset = options.offset;
    request.fullscreen = options.fullscreen;
    request.span = options.span;
    request.windowId = options.windowId;
    // A window given by id wins over -root.
    request.rootWindow = options.root && !options.windowId;
    // A settings panel is for using the mouse and keyboard.
    request.exitOnInput = saving && options.exitOnInput;
    request.showFps = options.showFps;
    request.cpuSeconds = CpuTime::ProcessSeconds;
    request.title = addon_name(addonPath) + (saving ? "" : " settings") + " - saverhost";
    // Another program's window, the root window and a window over the whole screen take their
    // size from what they cover.
    request.resizable
        = !options.windowId && !request.rootWindow && !options.fullscreen && !options.span;
    request.monitor = options.monitor;
    request.monitorName = options.monitorName;
    // Its frame figures count what presenting costs, so there must be frames.
    request.presentUnseen = options.stats;
    request.keepShadow = !options.recordDir.empty();
    return request;
}

void take_told_monitor(const char* told, DisplayRequest* request)
{
    if (told == nullptr || (!request->monitor && request->monitorName.empty()))
        return;
    const std::string said = std::string(MonitorFanout::kMonitor) + "='" + told + "'";
    const std::optional<ToldMonitor> monitor = ToldMonitor::Parse(told);
    if (!monitor) {
        say(said + " is not INDEX:NAME:WxH+X+Y; the display's monitors are listed instead");
        return;
    }
    const bool same = request->monitor ? *request->monitor == monitor->index
                                       : request->monitorName == monitor->name;
    if (!same) {
        say(said
            + " is not the monitor --monitor asks for; the display's monitors are listed "
              "instead");
        return;
    }
    request->monitorPlace = monitor->place;
}
