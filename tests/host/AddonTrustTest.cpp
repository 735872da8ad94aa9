// Where saverhost loads add-ons from: folders and files of the user's or root's that nobody else
// may change, links followed only as the settings' are, and every search folder shown by `list`
// in its order, with the add-ons that earlier ones hide and the folders it refuses.
#include "SaverhostFixture.h"
#include "TestUser.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

enum class Owner { me, root, other };
// How the search folder reaches the add-on: directly, by a link of the runner's (or another
// user's) to the file in the case's folder, or as a link of the runner's to that folder.
enum class Route { direct, myLinkToFile, othersLinkToFile, myLinkToFolder };

struct Case {
    const char* what;
    Owner folderOwner;
    mode_t folderMode;
    Owner fileOwner;
    mode_t fileMode;
    Route route;
    // The refusal, with {folder}, {file}, {link}, {me} and {other} filled in; null: it loads.
    const char* refusal;
};

std::string filled(std::string text, const std::map<std::string, std::string>& values)
{
    for (const auto& [key, value] : values) {
        for (std::string::size_type at; (at = text.find(key)) != std::string::npos;)
            text.replace(at, key.size(), value);
    }
    return text;
}

std::string user_name(uid_t uid)
{
    const passwd* entry = getpwuid(uid);
    return entry ? entry->pw_name : std::to_string(uid);
}

struct Runner {
    uid_t uid;
    gid_t gid;
    uid_t other; // a user who is neither the runner nor root
};

class AddonTrust : public Saverhost {
protected:
    // The runners: root, and the test user, each with another user to refuse.
    std::vector<Runner> Runners()
    {
        std::vector<Runner> runners;
        std::string why;
        std::optional<TestUser::Ids> user = TestUser::Get(&why);
        const passwd* nobody = getpwnam("nobody");
        if (!user || nobody == nullptr || geteuid() != 0) {
            ADD_FAILURE() << "root, " << TestUser::kName << " and nobody are needed: " << why;
            return runners;
        }
        runners.push_back({ 0, 0, user->uid });
        runners.push_back({ user->uid, user->gid, nobody->pw_uid });
        return runners;
    }

    static uid_t uid_of(Owner owner, const Runner& runner)
    {
        return owner == Owner::me ? runner.uid : owner == Owner::root ? 0 : runner.other;
    }

    // A short headless run of the add-on `name`, found in the search folders.
    std::vector<std::string> ProbeRunOf(const std::string& name)
    {
        std::vector<std::string> args = ProbeRun("save");
        args.back() = name;
        return args;
    }

    // `save NAME` as the runner, with SAVERHOST_ADDON_PATH set to `path`.
    ChildResult SaveAs(const Runner& runner, const std::string& home, const std::string& path,
        const std::string& name)
    {
        ChildProcess child(fDir.Path());
        for (const auto& [variable, value] : Env({ { "SAVERHOST_ADDON_PATH", path },
                 { "HOME", home }, { "XDG_CONFIG_HOME", home + "/config" } }))
            child.SetEnv(variable, value);
        child.RunAs(runner.uid, runner.gid);
        EXPECT_TRUE(child.Start(SAVERHOST,
            { "save", "--headless", "--duration", "0.1", "--settings", home + "/Trusty.settings",
                name }))
            << child.StartError();
        return child.Wait(30);
    }
};

