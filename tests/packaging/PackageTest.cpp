// The Debian packages made from this build (the fixture package.build, BuildPackage.cmake): what
// each holds and where, their control fields, stripped binaries that keep their resources,
// lintian's verdict, and the unpacked tree, which runs from wherever it lies.
#include "ChildProcess.h"
#include "HostTestFiles.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Examines the finished packages from outside, by running tools such as dpkg-deb, readelf and
// lintian, and the packaged programs themselves, as child processes and checking their status and
// output. Some tests read the .deb files, others the tree under kRoot, which must already be
// unpacked when they start. The fixture wraps these calls and gives each test its own temporary
// folder, where the programs it runs put their settings and pictures.
const std::string kDir = PACKAGE_DIR;
// Must stay below kDir: constants in one file are initialized from top to bottom, and this one
// copies it.
const std::string kRoot = kDir + "/root";
const std::string kLib = std::string("usr/lib/") + MULTIARCH;

// Newlines are dropped and blank lines are kept as empty strings. A newline at the very end adds
// no extra line, and empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class Packages : public testing::Test {
protected:
    ChildResult Run(const std::string& program, const std::vector<std::string>& args,
        const std::map<std::string, std::optional<std::string>>& env = {})
    {
        return run_child(fDir.Path(), program, args, env, 60);
    }

    // The .deb of `name` ("saverhost", "saverhost-dev"), named as Debian names it.
    std::string Deb(const std::string& name)
    {
        ChildResult arch = Run("dpkg", { "--print-architecture" });
        // The ASSERT macros return without a value, so they can't be used in a method that returns
        // a string. After a failure here the method goes on, with a file name that lacks the
        // architecture.
        EXPECT_EQ(arch.exitStatus, 0) << arch.err;
        if (!arch.out.empty() && arch.out.back() == '\n')
            arch.out.pop_back();
        return kDir + "/" + name + "_" + PACKAGE_VERSION + "_" + arch.out + ".deb";
    }

    // The regular files a package holds, without the leading "./".
    std::set<std::string> Files(const std::string& name)
    {
        // "-rwxr-xr-x root/root 384696 2026-08-01 12:00 ./usr/bin/saverhost"
        ChildResult list = Run("dpkg-deb", { "--contents", Deb(name) });
        EXPECT_EQ(list.exitStatus, 0) << list.err;
        std::set<std::string> files;
        for (const std::string& line : lines_of(list.out)) {
            std::string::size_type path = line.find(" ./");
            // A regular file's mode starts with "-", so folders ("d") and symbolic links ("l") are
            // left out and the tests don't compare them.
            if (line.empty() || line[0] != '-' || path == std::string::npos)
                continue;
            // Skips the space, the dot and the slash: " ./usr/bin/saverhost" becomes
            // "usr/bin/saverhost".
            files.insert(line.substr(path + 3));
        }
        return files;
    }

    std::string Field(const std::string& name, const std::string& field)
    {
        // Asked for a single field, dpkg-deb prints its value without the name, so just the final
        // newline has to go.
        ChildResult r = Run("dpkg-deb", { "--field", Deb(name), field });
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        if (!r.out.empty() && r.out.back() == '\n')
            r.out.pop_back();
        return r.out;
    }

    // A program of the unpacked tree run from /, with no display and a home of the test's.
    ChildResult RunFromRoot(const std::string& program, const std::vector<std::string>& args,
        const char* display = nullptr, std::map<std::string, std::optional<std::string>> extra = {})
    {
        std::string command = "cd / && exec \"$0\" \"$@\"";
        std::vector<std::string> shellArgs { "-c", command, kRoot + "/" + program };
        shellArgs.insert(shellArgs.end(), args.begin(), args.end());
        std::optional<std::string> displayValue;
        if (display)
            displayValue = display;
        std::map<std::string, std::optional<std::string>> environment {
            { "XDG_CONFIG_HOME", fDir / "config" }, { "HOME", fDir / "home" },
            { "DISPLAY", displayValue }, { "WAYLAND_DISPLAY", std::nullopt },
            { "XSCREENSAVER_WINDOW", std::nullopt }, { "PATH", "/usr/bin:/bin" }
        };
        environment.merge(extra);
        return Run("/bin/sh", shellArgs, environment);
    }

    // The ELF files of the unpacked tree.
    static std::vector<fs::path> Binaries()
    {
        std::vector<fs::path> binaries;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kRoot)) {
            if (entry.is_regular_file()
                && read_file(entry.path())
                        .rfind("\x7f"
                               "ELF",
                            0)
                    == 0)
                binaries.push_back(entry.path());
        }
        return binaries;
    }

    TempFolder fDir;
};

