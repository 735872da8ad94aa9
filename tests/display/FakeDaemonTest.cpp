// `saverhost daemon` on the test's own compositor (FakeCompositor), which says idle and back when
// the test tells it to, through ext-idle-notify-v1, and reports the outputs' power: the saver
// comes and goes with the seat; the settings file is read again on a change or SIGHUP, a bad one
// keeping those in effect; the screens go off and on; a saver that fails is one line and the
// daemon goes on; the lock has its bound; the control socket answers its own user only.
#include "FakeCompositor.h"
#include "TestFiles.h"
#include "TestUser.h"
#include "WaylandSaverTest.h"

#include <fstream>
#include <sys/stat.h>

namespace {

class FakeDaemonTest : public WaylandSaverTest {
protected:
    FakeDaemonTest() { fOptions.idleNotifier = true; }

    void TearDown() override
    {
        if (fDaemon && fDaemon->Running()) {
            fDaemon->Signal(SIGTERM);
            ChildResult result = fDaemon->Wait(20);
            EXPECT_EQ(result.exitStatus, 0) << result.err;
        }
    }

    // As an editor saves: a new file renamed over the old one.
    void WriteSettings(const std::string& text)
    {
        std::filesystem::create_directories(fDir.File("config/saverhost"));
        std::ofstream(Conf() + ".new") << text;
        std::filesystem::rename(Conf() + ".new", Conf());
    }

    std::string Conf() const { return fDir.File("config/saverhost/saverhost.conf"); }

    void StartDaemon(const std::string& settings)
    {
        if (!fCompositor)
            fCompositor = std::make_unique<FakeCompositor>(fDir.Path(), fOptions);
        ASSERT_EQ(fCompositor->Error(), "");
        WriteSettings("addon = " + std::string(PATTERN_MODULE) + "\n" + settings);
        fDaemon = std::make_unique<ChildProcess>(fDir.Path());
        for (const auto& [name, value] : Environment())
            fDaemon->SetEnv(name, value);
        ASSERT_TRUE(fDaemon->Start(SAVERHOST, { "daemon" }));
    }

    std::map<std::string, std::optional<std::string>> Environment() const
    {
        return { { "WAYLAND_DISPLAY", fCompositor->Socket() }, { "DISPLAY", std::nullopt },
            { "XDG_RUNTIME_DIR", fDir.Path() }, { "XDG_CONFIG_HOME", fDir.File("config") } };
    }

    ChildResult Request(const std::string& request)
    {
        return run_child(fDir.Path(), SAVERHOST, { request }, Environment());
    }

    std::string Status() { return Request("status").out; }

    bool Says(const std::string& line) { return Status().find(line + "\n") != std::string::npos; }

    // The daemon's log so far.
    std::string Log() const { return read_file(fDaemon->ErrPath()); }

    FakeCompositor::Options fOptions;
    std::unique_ptr<FakeCompositor> fCompositor;
    std::unique_ptr<ChildProcess> fDaemon;
};

} // namespace

TEST_F(FakeDaemonTest, TheSaverComesWithIdleGoesWithTheSeatAndTheSettingsAreReadAgain)
{
    StartDaemon("timeout = 3s\n");
    const auto timeouts = [&] { return fCompositor->IdleTimeouts(); };
    ASSERT_TRUE(WaitFor([&] { return timeouts() == std::vector<uint32_t> { 3000 }; })) << Log();
    EXPECT_TRUE(Says("idle source: ext-idle-notify-v1")) << Status();

    // Counted before the saver starts: a still picture's few frames may all have come by the
    // time the state says it.
    const int frames = fCompositor->Frames();
    fCompositor->SetIdle(true);
    EXPECT_TRUE(WaitFor([&] { return Says("state: active"); })) << Status();
    EXPECT_TRUE(WaitFor([&] { return fCompositor->Frames() > frames; }));
    fCompositor->SetIdle(false);
    EXPECT_TRUE(WaitFor([&] { return Says("state: waiting"); })) << Status();

    WriteSettings("timeout = 90s\n");
    EXPECT_TRUE(WaitFor([&] { return timeouts().back() == 90000; }));
    WriteSettings("timeout = 90s\ncolour = red\n");
    EXPECT_TRUE(WaitFor([&] {
        return Log().find("saverhost.conf:2: unknown key 'colour'; the settings in effect are "
                          "kept\n")
            != std::string::npos;
    })) << Log();
    EXPECT_NE(Status().find("(the saver after 1m30s)"), std::string::npos) << Status();
    // No file: the defaults, on SIGHUP as on a change.
    std::filesystem::remove(Conf());
    fDaemon->Signal(SIGHUP);
    EXPECT_TRUE(WaitFor([&] { return timeouts().back() == 600000; }));
}

