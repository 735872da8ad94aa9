// The other end of the daemon's bus doors for the tests: a program on the bus that
// DBUS_SESSION_BUS_ADDRESS names, driven by lines on descriptor 3, which it answers there, one
// line each. It stays connected until descriptor 3 closes or it is killed: a one-shot call would
// drop its inhibitor as it exits.
//
//   bus_peer client    a caller of org.freedesktop.ScreenSaver: "inhibit APP REASON" (cookie N),
//                      "uninhibit N", "getactive", "setactive B", "getactivetime",
//                      "getsessionidletime", "lock", "activity", "path P" (the object to call),
//                      "inhibit-and-leave" (exits without waiting for the answer), "ping" (a
//                      round trip through the bus: "pong");
//                      an ActiveChanged signal comes as "changed PATH B"
//   bus_peer logind    a stand-in for logind: GetSession, GetSessionByPID and Inhibit (reported
//                      as "inhibit WHAT WHO MODE"; "released" when its descriptor is closed);
//                      "sleep B" sends PrepareForSleep, "lock PATH" a session's Lock, "ping"
//                      answers "pong" once every release already made is reported
// Every line starts "ready UNIQUE-NAME"; a failed call answers "error ERROR-NAME".
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <systemd/sd-bus.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kChannel = 3;
constexpr const char* kScreenSaver = "org.freedesktop.ScreenSaver";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";

sd_bus* gBus = nullptr;
std::string gPath = "/org/freedesktop/ScreenSaver";
std::vector<int> gInhibitors; // logind: the read ends of the descriptors handed out

void answer(const std::string& line)
{
    std::string text = line + "\n";
    if (write(kChannel, text.data(), text.size()) != ssize_t(text.size()))
        _exit(1);
}

// Calls a method of the saver's service and answers with `word` and the reply's one value.
void call(const std::string& word, const char* method, const char* signature = "", int value = 0)
{
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int result = *signature ? sd_bus_call_method(gBus, kScreenSaver, gPath.c_str(), kScreenSaver,
                     method, &error, &reply, signature, value)
                            : sd_bus_call_method(gBus, kScreenSaver, gPath.c_str(), kScreenSaver,
                                method, &error, &reply, "");
    if (result < 0) {
        answer(std::string("error ") + (error.name ? error.name : strerror(-result)));
    } else {
        char type = 0;
        sd_bus_message_peek_type(reply, &type, nullptr);
        if (type == 'u') {
            uint32_t number = 0;
            sd_bus_message_read(reply, "u", &number);
            answer(word + " " + std::to_string(number));
        } else if (type == 'b') {
            int flag = 0;
            sd_bus_message_read(reply, "b", &flag);
            answer(word + " " + std::to_string(flag));
        } else {
            answer("ok");
        }
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
}

void inhibit(const std::string& application, const std::string& reason)
{
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    uint32_t cookie = 0;
    if (sd_bus_call_method(gBus, kScreenSaver, gPath.c_str(), kScreenSaver, "Inhibit", &error,
            &reply, "ss", application.c_str(), reason.c_str())
            >= 0
        && sd_bus_message_read(reply, "u", &cookie) >= 0)
        answer("cookie " + std::to_string(cookie));
    else
        answer(std::string("error ") + (error.name ? error.name : "?"));
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
}

void client_command(const std::string& word, std::istringstream& rest)
{
    if (word == "inhibit") {
        std::string application, reason;
        rest >> application >> reason;
        inhibit(application, reason);
    } else if (word == "uninhibit") {
        int cookie = 0;
        rest >> cookie;
        call(word, "UnInhibit", "u", cookie);
    } else if (word == "getactive") {
        call("active", "GetActive");
    } else if (word == "setactive") {
        int active = 0;
        rest >> active;
        call("result", "SetActive", "b", active);
    } else if (word == "getactivetime") {
        call("activetime", "GetActiveTime");
    } else if (word == "getsessionidletime") {
        call("idletime", "GetSessionIdleTime");
    } else if (word == "lock") {
        call(word, "Lock");
    } else if (word == "activity") {
        call(word, "SimulateUserActivity");
    } else if (word == "inhibit-and-leave") {
        sd_bus_call_method_async(gBus, nullptr, kScreenSaver, gPath.c_str(), kScreenSaver,
            "Inhibit", nullptr, nullptr, "ss", "leaving", "soon");
        sd_bus_flush(gBus);
        _exit(0);
    } else if (word == "ping") {
        sd_bus_call_method(gBus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus", "GetId", nullptr, nullptr, "");
        answer("pong");
    } else if (word == "path") {
        rest >> gPath;
        answer("ok");
    } else {
        answer("error unknown-command");
    }
}

int on_active_changed(sd_bus_message* message, void*, sd_bus_error*)
{
    int active = 0;
    sd_bus_message_read(message, "b", &active);
    answer(
        std::string("changed ") + sd_bus_message_get_path(message) + " " + std::to_string(active));
    return 0;
}

void report_releases(int timeoutMs)
{
    std::vector<pollfd> fds;
    for (int fd : gInhibitors)
        fds.push_back({ fd, 0, 0 });
    if (fds.empty() || poll(fds.data(), fds.size(), timeoutMs) <= 0)
        return;
    for (const pollfd& p : fds) {
        if (p.revents & (POLLHUP | POLLERR)) {
            close(p.fd);
            std::erase(gInhibitors, p.fd);
            answer("released");
        }
    }
}

void logind_command(const std::string& word, std::istringstream& rest)
{
    if (word == "sleep") {
        int start = 0;
        rest >> start;
        sd_bus_emit_signal(gBus, kLogindPath, kManager, "PrepareForSleep", "b", start);
        answer("ok");
    } else if (word == "lock") {
        std::string path;
        rest >> path;
        sd_bus_emit_signal(gBus, path.c_str(), "org.freedesktop.login1.Session", "Lock", "");
        answer("ok");
    } else if (word == "ping") {
        report_releases(0);
        answer("pong");
    } else {
        answer("error unknown-command");
    }
}

int on_get_session(sd_bus_message* message, void*, sd_bus_error*)
{
    const char* id = nullptr;
    sd_bus_message_read(message, "s", &id);
    return sd_bus_reply_method_return(
        message, "o", (std::string(kLogindPath) + "/session/" + id).c_str());
}

int on_get_session_by_pid(sd_bus_message* message, void*, sd_bus_error*)
{
    return sd_bus_reply_method_return(message, "o", "/org/freedesktop/login1/session/by_5fpid");
}

int on_inhibit(sd_bus_message* message, void*, sd_bus_error*)
{
    const char *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
    sd_bus_message_read(message, "ssss", &what, &who, &why, &mode);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -errno;
    int result = sd_bus_reply_method_return(message, "h", fds[1]);
    close(fds[1]);
    gInhibitors.push_back(fds[0]);
    answer(std::string("inhibit ") + what + " " + who + " " + mode);
    return result;
}

const sd_bus_vtable kManagerVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetSession", "s", "o", on_get_session, 0),
    SD_BUS_METHOD("GetSessionByPID", "u", "o", on_get_session_by_pid, 0),
    SD_BUS_METHOD("Inhibit", "ssss", "h", on_inhibit, 0),
    SD_BUS_SIGNAL("PrepareForSleep", "b", 0),
    SD_BUS_VTABLE_END,
};

} // namespace