TEST_F(Packages, TheProgramsAndAddOnsAreInDebiansPlaces)
{
    const std::set<std::string> expected {
        "usr/bin/saverhost",
        kLib + "/saverhost/libsaverplatform.so",
        kLib + "/saverhost/libsaverfonts.so",
        kLib + "/saverhost/saverhost-daemon",
        kLib + "/saverhost/libsaverhost-x11.so",
        kLib + "/saverhost/libsaverhost-wayland.so",
        kLib + "/saverhost/add-ons/OrrenKorve.so",
        "usr/libexec/xscreensaver/orrenkorve",
        "usr/share/xscreensaver/config/orrenkorve.xml",
        "usr/share/applications/screensavers/orrenkorve.desktop",
        "usr/share/man/man1/saverhost.1.gz",
        "usr/share/man/man6/orrenkorve.6.gz",
        "usr/share/doc/saverhost/copyright",
        "usr/share/doc/saverhost/changelog.gz",
        "usr/share/doc/saverhost/saverhost.conf",
        "usr/share/doc/saverhost/options.md",
        "usr/lib/systemd/user/saverhost.service",
    };
    EXPECT_EQ(Files("saverhost"), expected);
}

TEST_F(Packages, TheSdkIsInTheDevPackageAndNothingIsInBoth)
{
    std::set<std::string> dev = Files("saverhost-dev");
    const std::vector<std::string> wanted { "usr/bin/saver_rescomp",
        "usr/share/man/man1/saver_rescomp.1.gz", "usr/include/saverhost/Module.h",
        "usr/include/saverhost/app/BMessage.h", "usr/include/saverhost/framework/BlanketModule.h",
        kLib + "/saverhost/libsaverhost-framework.a",
        kLib + "/cmake/saverhost/saverhostConfig.cmake",
        kLib + "/cmake/saverhost/saverhostConfigVersion.cmake",
        kLib + "/cmake/saverhost/saverhostTargets.cmake", kLib + "/pkgconfig/saverhost.pc",
        "usr/share/doc/saverhost-dev/copyright", "usr/share/doc/saverhost-dev/changelog.gz",
        "usr/share/doc/saverhost-dev/resource-syntax.md",
        "usr/share/doc/saverhost-dev/writing-an-addon.md",
        "usr/share/doc/saverhost-dev/examples/Example/CMakeLists.txt",
        "usr/share/doc/saverhost-dev/examples/Example/Example.cpp",
        "usr/share/doc/saverhost-dev/examples/Example/Example.resources" };
    for (const std::string& file : wanted)
        EXPECT_TRUE(dev.count(file)) << file;
    // Only the SDK's own places.
    const std::vector<std::string> places { "usr/bin/saver_rescomp",
        "usr/share/man/man1/saver_rescomp.1.gz", "usr/include/saverhost/",
        kLib + "/saverhost/libsaverhost-framework.a", kLib + "/cmake/saverhost/",
        kLib + "/pkgconfig/saverhost.pc", "usr/share/doc/saverhost-dev/" };
    for (const std::string& file : dev) {
        bool placed = false;
        for (const std::string& place : places)
            placed = placed || file.rfind(place, 0) == 0;
        EXPECT_TRUE(placed) << file;
    }
    for (const std::string& file : Files("saverhost"))
        EXPECT_FALSE(dev.count(file)) << file;
}

TEST_F(Packages, FieldsNameTheLibrariesUsedAndTheDevPackageNeedsItsRuntime)
{
    EXPECT_EQ(Field("saverhost", "Package"), "saverhost");
    EXPECT_EQ(Field("saverhost", "Version"), PACKAGE_VERSION);
    // dpkg-shlibdeps' answer: the libraries' packages with their versions.
    std::string depends = Field("saverhost", "Depends");
    for (const char* library : { "libc6 (>= ", "libstdc++6 (>= ", "libpng16-16 (>= ",
             "libfreetype6 (>= ", "libfontconfig1 (>= ", "libsystemd0 (>= " })
        EXPECT_NE(depends.find(library), std::string::npos) << depends;
    EXPECT_EQ(depends.find("saverhost"), std::string::npos) << depends;

    EXPECT_EQ(Field("saverhost-dev", "Package"), "saverhost-dev");
    std::string devDepends = Field("saverhost-dev", "Depends");
    EXPECT_NE(
        devDepends.find(std::string("saverhost (= ") + PACKAGE_VERSION + ")"), std::string::npos)
        << devDepends;
    EXPECT_NE(devDepends.find("libc6 (>= "), std::string::npos) << devDepends;
}