void make_folder(const std::string& path, uid_t owner, mode_t mode)
{
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path;
    ASSERT_EQ(chown(path.c_str(), owner, owner == 0 ? 0 : gid_t(-1)), 0) << path;
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

void make_link(const std::string& target, const std::string& path, uid_t owner)
{
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
    ASSERT_EQ(lchown(path.c_str(), owner, gid_t(-1)), 0) << path;
}

TEST_F(AddonTrust, LoadsOnlyWhatNoOtherUserCouldHaveChanged)
{
    const std::string addon = read_file(HOST_PROBE);
    ASSERT_FALSE(addon.empty());
    const char* kOwned
        = "add-on folder {folder} is owned by {other}; refusing to load from it as {me}";
    const char* kWritable
        = "add-on folder {folder} is writable by others; refusing to load from it "
          "(chmod go-w {folder})";
    const Case cases[] = {
        { "mine", Owner::me, 0755, Owner::me, 0644, Route::direct, nullptr },
        { "root's", Owner::root, 0755, Owner::root, 0644, Route::direct, nullptr },
        { "root's file in my folder", Owner::me, 0755, Owner::root, 0644, Route::direct, nullptr },
        { "another user's folder", Owner::other, 0755, Owner::other, 0644, Route::direct, kOwned },
        { "another user's file", Owner::me, 0755, Owner::other, 0644, Route::direct,
            "add-on file {file} is owned by {other}; refusing to load it as {me}" },
        { "group-writable folder", Owner::me, 0775, Owner::me, 0644, Route::direct, kWritable },
        { "world-writable folder", Owner::me, 0757, Owner::me, 0644, Route::direct, kWritable },
        { "sticky world-writable folder", Owner::root, 01777, Owner::me, 0644, Route::direct,
            kWritable },
        { "group-writable file", Owner::me, 0755, Owner::me, 0664, Route::direct,
            "add-on file {file} is writable by others; refusing to load it (chmod go-w {file})" },
        { "world-writable file", Owner::me, 0755, Owner::me, 0646, Route::direct,
            "add-on file {file} is writable by others; refusing to load it (chmod go-w {file})" },
        { "my link to my file", Owner::me, 0755, Owner::me, 0644, Route::myLinkToFile, nullptr },
        { "my link to my folder", Owner::me, 0755, Owner::me, 0644, Route::myLinkToFolder,
            nullptr },
        { "another user's link to my file", Owner::me, 0755, Owner::me, 0644,
            Route::othersLinkToFile,
            "refusing to follow the symbolic link {link}: it belongs to {other}" },
        { "my link to another user's folder", Owner::other, 0755, Owner::other, 0644,
            Route::myLinkToFile, kOwned },
        { "my link to another user's file", Owner::me, 0755, Owner::other, 0644,
            Route::myLinkToFile, "add-on file {file} is owned by {other}; refusing to load it" },
        { "my link to a group-writable folder", Owner::me, 0775, Owner::me, 0644,
            Route::myLinkToFile, kWritable },
        { "my link to a world-writable file", Owner::me, 0755, Owner::me, 0646, Route::myLinkToFile,
            "add-on file {file} is writable by others; refusing to load it" },
        { "my link to a group-writable folder as the search folder", Owner::me, 0775, Owner::me,
            0644, Route::myLinkToFolder, kWritable },
    };
    for (const Runner& runner : Runners()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " as " + user_name(runner.uid));
            TempFolder base;
            ASSERT_EQ(chmod(base.Path().c_str(), 0755), 0);
            std::string home = base / "home";
            make_folder(home, runner.uid, 0755);
            std::string folder = base / "case";
            make_folder(folder, uid_of(c.folderOwner, runner), c.folderMode);
            std::string file = folder + "/Trusty.so";
            write_file(file, addon);
            ASSERT_EQ(chown(file.c_str(), uid_of(c.fileOwner, runner), gid_t(-1)), 0);
            ASSERT_EQ(chmod(file.c_str(), c.fileMode), 0);

            std::string search = folder, link;
            if (c.route == Route::myLinkToFile || c.route == Route::othersLinkToFile) {
                search = base / "links";
                make_folder(search, runner.uid, 0755);
                link = search + "/Trusty.so";
                make_link(file, link, c.route == Route::myLinkToFile ? runner.uid : runner.other);
            } else if (c.route == Route::myLinkToFolder) {
                search = link = base / "alias";
                make_link(folder, link, runner.uid);
            }

            // Named, and as a path: the same door.
            for (const std::string& name : { std::string("Trusty"), search + "/Trusty.so" }) {
                SCOPED_TRACE(name);
                ChildResult r = SaveAs(runner, home, search, name);
                if (c.refusal == nullptr) {
                    EXPECT_TRUE(ran_cleanly(r));
                    continue;
                }
                EXPECT_EQ(r.exitStatus, 1) << r.err;
                const std::string line = "saverhost: "
                    + filled(c.refusal,
                        { { "{folder}", folder }, { "{file}", file }, { "{link}", link },
                            { "{me}", user_name(runner.uid) },
                            { "{other}", user_name(runner.other) } });
                EXPECT_NE(r.err.find(line), std::string::npos) << line << "\nin\n" << r.err;
                // Refused, never loaded: the probe's settings are not written.
                EXPECT_FALSE(fs::exists(home + "/Trusty.settings"));
            }
        }
    }
}

TEST_F(AddonTrust, AFolderOnTheWayMustBeTrustedToo)
{
    for (const Runner& runner : Runners()) {
        SCOPED_TRACE(user_name(runner.uid));
        TempFolder base;
        ASSERT_EQ(chmod(base.Path().c_str(), 0755), 0);
        std::string home = base / "home";
        make_folder(home, runner.uid, 0755);
        // Another user's folder holds the runner's own: that user could swap it.
        std::string above = base / "above";
        make_folder(above, runner.other, 0755);
        std::string folder = above + "/add-ons";
        make_folder(folder, runner.uid, 0755);
        write_file(folder + "/Trusty.so", read_file(HOST_PROBE));
        ASSERT_EQ(chown((folder + "/Trusty.so").c_str(), runner.uid, gid_t(-1)), 0);

        ChildResult r = SaveAs(runner, home, folder, "Trusty");
        EXPECT_EQ(r.exitStatus, 1) << r.err;
        EXPECT_NE(r.err.find("saverhost: add-on folder " + above + " is owned by "
                      + user_name(runner.other) + "; refusing to load from it as "
                      + user_name(runner.uid)),
            std::string::npos)
            << r.err;

        // A path named on the command line passes the same door.
        r = SaveAs(runner, home, "", folder + "/Trusty.so");
        EXPECT_EQ(r.exitStatus, 1) << r.err;
        EXPECT_NE(
            r.err.find("saverhost: add-on folder " + above + " is owned by "), std::string::npos)
            << r.err;
    }
}

