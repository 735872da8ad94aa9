// `saverhost daemon` and the requests to it run in the daemon's program of their own: what the
// user types stays the same, and a saver's process never loads the daemon's libraries.
#include "SaverhostFixture.h"

#include <filesystem>

namespace {

// Through saverhost, the daemon's program answers with its own output and exit status.
TEST_F(Saverhost, DaemonCommandsRunTheDaemonsProgram)
{
    struct Case {
        std::vector<std::string> args;
        std::string settings;
        int status;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        { { "daemon", "--check" }, "timeout = 90s\n", 0, "timeout = 1m30s\n", "" },
        { { "daemon", "--check" }, "timeout = soon\n", 2, "", "saverhost.conf:1" },
        { { "status" }, "", 1, "", "no daemon is running in this session" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.settings);
        std::filesystem::create_directories(fDir / "config/saverhost");
        write_file(fDir / "config/saverhost/saverhost.conf", c.settings);
        ChildResult r = Run(c.args);
        EXPECT_EQ(r.exitStatus, c.status) << r.err;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_LE(count_lines(r.err), 1) << r.err;
    }
}

TEST_F(Saverhost, AMissingDaemonProgramIsOneLineAndStatusOne)
{
    const std::string program = SAVERHOST;
    const std::string build = program.substr(0, program.rfind('/'));
    const std::string bin = fDir / "bin";
    std::filesystem::create_directories(bin);
    for (const std::string& file : { program, build + "/libsaverplatform.so" })
        std::filesystem::copy_file(file, bin + file.substr(file.rfind('/')));
    ChildResult r = run_child(fDir.Path(), bin + "/saverhost", { "daemon", "--check" }, Env());
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_EQ(r.err,
        "saverhost: cannot run the daemon's program " + bin
            + "/saverhost-daemon: No such file or directory\n");
}

// Of every library the saver's program loads (the dynamic loader's list, without running it),
// none is the daemon's alone, nor the pointer's images or the fonts' libraries, which are loaded
// when an arrow or text is first drawn.
TEST_F(Saverhost, TheSaverStartsWithoutTheDaemonsLibrariesOrThoseLoadedOnUse)
{
    ChildResult r = run_child(fDir.Path(), SAVERHOST, {}, { { "LD_TRACE_LOADED_OBJECTS", "1" } });
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    ASSERT_NE(r.out.find("libsaverplatform.so"), std::string::npos) << r.out;
    for (const char* library : { "libsystemd", "libxcb-screensaver", "libxcb-dpms",
             "libwayland-cursor", "libfreetype", "libfontconfig" })
        EXPECT_EQ(r.out.find(library), std::string::npos) << library << " in\n" << r.out;
}

} // namespace