int main(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode != "client" && mode != "logind") {
        std::fprintf(stderr, "usage: bus_peer client|logind\n");
        return 2;
    }
    int result = sd_bus_open_user(&gBus);
    if (result < 0) {
        std::fprintf(stderr, "bus_peer: no bus: %s\n", strerror(-result));
        return 1;
    }
    if (mode == "client") {
        result = sd_bus_match_signal(gBus, nullptr, nullptr, nullptr, kScreenSaver, "ActiveChanged",
            on_active_changed, nullptr);
    } else {
        result = sd_bus_add_object_vtable(
            gBus, nullptr, kLogindPath, kManager, kManagerVtable, nullptr);
        if (result >= 0)
            result = sd_bus_request_name(gBus, "org.freedesktop.login1", 0);
    }
    const char* unique = nullptr;
    if (result < 0 || sd_bus_get_unique_name(gBus, &unique) < 0) {
        std::fprintf(stderr, "bus_peer: cannot start: %s\n", strerror(-result));
        return 1;
    }
    answer(std::string("ready ") + unique);

    std::string input;
    for (;;) {
        while (sd_bus_process(gBus, nullptr) > 0) { }
        std::vector<pollfd> fds { { kChannel, POLLIN, 0 },
            { sd_bus_get_fd(gBus), short(sd_bus_get_events(gBus)), 0 } };
        for (int fd : gInhibitors)
            fds.push_back({ fd, 0, 0 });
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
            return 1;
        if (fds.size() > 2)
            report_releases(0);
        if (!(fds[0].revents & (POLLIN | POLLHUP)))
            continue;
        char buffer[256];
        ssize_t got = read(kChannel, buffer, sizeof(buffer));
        if (got <= 0)
            return 0;
        input.append(buffer, size_t(got));
        for (size_t end; (end = input.find('\n')) != std::string::npos;) {
            std::istringstream line(input.substr(0, end));
            input.erase(0, end + 1);
            std::string word;
            line >> word;
            if (mode == "client")
                client_command(word, line);
            else
                logind_command(word, line);
        }
    }
}
