// The SDK as installed into a prefix of its own, with the example add-on built out of this tree
// against it and installed there too (the fixture sdk.install, BuildExample.cmake): what the
// install holds, and the example run, listed and inspected by the installed saverhost.
#include "ChildProcess.h"
#include "HostTestFiles.h"
#include "TestUser.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string kPrefix = SDK_PREFIX;
const std::string kSaverhost = kPrefix + "/bin/saverhost";
const std::string kPlatformDir = kPrefix + "/" + SDK_LIBDIR + "/saverhost";
const std::string kAddonDir = kPlatformDir + "/add-ons";
const std::string kIncludeDir = kPrefix + "/include/saverhost";

class InstalledSdk : public testing::Test {
protected:
    ChildResult Saverhost(const std::vector<std::string>& args)
    {
        return run_child(fDir.Path(), kSaverhost, args,
            { { "XDG_CONFIG_HOME", fDir / "config" }, { "HOME", fDir / "home" },
                { "DISPLAY", std::nullopt }, { "WAYLAND_DISPLAY", std::nullopt },
                { "XSCREENSAVER_WINDOW", std::nullopt } },
            60);
    }

    // A short headless run of the example from the install; its snapshot's lit pixels.
    int SaveExample(const std::string& settings)
    {
        std::string snapshot = fDir / "snapshot.png";
        ChildResult r = Saverhost({ "save", "--headless", "--duration", "0.5", "--size", "320x240",
            "--settings", settings, "--snapshot", snapshot, "Example" });
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        Image image = Image::Read(snapshot);
        EXPECT_FALSE(image.IsEmpty());
        int lit = 0;
        for (const rgb_color& c : image.pixels)
            lit += c.red > 40 || c.green > 40 || c.blue > 40;
        return lit;
    }

    int32 StoredStars(const std::string& settings)
    {
        BMessage message;
        int32 stars = -1;
        EXPECT_TRUE(read_settings(settings, &message)) << settings;
        message.FindInt32("stars", &stars);
        return stars;
    }

    // `command` run by /bin/sh in the test's folder, with pkg-config finding this install.
    ChildResult Shell(const std::string& command)
    {
        return run_child(fDir.Path(), "/bin/sh", { "-c", "cd \"$0\" && " + command, fDir.Path() },
            { { "PKG_CONFIG_PATH", kPrefix + "/" + SDK_LIBDIR + "/pkgconfig" } }, 100);
    }

    TempFolder fDir;
};

std::string line_starting(const std::string& text, const std::string& start)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(start, 0) == 0)
            return line;
    }
    return std::string();
}

// The ELF files of the install: programs, libraries and add-ons.
std::vector<std::string> installed_elf_files()
{
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kPrefix)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        char magic[4] = {};
        in.read(magic, 4);
        if (in
            && std::string(magic, 4)
                == "\x7f"
                   "ELF")
            files.push_back(entry.path().string());
    }
    return files;
}

// What is wrong with the run path entries of `file`: one that is empty or not anchored at / or
// $ORIGIN is looked up from wherever the program happens to run; one that reaches the prefix
// itself (or above it) looks for libraries where there are none of ours.
std::vector<std::string> run_path_faults(const TempFolder& scratch, const std::string& file)
{
    std::vector<std::string> faults;
    ChildResult r = run_child(scratch.Path(), "readelf", { "-d", file });
    if (r.exitStatus != 0)
        return { "readelf: " + r.err };
    const fs::path prefix = fs::weakly_canonical(kPrefix);
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        // " 0x...1d (RUNPATH)            Library runpath: [a:b]", and the same for RPATH.
        size_t open = line.find("path: [");
        size_t close = line.rfind(']');
        if ((line.find("(RUNPATH)") == std::string::npos
                && line.find("(RPATH)") == std::string::npos)
            || open == std::string::npos || close == std::string::npos || close < open)
            continue;
        std::string value = line.substr(open + 7, close - (open + 7));
        std::string entries = value + ":";
        for (size_t start = 0, end; (end = entries.find(':', start)) != std::string::npos;
             start = end + 1) {
            std::string entry = entries.substr(start, end - start);
            const std::string origin = "$ORIGIN";
            if (entry.rfind(origin, 0) == 0) {
                fs::path folder = fs::weakly_canonical(
                    fs::path(file).parent_path() / ("." + entry.substr(origin.size())));
                fs::path inside = folder.lexically_relative(prefix);
                if (inside.empty() || inside == "." || *inside.begin() == "..")
                    faults.push_back("'" + entry + "' (" + folder.string() + ") in " + value);
            } else if (entry.rfind("/", 0) != 0) {
                faults.push_back("'" + entry + "' in " + value);
            }
        }
    }
    return faults;
}