// With no settings folder at all, the defaults; a file written there later is read at once.
TEST_F(FakeDaemonTest, AFileWrittenWhereNoSettingsFolderWasIsReadToo)
{
    fCompositor = std::make_unique<FakeCompositor>(fDir.Path(), fOptions);
    ASSERT_EQ(fCompositor->Error(), "");
    ASSERT_FALSE(std::filesystem::exists(fDir.File("config")));
    fDaemon = std::make_unique<ChildProcess>(fDir.Path());
    for (const auto& [name, value] : Environment())
        fDaemon->SetEnv(name, value);
    ASSERT_TRUE(fDaemon->Start(SAVERHOST, { "daemon" }));
    const auto timeouts = [&] { return fCompositor->IdleTimeouts(); };
    ASSERT_TRUE(WaitFor([&] { return timeouts() == std::vector<uint32_t> { 600000 }; })) << Log();
    EXPECT_EQ(std::filesystem::status(fDir.File("config/saverhost")).permissions()
            & std::filesystem::perms::all,
        std::filesystem::perms::owner_all);
    WriteSettings("timeout = 90s\n");
    EXPECT_TRUE(WaitFor([&] { return timeouts().back() == 90000; })) << Log();
}

TEST_F(FakeDaemonTest, TheOutputsGoOffAfterOffAndOnWhenTheSeatIsBack)
{
    StartDaemon("timeout = 1m\noff = 1m2s\n");
    ASSERT_TRUE(WaitFor([&] { return fCompositor->IdleTimeouts().size() == 1; })) << Log();
    // Idle for the timeout: off comes two seconds later.
    fCompositor->SetIdle(true);
    EXPECT_TRUE(WaitFor([&] { return Says("state: active"); })) << Status();
    EXPECT_TRUE(WaitFor([&] { return fCompositor->PowerModes() == std::vector<uint32_t> { 0 }; }));
    EXPECT_TRUE(WaitFor([&] { return Says("screens: off"); })) << Status();
    fCompositor->SetIdle(false);
    EXPECT_TRUE(WaitFor([&] {
        return fCompositor->PowerModes() == std::vector<uint32_t> { 0, 1 };
    }));
    EXPECT_TRUE(WaitFor([&] { return Says("screens: on"); })) << Status();
}

TEST_F(FakeDaemonTest, ASaverThatFailsIsOneLineAndTheDaemonGoesOn)
{
    StartDaemon("");
    ASSERT_TRUE(WaitFor([&] { return !Status().empty(); })) << Log();
    // A file that is no add-on.
    WriteSettings("timeout = 1s\naddon = " + Conf() + "\n");
    fDaemon->Signal(SIGHUP);
    ASSERT_TRUE(WaitFor([&] { return Log().find("settings read again") != std::string::npos; }));
    fCompositor->SetIdle(true);
    EXPECT_TRUE(WaitFor([&] {
        return Log().find(") exited with status 1; the daemon goes on\n") != std::string::npos;
    })) << Log();
    EXPECT_TRUE(WaitFor([&] { return Says("state: idle"); })) << Status();
    EXPECT_TRUE(fDaemon->Running());
}

// A locker that never returns holds the saver `lock-wait` at most; then the saver ends anyway.
TEST_F(FakeDaemonTest, ALockerThatDoesNotReturnEndsTheSaverAtTheBound)
{
    StartDaemon("timeout = 1h\nlock-command = sleep 3600\nlock-wait = 1s\n");
    ASSERT_TRUE(WaitFor([&] { return !Status().empty(); })) << Log();
    EXPECT_EQ(Request("activate").exitStatus, 0);
    EXPECT_TRUE(WaitFor([&] { return Says("state: active"); })) << Status();
    EXPECT_EQ(Request("lock").exitStatus, 0);
    EXPECT_TRUE(Says("state: locking")) << Status();
    EXPECT_TRUE(WaitFor([&] {
        return Log().find("the lock command did not return within 1s; the saver ends anyway\n")
            != std::string::npos;
    })) << Log();
    EXPECT_TRUE(WaitFor([&] { return !Says("state: active"); })) << Status();
}