TEST_F(Packages, BinariesAreStrippedAndTheAddOnKeepsItsResources)
{
    int binaries = 0;
    for (const fs::path& entry : Binaries()) {
        binaries++;
        ChildResult r = Run("readelf", { "-S", "-W", entry });
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_EQ(r.out.find(" .symtab "), std::string::npos) << entry;
        EXPECT_EQ(r.out.find(" .debug_"), std::string::npos) << entry;
        if (entry.filename() == "OrrenKorve.so") {
            EXPECT_NE(r.out.find(" .saver_resources "), std::string::npos);
        }
    }
    // saverhost, its daemon and display drivers, saver_rescomp, the platform library and its font
    // module, and the add-on.
    EXPECT_EQ(binaries, 8);
}

// A folder a run path names is searched for every library the program loads: only the folder of
// the platform library, never a program's or add-on's own folder, which may be another's to write.
TEST_F(Packages, RunPathsNameTheLibraryFolderOnly)
{
    const fs::path library = fs::canonical(kRoot + "/" + kLib + "/saverhost");
    int binaries = 0;
    for (const fs::path& entry : Binaries()) {
        binaries++;
        ChildResult r = Run("readelf", { "-d", "-W", entry });
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        for (const std::string& line : lines_of(r.out)) {
            // " 0x... (RUNPATH)            Library runpath: [$ORIGIN/../lib/...]"
            const std::string::size_type open = line.find("path: [");
            if (line.find("PATH)") == std::string::npos || open == std::string::npos)
                continue;
            std::istringstream paths(line.substr(open + 7, line.rfind(']') - open - 7));
            for (std::string path; std::getline(paths, path, ':');) {
                SCOPED_TRACE(entry.string() + ": " + path);
                ASSERT_EQ(path.rfind("$ORIGIN/", 0) == 0 || path == "$ORIGIN", true);
                const fs::path named = entry.parent_path().string() + path.substr(7);
                EXPECT_EQ(fs::weakly_canonical(named), library);
            }
        }
    }
    EXPECT_EQ(binaries, 8);
}

TEST_F(Packages, LintianFindsNoErrors)
{
    if (!program_in_path("lintian"))
        GTEST_SKIP() << "lintian is not installed";
    ChildResult r = Run("lintian", { Deb("saverhost"), Deb("saverhost-dev") });
    // Names each error line in the output; warnings, which start with "W: ", don't match here.
    for (const std::string& line : lines_of(r.out))
        EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
    // 2 when it found errors; 1 when it could not run.
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
}

TEST_F(Packages, TheUnpackedTreeRunsItsOwnAddOnFromAnywhere)
{
    // Found from the program's own place: nothing of this build's folders or prefix is in it.
    ChildResult list = RunFromRoot("usr/bin/saverhost", { "list" });
    ASSERT_EQ(list.exitStatus, 0) << list.err;
    EXPECT_NE(list.out.find(kRoot + "/" + kLib + "/saverhost/add-ons:\n"), std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find("  * OrrenKorve  " PACKAGE_VERSION " "), std::string::npos) << list.out;
    // Of /usr/local only the add-on folder that an SDK's default install fills.
    const std::string local = "/usr/local/" + kLib.substr(4) + "/saverhost/add-ons:";
    for (std::string::size_type at = 0;
         (at = list.out.find("/usr/local/", at)) != std::string::npos; at++)
        EXPECT_EQ(list.out.compare(at, local.size(), local), 0) << list.out;

    std::string snapshot = fDir / "saved.png";
    ChildResult save = RunFromRoot("usr/bin/saverhost",
        { "save", "--headless", "--duration", "0.3", "--size", "64x48", "--snapshot", snapshot });
    EXPECT_EQ(save.exitStatus, 0) << save.err;
    EXPECT_FALSE(Image::Read(snapshot).IsEmpty());
    EXPECT_TRUE(file_exists(fDir / "config/saverhost/OrrenKorve.so.settings"));

    // The X11 driver's module is found in the package's place for it: it is what says that the
    // display cannot be opened.
    ChildResult x11 = RunFromRoot("usr/bin/saverhost", { "save", "--duration", "0.1" }, ":59997");
    EXPECT_EQ(x11.exitStatus, 1) << x11.err;
    EXPECT_NE(x11.err.find("cannot open display :59997"), std::string::npos) << x11.err;

    // The settings panel draws text: the font module is loaded from beside the platform library.
    ChildResult panel = RunFromRoot("usr/bin/saverhost",
        { "config", "--headless", "--duration", "0.3", "--size", "320x240", "--settings",
            fDir / "panel.settings" },
        nullptr, { { "LD_DEBUG", "files" } });
    EXPECT_EQ(panel.exitStatus, 0) << panel.err;
    bool fontsFromTheTree = false;
    for (const std::string& line : lines_of(panel.err))
        fontsFromTheTree = fontsFromTheTree
            || (line.find("file=" + kRoot + "/") != std::string::npos
                && line.find("/libsaverfonts.so [0];  dynamically loaded") != std::string::npos);
    EXPECT_TRUE(fontsFromTheTree) << panel.err.substr(0, 4000);

    // `saverhost daemon` runs the daemon's program from the package's place for it.
    ChildResult check = RunFromRoot("usr/bin/saverhost", { "daemon", "--check" });
    EXPECT_EQ(check.exitStatus, 0) << check.err;
    EXPECT_NE(check.out.find("# the settings in effect"), std::string::npos) << check.out;

    // The hack finds the saverhost of its own tree.
    ChildResult hack = RunFromRoot("usr/libexec/xscreensaver/orrenkorve",
        { "--headless", "--duration", "0.3", "--settings", fDir / "hack.settings" });
    EXPECT_EQ(hack.exitStatus, 0) << hack.err;
    EXPECT_TRUE(file_exists(fDir / "hack.settings"));
}