TEST_F(InstalledSdk, RunPathsHaveNoEmptyRelativeOrPrefixEntries)
{
    std::vector<std::string> files = installed_elf_files();
    std::set<std::string> names;
    for (const std::string& file : files)
        names.insert(fs::path(file).filename().string());
    for (const char* expected :
        { "saverhost", "saver_rescomp", "libsaverplatform.so", "OrrenKorve.so", "Example.so" })
        EXPECT_TRUE(names.count(expected)) << expected;
    for (const std::string& file : files)
        EXPECT_EQ(run_path_faults(fDir, file), std::vector<std::string> {}) << file;
}

TEST_F(InstalledSdk, HeadersIncludeOnlyInstalledHeaders)
{
    int headers = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kIncludeDir)) {
        if (!entry.is_regular_file())
            continue;
        headers++;
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            const std::string directive = "#include \"";
            size_t end = line.find('"', directive.size());
            if (line.rfind(directive, 0) != 0 || end == std::string::npos)
                continue;
            // Found as the module's build finds it: beside the header, from include/saverhost or
            // from include/saverhost/framework.
            std::string name = line.substr(directive.size(), end - directive.size());
            bool found = fs::exists(entry.path().parent_path() / name)
                || fs::exists(kIncludeDir + "/" + name)
                || fs::exists(kIncludeDir + "/framework/" + name);
            EXPECT_TRUE(found) << entry.path() << " includes " << name << ", not installed";
        }
    }
    EXPECT_GT(headers, 10);
    for (const char* header :
        { "Module.h", "framework/BlanketModule.h", "framework/ModuleEntryPoints.h",
            "interface/BView.h", "app/BMessage.h", "kernel/Kernel.h" })
        EXPECT_TRUE(fs::exists(kIncludeDir + "/" + header)) << header;
    // The platform's inside stays inside.
    for (const char* header : { "interface/ViewTree.h", "interface/ViewPainter.h",
             "interface/DrawingPace.h", "interface/FreeTypeFace.h", "kernel/ThreadRecord.h",
             "kernel/Futex.h", "app/FlatReader.h" })
        EXPECT_FALSE(fs::exists(kIncludeDir + "/" + header)) << header;
}

TEST_F(InstalledSdk, HeaderCommentsNameOnlyWhatIsInstalled)
{
    // This tree's own CMake functions and folders are nowhere in an install.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kIncludeDir)) {
        if (!entry.is_regular_file())
            continue;
        std::string text = read_file(entry.path());
        for (const char* inside :
            { "add_blanket_module", "add_saver_resources", "blanket_framework", "tests/", "julia/",
                "credits/", "resource-format/", "host/display", "host/info" })
            EXPECT_EQ(text.find(inside), std::string::npos) << entry.path() << " names " << inside;
    }
}

TEST_F(InstalledSdk, ExampleRunsAndKeepsItsSettingsAcrossRestarts)
{
    // The first run has no settings: the module's default is written back.
    std::string settings = fDir / "Example.settings";
    EXPECT_GT(SaveExample(settings), 20);
    EXPECT_EQ(StoredStars(settings), 120);

    struct Case {
        int32 stored;
        int32 kept; // what the next run writes back
        bool dark; // no star on screen
    };
    const Case cases[] = {
        { 0, 0, true }, { 700, 700, false }, { 5000, 120, false }, // out of range: the default
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        BMessage message;
        message.AddInt32("stars", c.stored);
        std::string flat(size_t(message.FlattenedSize()), '\0');
        ASSERT_EQ(message.Flatten(flat.data(), ssize_t(flat.size())), B_OK);
        write_file(settings, flat);
        // Two runs: what the first writes back, the second reads.
        for (int run = 0; run < 2; run++) {
            int lit = SaveExample(settings);
            if (c.dark)
                EXPECT_EQ(lit, 0);
            else
                EXPECT_GT(lit, 20);
            EXPECT_EQ(StoredStars(settings), c.kept);
        }
    }
}