TEST_F(FakeDaemonTest, RequestsWithoutADaemonOrALockCommandAreOneLineAndStatusOne)
{
    fCompositor = std::make_unique<FakeCompositor>(fDir.Path(), fOptions);
    for (const char* request : { "status", "activate", "deactivate", "lock" }) {
        ChildResult result = Request(request);
        EXPECT_EQ(result.exitStatus, 1) << request;
        EXPECT_EQ(result.err.rfind("saverhost: no daemon is running in this session (", 0), 0u)
            << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
    StartDaemon("");
    ASSERT_TRUE(WaitFor([&] { return !Status().empty(); })) << Log();
    ChildResult lock = Request("lock");
    EXPECT_EQ(lock.exitStatus, 1);
    EXPECT_EQ(lock.err, "saverhost: no lock-command is set in " + Conf() + "\n");
}

TEST_F(FakeDaemonTest, ACompositorWithNoIdleTimeIsOneLineAndStatusOne)
{
    fOptions.idleNotifier = false;
    StartDaemon("");
    ChildResult result = fDaemon->Wait(20);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err,
        "saverhost: this compositor gives no idle time (neither ext-idle-notify-v1 nor "
        "org_kde_kwin_idle)\n");
}

// The socket is its user's only: made 0600, and a peer of another user, should the mode be
// widened, is refused without an answer.
TEST_F(FakeDaemonTest, TheSocketIsTheUsersOnly)
{
    std::string why;
    std::optional<TestUser::Ids> user = TestUser::Get(&why);
    if (!user)
        GTEST_SKIP() << why;
    StartDaemon("");
    ASSERT_TRUE(WaitFor([&] { return !Status().empty(); })) << Log();
    std::string socket;
    for (const auto& entry : std::filesystem::directory_iterator(fDir.Path())) {
        if (entry.is_socket() && entry.path().filename().string().rfind("saverhost-", 0) == 0)
            socket = entry.path();
    }
    ASSERT_FALSE(socket.empty());
    struct stat st;
    ASSERT_EQ(stat(socket.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ASSERT_EQ(chmod(socket.c_str(), 0666), 0);
    ASSERT_EQ(chmod(fDir.Path().c_str(), 0755), 0);
    ChildProcess stranger(fDir.Path());
    for (const auto& [name, value] : Environment())
        stranger.SetEnv(name, value);
    stranger.RunAs(user->uid, user->gid);
    ASSERT_TRUE(stranger.Start(SAVERHOST, { "activate" }));
    ChildResult result = stranger.Wait(20);
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_TRUE(WaitFor([&] {
        return Log().find("refused a request from user " + std::to_string(user->uid))
            != std::string::npos;
    })) << Log();
    EXPECT_TRUE(Says("state: waiting")) << Status();
}

// addon = random picks among the add-ons `list` finds (here two, beside a copy of saverhost), and
// with cycle each new pick is another one.
TEST_F(FakeDaemonTest, RandomPicksAnotherAddOnAtEachCycle)
{
    const std::string bin = fDir.File("bin");
    std::filesystem::create_directories(bin);
    const std::string program = SAVERHOST;
    const std::string build = program.substr(0, program.rfind('/'));
    for (const std::string& file :
        { program, build + "/saverhost-daemon", build + "/libsaverhost-wayland.so",
            build + "/libsaverplatform.so", std::string(PATTERN_MODULE), std::string(ORREN_KORVE) })
        std::filesystem::copy_file(file, bin + file.substr(file.rfind('/')));
    for (const char* name : { "/saverhost", "/saverhost-daemon" })
        std::filesystem::permissions(bin + name, std::filesystem::perms::owner_all);

    fCompositor = std::make_unique<FakeCompositor>(fDir.Path(), fOptions);
    WriteSettings("timeout = 1h\naddon = random\ncycle = 2s\n");
    fDaemon = std::make_unique<ChildProcess>(fDir.Path());
    for (const auto& [name, value] : Environment())
        fDaemon->SetEnv(name, value);
    ASSERT_TRUE(fDaemon->Start(bin + "/saverhost", { "daemon" }));
    ASSERT_TRUE(WaitFor([&] { return !Status().empty(); })) << Log();
    EXPECT_EQ(Request("activate").exitStatus, 0);
    const auto addon = [&] {
        const std::string status = Status();
        const std::string::size_type at = status.find("add-on: ");
        return at == std::string::npos ? std::string()
                                       : status.substr(at + 8, status.find('\n', at) - at - 8);
    };
    ASSERT_TRUE(WaitFor([&] { return Says("state: active"); })) << Status();
    const std::string first = addon();
    EXPECT_TRUE(first == "PatternModule.so" || first == "OrrenKorve.so") << first;
    const std::string second = first == "OrrenKorve.so" ? "PatternModule.so" : "OrrenKorve.so";
    EXPECT_TRUE(WaitFor([&] { return addon() == second; })) << Status();
    EXPECT_TRUE(WaitFor([&] { return addon() == first; })) << Status();
    EXPECT_TRUE(Says("state: active")) << Status() << Log();
}
