// Bytes from outside that saverhost echoes (arguments, environment values, file and folder names)
// reach the terminal escaped, as `info` prints what a file holds: an escape sequence in them
// could set the terminal's title, clear the screen or forge a line of its own.
#include "SaverhostFixture.h"

#include <filesystem>

namespace {

// Terminal escapes: one sets the title, one clears the screen; the newline would forge a line.
const std::string kHostile = "\x1b]0;PWNED\x07\x1b[2J\nforged";
const std::string kEscaped = "\\x1b]0;PWNED\\x07\\x1b[2J\\x0aforged";

::testing::AssertionResult printable_lines(const std::string& text)
{
    for (char c : text) {
        if (c != '\n' && (c < 0x20 || c >= 0x7f))
            return ::testing::AssertionFailure() << "byte " << int(c) << " in: " << text;
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(Saverhost, BytesFromOutsideAreEchoedEscaped)
{
    const std::string settings = Settings();
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::map<std::string, std::optional<std::string>> env;
    } cases[] = {
        { "an add-on's name", { "info", kHostile + ".so" }, {} },
        { "an add-on's path", { "save", "--headless", fDir / (kHostile + ".so") }, {} },
        { "an unknown option", { "save", "--" + kHostile }, {} },
        { "an option's value", { "save", "--size", kHostile, HOST_PROBE }, {} },
        { "the display", { "save", "--duration", "0", "--settings", settings, HOST_PROBE },
            { { "DISPLAY", kHostile } } },
        { "the stop timeout",
            { "save", "--headless", "--duration", "0", "--settings", settings, HOST_PROBE },
            { { "SAVERHOST_STOP_TIMEOUT_MS", kHostile } } },
        { "the window to draw into",
            { "save", "--duration", "0", "--settings", settings, HOST_PROBE },
            { { "XSCREENSAVER_WINDOW", kHostile } } },
        { "a settings path",
            { "save", "--headless", "--duration", "0", "--settings", fDir / (kHostile + "/x"),
                HOST_PROBE },
            {} },
    };
    write_file(fDir / kHostile, "a file where a folder should be");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ChildResult r = Run(c.args, c.env);
        EXPECT_FALSE(r.timedOut);
        EXPECT_TRUE(printable_lines(r.err));
        EXPECT_NE(r.err.find(kEscaped), std::string::npos) << r.err;
    }
}

// The program's own folder is the first place add-ons are looked for: a folder of that name is
// named in the listing and when an add-on is not found there.
TEST_F(Saverhost, AFolderWithEscapesInItsNameIsNamedEscaped)
{
    const std::string folder = fDir / kHostile;
    std::filesystem::create_directory(folder);
    const std::filesystem::path build = std::filesystem::path(SAVERHOST).parent_path();
    for (const char* file : { "saverhost", "libsaverplatform.so" })
        std::filesystem::copy_file(build / file, folder + "/" + file);
    // Listed with its folder: a folder without add-ons is not.
    std::filesystem::copy_file(HOST_PROBE, folder + "/Probe.so");
    const std::string program = folder + "/saverhost";
    for (const std::vector<std::string>& args :
        { std::vector<std::string> { "list" }, std::vector<std::string> { "info", "Missing" } }) {
        SCOPED_TRACE(args[0]);
        ChildResult r = run_child(fDir.Path(), program, args, Env());
        EXPECT_TRUE(printable_lines(r.out));
        EXPECT_TRUE(printable_lines(r.err));
        EXPECT_NE((r.out + r.err).find(kEscaped), std::string::npos) << r.out << r.err;
    }
}