TEST_F(InstalledSdk, ExamplePanelHasALabelAboveALivePreview)
{
    std::string snapshot = fDir / "panel.png";
    ChildResult r = Saverhost({ "config", "--headless", "--duration", "0.5", "--size", "320x240",
        "--settings", fDir / "Example.settings", "--snapshot", snapshot, "Example" });
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    Image image = Image::Read(snapshot);
    ASSERT_FALSE(image.IsEmpty());
    // The preview's black area, below the label and inside the margins.
    int black = 0, lit = 0;
    for (int y = 45; y < image.height - 12; y++) {
        for (int x = 12; x < image.width - 12; x++) {
            rgb_color c = image.At(x, y);
            black += c.red == 0 && c.green == 0 && c.blue == 0;
            lit += c.red > 40 || c.green > 40 || c.blue > 40;
        }
    }
    int area = (image.height - 57) * (image.width - 24);
    EXPECT_GT(black, area * 9 / 10);
    EXPECT_GT(lit, 0);
    // The label's text: dark on the light view above the preview.
    int ink = 0, light = 0;
    for (int y = 12; y < 29; y++) {
        for (int x = 12; x < 150; x++) {
            rgb_color c = image.At(x, y);
            ink += c.red < 100 && c.green < 100 && c.blue < 100;
            light += c.red > 200 && c.green > 200 && c.blue > 200;
        }
    }
    EXPECT_GT(ink, 30);
    EXPECT_GT(light, ink);
}

TEST_F(InstalledSdk, InfoAndListReadTheExamplesResources)
{
    ChildResult info = Saverhost({ "info", "Example" });
    ASSERT_EQ(info.exitStatus, 0) << info.err;
    EXPECT_NE(info.out.find("\"application/x-vnd.saverhost-Example\""), std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("version 1.0.0"), std::string::npos) << info.out;

    ChildResult list = Saverhost({ "list" });
    ASSERT_EQ(list.exitStatus, 0) << list.err;
    EXPECT_NE(list.out.find(kAddonDir + ":\n"), std::string::npos) << list.out;
    std::string example = line_starting(list.out, "    Example ");
    EXPECT_NE(example.find(" 1.0.0 "), std::string::npos) << list.out;
    EXPECT_NE(example.find(" \"A calm starfield"), std::string::npos) << list.out;
    EXPECT_NE(line_starting(list.out, "  * OrrenKorve ").find(" 1.0.1 "), std::string::npos)
        << list.out;
}

TEST_F(InstalledSdk, PackagesCarryTheProjectVersion)
{
    std::string pkgconfig = kPrefix + "/" + SDK_LIBDIR + "/pkgconfig";
    ChildResult r = run_child(fDir.Path(), "pkg-config", { "--modversion", "saverhost" },
        { { "PKG_CONFIG_PATH", pkgconfig } });
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, std::string(SDK_VERSION) + "\n");
    std::string version
        = read_file(kPrefix + "/" + SDK_LIBDIR + "/cmake/saverhost/saverhostConfigVersion.cmake");
    EXPECT_NE(version.find("\"" SDK_VERSION "\""), std::string::npos);
}

