#include "SwayServer.h"

#include <algorithm>
#include <filesystem>

namespace {

// "Names" and the like of swaymsg's JSON, without a JSON parser: every value of "key": "value".
std::vector<std::string> string_values(const std::string& json, const std::string& key)
{
    std::vector<std::string> values;
    // The opening quote of the value is part of the marker, so an unquoted value such as null is
    // passed over. A value ends at the next quote, with no handling of escaped ones.
    const std::string marker = "\"" + key + "\": \"";
    for (std::string::size_type at = json.find(marker); at != std::string::npos;
         at = json.find(marker, at + 1)) {
        const std::string::size_type start = at + marker.size();
        values.push_back(json.substr(start, json.find('"', start) - start));
    }
    return values;
}

// The number after "key": at or after `from`; 0 when there is none.
int32 number_after(const std::string& json, const std::string& key, std::string::size_type from)
{
    const std::string marker = "\"" + key + "\": ";
    const std::string::size_type at = json.find(marker, from);
    return at == std::string::npos ? 0 : std::atoi(json.c_str() + at + marker.size());
}

} // namespace

SwayServer::SwayServer(
    std::vector<std::string> outputs, std::vector<std::string> config, SwayServer* parent)
    : fParent(parent)
{
    for (const char* tool : { "swaymsg", "grim", "wtype" }) {
        if (fError.empty() && !program_in_path(tool))
            fError = std::string(tool) + " is not installed";
    }
    if (parent && !parent->Error().empty())
        fError = "the outer sway: " + parent->Error();
    std::string text = "xwayland disable\n"
                       "output * bg #ff00ff solid_color\n"
                       "default_border none\n"
                       "default_floating_border none\n";
    int x = 0;
    for (size_t i = 0; i < outputs.size() && !parent; i++) {
        const std::string& size = outputs[i];
        text += "output " + OutputName(i) + " resolution " + size + " position " + std::to_string(x)
            + " 0\n";
        x += std::stoi(size.substr(0, size.find('x')));
    }
    for (const std::string& line : config)
        text += line + "\n";
    if (!fError.empty())
        return;
    const std::string file = WriteFile("sway.config", text);
    std::map<std::string, std::optional<std::string>> env { { "WLR_RENDERER", "pixman" } };
    if (parent) {
        env["WLR_BACKENDS"] = "wayland";
        env["WLR_WL_OUTPUTS"] = std::to_string(outputs.size());
        env["WAYLAND_DISPLAY"] = parent->RuntimeDir() + "/" + parent->Socket();
    } else {
        env["WLR_BACKENDS"] = "headless";
        env["WLR_LIBINPUT_NO_DEVICES"] = "1";
        env["WLR_HEADLESS_OUTPUTS"] = std::to_string(outputs.size());
    }
    if (!Launch("sway", { "--config", file }, env, "sway-ipc."))
        return;
    fIpc = RuntimeDir() + "/" + FindEntry("sway-ipc.", false);
    // The outputs are there once sway answers.
    const std::vector<std::string> names = Outputs();
    if (names.size() != outputs.size()) {
        fError = "sway has " + std::to_string(names.size()) + " outputs, not "
            + std::to_string(outputs.size());
        return;
    }
    // Windows open on the first output, whichever sway made last.
    Swaymsg({ "focus", "output", OutputName(0) });
}

std::string SwayServer::OutputName(size_t index) const
{
    return (fParent ? "WL-" : "HEADLESS-") + std::to_string(index + 1);
}

bool SwayServer::RemoveOutput(const std::string& name)
{
    // The parent must carry out the kill, since the output is a window in its tree, found by
    // title. Without a parent this returns false.
    return fParent
        && fParent->Swaymsg({ "[title=\"wlroots - " + name + "\"]", "kill" }).exitStatus == 0;
}

ChildResult SwayServer::Swaymsg(const std::vector<std::string>& args)
{
    std::vector<std::string> all { "-s", fIpc };
    all.insert(all.end(), args.begin(), args.end());
    return Tool("swaymsg", all);
}

Image SwayServer::Grab(const std::string& output)
{
    const std::string path = fDir.File("grab-" + output + ".png");
    // Grabs of one output share a path, so the earlier picture is removed first.
    std::filesystem::remove(path);
    if (Tool("grim", { "-o", output, path }).exitStatus != 0)
        return Image {};
    return Image::Read(path);
}

bool SwayServer::PressKey(const std::string& key)
{
    return Tool("wtype", { "-s", "500", "-k", key }).exitStatus == 0;
}

std::string SwayServer::AddOutput(const std::string& size)
{
    // The new output is recognised as the name absent from this list; if none appears, the result
    // is empty.
    const std::vector<std::string> before = Outputs();
    Swaymsg({ "create_output" });
    for (const std::string& name : Outputs()) {
        if (std::find(before.begin(), before.end(), name) == before.end()) {
            Swaymsg({ "output", name, "resolution", size });
            return name;
        }
    }
    return {};
}

std::vector<std::string> SwayServer::Outputs()
{
    return string_values(Swaymsg({ "-t", "get_outputs", "-r" }).out, "name");
}

int SwayServer::CountWindows(const std::string& appId)
{
    const std::vector<std::string> ids = string_values(Swaymsg({ "-t", "get_tree" }).out, "app_id");
    return int(std::count(ids.begin(), ids.end(), appId));
}

std::optional<SwayServer::Rect> SwayServer::WindowRect(const std::string& appId)
{
    const std::string tree = Swaymsg({ "-t", "get_tree" }).out;
    // A view's "rect" comes before its "app_id" (and its children, none for a view).
    const std::string::size_type app = tree.find("\"app_id\": \"" + appId + "\"");
    // Searching backwards from the app id finds the nearest preceding "rect". The leading quote in
    // the pattern keeps keys like "window_rect" from matching.
    const std::string::size_type rect
        = app == std::string::npos ? app : tree.rfind("\"rect\": {", app);
    if (rect == std::string::npos)
        return std::nullopt;
    return Rect { number_after(tree, "x", rect), number_after(tree, "y", rect),
        number_after(tree, "width", rect), number_after(tree, "height", rect) };
}