TEST_F(AddonTrust, ARelativeSearchPathEntryIsRefused)
{
    // An add-on in the folder saverhost starts in, named by a relative entry: never searched.
    write_file(fDir / "Trusty.so", read_file(HOST_PROBE));
    for (const char* entry : { ".", "add-ons", "./" }) {
        SCOPED_TRACE(entry);
        ChildResult r
            = Run({ "save", "--headless", "--duration", "0.1", "--settings", Settings(), "Trusty" },
                { { "SAVERHOST_ADDON_PATH", std::string(entry) + ":" } });
        EXPECT_EQ(r.exitStatus, 1) << r.err;
        EXPECT_NE(r.err.find(std::string("saverhost: SAVERHOST_ADDON_PATH entry '") + entry
                      + "' is not an absolute folder; refusing to search it (name it from /)\n"),
            std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("saverhost: add-on 'Trusty' not found in "), std::string::npos)
            << r.err;
        EXPECT_FALSE(fs::exists(Settings()));
    }
}

// `list` and the choice of `save` and `info`: the folders in order, the first of a name winning.
TEST_F(AddonTrust, ListShowsEveryFolderInOrderWithHiddenAndRefusedOnes)
{
    const std::string addon = read_file(HOST_PROBE);
    std::string first = fDir / "first", second = fDir / "second", open = fDir / "open";
    std::string user = fDir / "home/.local/lib/saverhost/add-ons";
    for (const std::string& folder : { first, second, open, user })
        fs::create_directories(folder);
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    write_file(first + "/Both.so", addon);
    write_file(second + "/Both.so", "not an add-on");
    write_file(second + "/Second.so", "not an add-on");
    write_file(user + "/Second.so", addon);
    write_file(user + "/Own.so", addon);
    write_file(open + "/Intruder.so", addon);
    const std::string path = first + ":relative:" + open + ":" + second;

    ChildResult r = Run({ "list" }, { { "SAVERHOST_ADDON_PATH", path } });
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::vector<std::string> headings { first + ":\n",
        "relative: refused: SAVERHOST_ADDON_PATH entry 'relative' is not an absolute folder",
        open + ": refused: add-on folder " + open + " is writable by others", second + ":\n",
        user + ":\n", std::string(BUILD_DIR) + ":\n", "/usr/local/" };
    std::string::size_type at = 0;
    for (const std::string& heading : headings) {
        std::string::size_type found = r.out.find(heading, at);
        EXPECT_NE(found, std::string::npos) << heading << " after " << at << " in\n" << r.out;
        at = found == std::string::npos ? at : found;
    }
    // The refused folder's files are not opened, nor listed.
    EXPECT_EQ(r.out.find("Intruder"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("hidden by " + first + "/Both.so"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("    Second  -        cannot be read: not an ELF file"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("hidden by " + second + "/Second.so"), std::string::npos) << r.out;

    // save takes the first of a name: the add-on of `first`, the text of `second`.
    std::map<std::string, std::optional<std::string>> env { { "SAVERHOST_ADDON_PATH", path } };
    EXPECT_TRUE(ran_cleanly(Run(ProbeRunOf("Both"), env)));
    ChildResult hidden = Run(ProbeRunOf("Second"), env);
    EXPECT_EQ(hidden.exitStatus, 1);
    EXPECT_NE(hidden.err.find(second + "/Second.so: "), std::string::npos) << hidden.err;
    // The user's own folder, and info, which finds names alike.
    EXPECT_TRUE(ran_cleanly(Run(ProbeRunOf("Own"), env)));
    ChildResult info = Run({ "info", "Second" }, env);
    EXPECT_EQ(info.exitStatus, 1);
    EXPECT_NE(info.err.find(second + "/Second.so"), std::string::npos) << info.err;
    // The refused folder's add-on is not run, and its refusal says why.
    ChildResult planted = Run(ProbeRunOf("Intruder"), env);
    EXPECT_EQ(planted.exitStatus, 1);
    EXPECT_NE(planted.err.find("saverhost: add-on folder " + open + " is writable by others"),
        std::string::npos)
        << planted.err;
}

} // namespace