// An author without CMake: the compiler, `pkg-config --cflags --libs saverhost`, and the resource
// compiler (pkg-config's variable `rescomp`) writing an object of the resources to link in. The
// linker's garbage collection and strip leave the resources where saverhost reads them. The
// PKG_CONFIG_PATH is relative, as an author's in the prefix or beside it may be: the add-on's run
// path must not be relative all the same.
TEST_F(InstalledSdk, PkgConfigBuildsAnAddonWithItsResourcesThatSaverhostRuns)
{
    std::string addon = fDir / "ByHand.so";
    const std::string pkgconfig
        = fs::relative(kPrefix + "/" + SDK_LIBDIR + "/pkgconfig", fDir.Path()).string();
    std::string command = "set -e; export PKG_CONFIG_PATH=" + pkgconfig + "; "
        + "rescomp=$(pkg-config --variable=rescomp saverhost); "
        + "\"$rescomp\" --object resources.o " + EXAMPLE_SOURCES + "/Example.resources; "
        + CXX_COMPILER + " " + SANITIZE_FLAGS
        + " -shared -fPIC -fvisibility=hidden -Wl,--gc-sections -o " + addon + " " + EXAMPLE_SOURCES
        + "/Example.cpp " + EXAMPLE_SOURCES + "/ExampleSaver.cpp " + EXAMPLE_SOURCES
        + "/ExampleConfig.cpp resources.o $(pkg-config --cflags --libs saverhost); " + "strip "
        + addon;
    ChildResult build = Shell(command);
    ASSERT_EQ(build.exitStatus, 0) << build.err;
    EXPECT_EQ(run_path_faults(fDir, addon), std::vector<std::string> {});

    ChildResult r = Saverhost({ "save", "--headless", "--duration", "0.3", "--settings",
        fDir / "ByHand.settings", addon });
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(StoredStars(fDir / "ByHand.settings"), 120);

    ChildResult info = Saverhost({ "info", addon });
    ASSERT_EQ(info.exitStatus, 0) << info.err;
    EXPECT_NE(info.out.find("\"application/x-vnd.saverhost-Example\""), std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("BEOS:M:STD_ICON"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("version 1.0.0"), std::string::npos) << info.out;
    // The object asks for no executable stack, so the add-on has none.
    ChildResult segments = run_child(fDir.Path(), "readelf", { "-l", "-W", addon });
    std::string stack = line_starting(segments.out, "  GNU_STACK");
    EXPECT_NE(stack.find(" RW "), std::string::npos) << segments.out;
}

// A module that forgot instantiate_module fails to link, on either route, instead of failing to
// load ("undefined symbol") once it is run.
TEST_F(InstalledSdk, AMissingInstantiateModuleFailsTheLink)
{
    write_file(fDir / "Forgetful.cpp",
        "#include <saverhost/Module.h>\n"
        "class Forgetful : public BlanketModule {\n"
        "public:\n"
        "    explicit Forgetful(BMessage* archive) : BlanketModule(archive) { }\n"
        "};\n"
        "Forgetful* make(BMessage* archive) { return new Forgetful(archive); }\n");
    ChildResult byHand = Shell(std::string(CXX_COMPILER) + " " + SANITIZE_FLAGS
        + " -shared -fPIC -fvisibility=hidden -o Forgetful.so Forgetful.cpp "
          "$(pkg-config --cflags --libs saverhost)");
    EXPECT_NE(byHand.exitStatus, 0);
    EXPECT_NE(byHand.err.find("instantiate_module"), std::string::npos) << byHand.err;
    EXPECT_FALSE(fs::exists(fDir / "Forgetful.so"));

    write_file(fDir / "CMakeLists.txt",
        "cmake_minimum_required(VERSION 3.25)\n"
        "project(Forgetful LANGUAGES C CXX)\n"
        "find_package(saverhost REQUIRED)\n"
        "saverhost_add_module(Forgetful NO_INSTALL Forgetful.cpp)\n");
    ChildResult configure = run_child(fDir.Path(), CMAKE_COMMAND,
        { "-S", fDir.Path(), "-B", fDir / "build", "-DCMAKE_PREFIX_PATH=" + kPrefix,
            "-DCMAKE_CXX_COMPILER=" CXX_COMPILER, "-DCMAKE_CXX_FLAGS=" SANITIZE_FLAGS,
            "-DCMAKE_MODULE_LINKER_FLAGS=" SANITIZE_FLAGS, "-DSANITIZE=" SANITIZE },
        {}, 100);
    ASSERT_EQ(configure.exitStatus, 0) << configure.out << configure.err;
    ChildResult build
        = run_child(fDir.Path(), CMAKE_COMMAND, { "--build", fDir / "build" }, {}, 100);
    EXPECT_NE(build.exitStatus, 0);
    EXPECT_NE((build.out + build.err).find("instantiate_module"), std::string::npos)
        << build.out << build.err;
}

// A user without root, as the example's README tells: the add-on built (Release unless told),
// installed with `--prefix ~/.local` into the user's own add-on folder, and run from there by the
// installed saverhost, whose own Example it hides.
TEST_F(InstalledSdk, AUserInstallsAnAddonOfTheirOwnAndSaverhostRunsIt)
{
    std::string why;
    std::optional<TestUser::Ids> user = TestUser::Get(&why);
    if (!user)
        GTEST_SKIP() << why;
    ASSERT_EQ(chmod(fDir.Path().c_str(), 0755), 0);
    const std::string home = fDir / "home";
    ASSERT_TRUE(fs::create_directory(home));
    ASSERT_EQ(chown(home.c_str(), user->uid, user->gid), 0);
    auto as_user = [&](const std::string& program, const std::vector<std::string>& args) {
        ChildProcess child(fDir.Path());
        for (const auto& [name, value] : std::map<std::string, std::optional<std::string>> {
                 { "HOME", home }, { "XDG_CONFIG_HOME", std::nullopt }, { "DISPLAY", std::nullopt },
                 { "WAYLAND_DISPLAY", std::nullopt }, { "XSCREENSAVER_WINDOW", std::nullopt },
                 { "SAVERHOST_ADDON_PATH", std::nullopt } })
            child.SetEnv(name, value);
        child.RunAs(user->uid, user->gid);
        EXPECT_TRUE(child.Start(program, args)) << child.StartError();
        return child.Wait(200);
    };

    const std::string build = home + "/build";
    ChildResult configure = as_user(CMAKE_COMMAND,
        { "-S", EXAMPLE_SOURCES, "-B", build, "-DCMAKE_PREFIX_PATH=" + kPrefix,
            "-DCMAKE_CXX_COMPILER=" CXX_COMPILER, "-DCMAKE_CXX_FLAGS=" SANITIZE_FLAGS,
            "-DCMAKE_MODULE_LINKER_FLAGS=" SANITIZE_FLAGS, "-DSANITIZE=" SANITIZE });
    ASSERT_EQ(configure.exitStatus, 0) << configure.out << configure.err;
    EXPECT_NE(read_file(build + "/CMakeCache.txt").find("\nCMAKE_BUILD_TYPE:STRING=Release\n"),
        std::string::npos);
    ChildResult made = as_user(CMAKE_COMMAND, { "--build", build, "-j", "2" });
    ASSERT_EQ(made.exitStatus, 0) << made.out << made.err;
    ChildResult installed
        = as_user(CMAKE_COMMAND, { "--install", build, "--prefix", home + "/.local" });
    ASSERT_EQ(installed.exitStatus, 0) << installed.out << installed.err;
    const std::string own = home + "/.local/lib/saverhost/add-ons";
    ASSERT_TRUE(fs::is_regular_file(own + "/Example.so")) << installed.out;

    ChildResult list = as_user(kSaverhost, { "list" });
    ASSERT_EQ(list.exitStatus, 0) << list.err;
    const std::string::size_type mine = list.out.find(own + ":\n");
    const std::string::size_type theirs = list.out.find(kAddonDir + ":\n");
    ASSERT_NE(mine, std::string::npos) << list.out;
    ASSERT_NE(theirs, std::string::npos) << list.out;
    EXPECT_LT(mine, theirs) << list.out;
    EXPECT_NE(list.out.find(" 1.0.0    \"A calm starfield", mine), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("hidden by " + own + "/Example.so", theirs), std::string::npos)
        << list.out;

    ChildResult save = as_user(
        kSaverhost, { "save", "--headless", "--duration", "0.3", "--size", "64x48", "Example" });
    EXPECT_EQ(save.exitStatus, 0) << save.err;
    EXPECT_EQ(StoredStars(home + "/.config/saverhost/Example.so.settings"), 120);
}

} // namespace
