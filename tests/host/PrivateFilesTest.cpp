// The package's private files: `saverhost daemon` and the requests to it run in the daemon's
// program of their own, what the user types staying the same; the display drivers are modules
// loaded once chosen; and a saver's process starts with none of their libraries.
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

// saverhost and the platform library alone in a folder of their own: none of the package's
// private files is found.
class SaverhostAlone : public Saverhost {
protected:
    std::string Program()
    {
        const std::string program = SAVERHOST;
        const std::string build = program.substr(0, program.rfind('/'));
        std::filesystem::create_directories(Bin());
        for (const std::string& file : { program, build + "/libsaverplatform.so" })
            std::filesystem::copy_file(file, Bin() + file.substr(file.rfind('/')));
        return Bin() + "/saverhost";
    }

    std::string Bin() const { return fDir / "bin"; }
};

TEST_F(SaverhostAlone, AMissingDaemonProgramOrDriverIsOneLineAndStatusOne)
{
    const struct {
        std::vector<std::string> args;
        std::map<std::string, std::optional<std::string>> env;
        std::string said;
    } cases[] = {
        { { "daemon", "--check" }, {},
            "saverhost: cannot run the daemon's program " + Bin()
                + "/saverhost-daemon: No such file or directory\n" },
        { { "save", "--duration", "0.1", HOST_PROBE }, { { "DISPLAY", ":1" } },
            "saverhost: cannot load the display driver " + Bin() + "/libsaverhost-x11.so: " + Bin()
                + "/libsaverhost-x11.so: cannot open shared object file: No such file or "
                  "directory\n" },
        { { "save", "--duration", "0.1", HOST_PROBE }, { { "WAYLAND_DISPLAY", "w-1" } },
            "saverhost: cannot load the display driver " + Bin()
                + "/libsaverhost-wayland.so: " + Bin()
                + "/libsaverhost-wayland.so: cannot open shared object file: No such file or "
                  "directory\n" },
    };
    const std::string program = Program();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        ChildResult r = run_child(fDir.Path(), program, c.args, Env(c.env));
        EXPECT_EQ(r.exitStatus, 1) << r.err;
        EXPECT_EQ(r.err, c.said);
    }
}

// Of every library the saver's program loads (the dynamic loader's list, without running it),
// none is the daemon's alone, nor a display's (its driver loads them), nor the pointer's images or
// the fonts' libraries, which are loaded when an arrow or text is first drawn.
TEST_F(Saverhost, TheSaverStartsWithoutTheDaemonsLibrariesOrThoseLoadedOnUse)
{
    ChildResult r = run_child(fDir.Path(), SAVERHOST, {}, { { "LD_TRACE_LOADED_OBJECTS", "1" } });
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    ASSERT_NE(r.out.find("libsaverplatform.so"), std::string::npos) << r.out;
    for (const char* library :
        { "libsystemd", "libxcb", "libwayland", "libfreetype", "libfontconfig" })
        EXPECT_EQ(r.out.find(library), std::string::npos) << library << " in\n" << r.out;
}

} // namespace
