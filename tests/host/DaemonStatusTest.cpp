// What `saverhost status` says of the inhibitors the session bus hands the daemon: each one's
// application, reason, since when and bus name, a line each; none once the list is empty.
#include "daemon/Daemon.h"

#include <gtest/gtest.h>

TEST(DaemonStatus, ListsEveryInhibitorWithWhoWhyAndSince)
{
    Daemon daemon("/nonexistent/saverhost.conf", DaemonSettings(), "/bin/false");
    EXPECT_NE(daemon.Answer("status").find("\ninhibitors: none\n"), std::string::npos);

    std::tm when {};
    when.tm_year = 2027 - 1900;
    when.tm_mon = 0;
    when.tm_mday = 2;
    when.tm_hour = 18;
    when.tm_min = 30;
    when.tm_sec = 5;
    when.tm_isdst = -1;
    const auto since = std::chrono::system_clock::from_time_t(std::mktime(&when));
    daemon.SetInhibitors({ { 7, "mpv", "Playing video", ":1.42", since },
        { 8, "Firefox", "audio-playing", ":1.7", since } });
    const std::string status = daemon.Answer("status");
    EXPECT_NE(status.find("\ninhibitors:\n"
                          "  mpv: Playing video (since 2027-01-02 18:30:05, :1.42)\n"
                          "  Firefox: audio-playing (since 2027-01-02 18:30:05, :1.7)\n"),
        std::string::npos)
        << status;
    EXPECT_NE(status.find("\nstate: waiting\n"), std::string::npos) << status;
    EXPECT_FALSE(daemon.Active());

    daemon.SetInhibitors({});
    EXPECT_NE(daemon.Answer("status").find("\ninhibitors: none\n"), std::string::npos);
    EXPECT_EQ(daemon.Answer("sing"), "error: the daemon knows no request 'sing'\n");
}

TEST(DaemonStatus, AnInhibitorsNamesReachTheTerminalEscaped)
{
    // Any program on the session bus names itself: no escape sequence, no forged line.
    Daemon daemon("/nonexistent/saverhost.conf", DaemonSettings(), "/bin/false");
    daemon.SetInhibitors({ { 1, "evil\x1b]0;title\x07", "two\nlines", ":1.9", {} } });
    const std::string status = daemon.Answer("status");
    EXPECT_NE(status.find("  evil\\x1b]0;title\\x07: two\\x0alines (since "), std::string::npos)
        << status;
    EXPECT_EQ(status.find('\x1b'), std::string::npos);
}