// `ps` shows the hack's saverhost as /usr/bin/saverhost, not .../xscreensaver/../../bin/saverhost.
TEST_F(Packages, TheHackExecsSaverhostByItsResolvedPath)
{
    ChildProcess hack(fDir.Path());
    hack.SetEnv("HOME", fDir / "home");
    hack.SetEnv("XDG_CONFIG_HOME", fDir / "config");
    for (const char* unset : { "DISPLAY", "WAYLAND_DISPLAY", "XSCREENSAVER_WINDOW" })
        hack.SetEnv(unset, std::nullopt);
    ASSERT_TRUE(hack.Start(kRoot + "/usr/libexec/xscreensaver/orrenkorve",
        { "--headless", "--duration", "30", "--settings", fDir / "hack.settings" }))
        << hack.StartError();
    const std::string saverhost = fs::canonical(kRoot + "/usr/bin/saverhost").string();
    const std::string cmdline = "/proc/" + std::to_string(hack.Pid()) + "/cmdline";
    std::string program;
    // The shell, until it execs saverhost.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (program != saverhost && hack.Running() && std::chrono::steady_clock::now() < deadline) {
        const std::string text = read_file(cmdline);
        program = text.substr(0, text.find('\0'));
        if (program != saverhost)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(program, saverhost);
    hack.Signal(SIGTERM);
    ChildResult r = hack.Wait(20);
    EXPECT_FALSE(r.timedOut) << r.err;
}

TEST_F(Packages, ManualPagesFormatWithoutWarnings)
{
    if (!program_in_path("groff"))
        GTEST_SKIP() << "groff is not installed";
    for (const char* page : { "usr/share/man/man1/saverhost.1.gz",
             "usr/share/man/man6/orrenkorve.6.gz", "usr/share/man/man1/saver_rescomp.1.gz" }) {
        SCOPED_TRACE(page);
        // groff's -z drops the formatted page and -ww turns on all warnings, so what is left is on
        // the error stream.
        ChildResult r
            = Run("/bin/sh", { "-c", "gzip -dc \"$0\" | groff -man -z -ww", kRoot + "/" + page },
                { { "LC_ALL", "C.UTF-8" } });
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        // A pipeline's status is that of its last command, so a failing gzip shows up here and not
        // in the check above.
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(Packages, TheDesktopEntryRunsTheInstalledHack)
{
    // The file is read from the unpacked tree, but the paths inside it are those of an installed
    // package, without kRoot.
    std::string entry
        = read_file(kRoot + "/usr/share/applications/screensavers/orrenkorve.desktop");
    // Whole lines are looked up, in any order, so a "TryExec=" line can't pass for the "Exec="
    // one.
    std::set<std::string> lines;
    for (const std::string& line : lines_of(entry))
        lines.insert(line);
    for (const char* line :
        { "[Desktop Entry]", "Name=OrrenKorve", "Exec=/usr/libexec/xscreensaver/orrenkorve --root",
            "TryExec=/usr/libexec/xscreensaver/orrenkorve", "Type=Application",
            "Categories=Screensaver;" })
        EXPECT_TRUE(lines.count(line)) << line << " not in\n" << entry;
}

// The daemon's user unit runs the installed program, ends with the session and is not enabled
// by the package (no link in a .wants folder).
TEST_F(Packages, TheUserUnitRunsTheInstalledDaemonWithTheSession)
{
    std::set<std::string> lines;
    for (const std::string& line :
        lines_of(read_file(kRoot + "/usr/lib/systemd/user/saverhost.service")))
        lines.insert(line);
    for (const char* line : { "ExecStart=/usr/bin/saverhost daemon",
             "PartOf=graphical-session.target", "WantedBy=graphical-session.target" })
        EXPECT_TRUE(lines.count(line)) << line;
    for (const std::string& file : Files("saverhost"))
        EXPECT_EQ(file.find(".wants/"), std::string::npos) << file;
}

} // namespace
