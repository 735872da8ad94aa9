// The six entry points as the host drives them: settings in and out, failed casts, calls out of
// order.
#include "AddonFixture.h"
#include "app/BMessage.h"
#include "interface/BView.h"
#include "interface/BWindow.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

using settings_maker = void* (*)();

// One kind of settings buffer for module_initialize, and what the archive given to the module
// should then hold.
struct SettingsCase {
    const char* name;
    // A function and not a ready buffer, because module_initialize takes the buffer over: each run
    // needs a fresh one, made when the test body runs.
    settings_maker make;
    int32 fields; // of the archive the module is made from
    int32 marker;
};

void PrintTo(const SettingsCase& settings, std::ostream* out)
{
    *out << settings.name;
}

void* no_settings()
{
    return nullptr;
}

// Bytes that are no message at all. They come from malloc because the add-on frees what it is
// handed, and they go in without a length, as module_initialize takes only the pointer.
void* garbage_settings()
{
    auto* bytes = static_cast<char*>(malloc(64));
    memset(bytes, 0xA5, 64);
    return bytes;
}

// A message whose header is right but whose second half is overwritten.
void* corrupted_settings()
{
    BMessage message(0x54455354);
    message.AddString("class", "Probe::Module");
    message.AddInt32("probe:marker", 3);
    ssize_t size = 0;
    void* flat = flatten_to_malloc(message, &size);
    // The count is size - size / 2 so that an odd size is covered to its last byte: with 101
    // bytes, 51 are overwritten from offset 50 on.
    memset(static_cast<char*>(flat) + size / 2, 0xFF, size - size / 2);
    return flat;
}

void* valid_settings()
{
    BMessage message;
    message.AddString("class", "Probe::Module");
    message.AddInt32("probe:marker", 3);
    return flatten_to_malloc(message);
}

class InitializeTest : public ProbeTest, public ::testing::WithParamInterface<SettingsCase> { };

TEST_P(InitializeTest, MakesTheModuleFromWhatUnflattens)
{
    // The buffer is the add-on's from here on: the sanitizer build catches it not being freed.
    lib->module_initialize(GetParam().make());
    // Unusable settings do not stop the module from being made; it then starts from an archive
    // with no fields.
    EXPECT_EQ(state->modulesMade, 1);
    EXPECT_EQ(state->archiveFields, GetParam().fields);
    EXPECT_EQ(state->archiveMarker, GetParam().marker);

    int32 size = 0;
    // CleanUp deletes the module, so modulesDeleted is checked after it. The buffer it returns is
    // the caller's: free it, as here, or hand it to the next module_initialize, which takes it
    // over.
    void* buffer = CleanUp(&size);
    EXPECT_NE(buffer, nullptr);
    EXPECT_GT(size, 0);
    EXPECT_EQ(state->modulesDeleted, 1);
    free(buffer);
}

// A damaged message is dropped whole, so "corrupted" expects the same as no settings: 0 fields and
// a marker of -1. The valid one carries "class" and "probe:marker", hence 2 fields and the marker
// 3.
INSTANTIATE_TEST_SUITE_P(Settings, InitializeTest,
    ::testing::Values(SettingsCase { "none", no_settings, 0, -1 },
        SettingsCase { "garbage", garbage_settings, 0, -1 },
        SettingsCase { "corrupted", corrupted_settings, 0, -1 },
        SettingsCase { "valid", valid_settings, 2, 3 }),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(TestModuleTest, CleanupHandsBackTheFlattenedArchiveAndInitializeTakesItBack)
{
    lib->module_initialize(nullptr);
    int32 size = 0;
    void* buffer = CleanUp(&size);
    ASSERT_NE(buffer, nullptr);

    BMessage archive;
    ASSERT_EQ(archive.Unflatten(static_cast<const char*>(buffer), size_t(size)), B_OK);
    // The size handed out is exactly the message's own, with no slack counted in.
    EXPECT_EQ(archive.FlattenedSize(), size);
    const char* className = nullptr;
    ASSERT_EQ(archive.FindString("class", &className), B_OK);
    EXPECT_STREQ(className, "TestModule");

    // Round trip: the next run starts from that buffer and hands back the same bytes.
    std::string first(static_cast<const char*>(buffer), size_t(size));
    // The bytes were copied into a string above because the buffer is the add-on's after this call
    // and must not be read again.
    lib->module_initialize(buffer);
    int32 secondSize = 0;
    void* second = CleanUp(&secondSize);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(second), size_t(secondSize)), first);
    free(second);
}

TEST_F(ProbeTest, TheNextInitializeIsMadeFromTheCleanupBuffer)
{
    lib->module_initialize(nullptr);
    int32 size = 0;
    void* buffer = CleanUp(&size);
    ASSERT_NE(buffer, nullptr);

    lib->module_initialize(buffer);
    EXPECT_EQ(state->modulesMade, 2);
    EXPECT_STREQ(state->archiveClass, "Probe::Module");
    // 7 is neither the -1 of a missing marker nor the 3 of valid_settings, so it shows that the
    // first module's archive came through the buffer.
    EXPECT_EQ(state->archiveMarker, 7);
}

TEST_F(ProbeTest, CleanupBeforeInitializeHandsBackNothing)
{
    int32 size = 0;
    EXPECT_EQ(CleanUp(&size), nullptr);
    EXPECT_EQ(size, 0);
}

TEST_F(ProbeTest, FailedArchiveHandsBackNothingAndStillDeletesTheModule)
{
    lib->module_initialize(nullptr);
    // Set once the module exists, so that only the archiving done at cleanup fails. The null
    // result must not be taken to mean that the module is still there.
    state->failArchive = true;
    int32 size = 0;
    EXPECT_EQ(CleanUp(&size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(state->modulesDeleted, 1);
    // Nothing is left to clean up a second time.
    EXPECT_EQ(CleanUp(&size), nullptr);
    EXPECT_EQ(state->modulesDeleted, 1);
}

// Covers both idle states: no module yet, and a module with neither a saver nor a panel started.
TEST_F(ProbeTest, StopsWithNothingStartedDoNothing)
{
    lib->module_stop_saving();
    lib->module_stop_config();
    lib->module_initialize(nullptr);
    lib->module_stop_saving();
    lib->module_stop_config();
    EXPECT_EQ(state->saversDeleted, 0);
    expect_no_saver_objects();
}

TEST_F(ProbeTest, SecondInitializeIsIgnored)
{
    lib->module_initialize(nullptr);
    HeadlessWindow& window = Window(64, 48);
    lib->module_start_saving(window.HostView());
    // Its buffer is freed all the same; the first module and its saver carry on.
    lib->module_initialize(valid_settings());
    EXPECT_EQ(state->modulesMade, 1);
    EXPECT_EQ(state->modulesDeleted, 0);
    // Still -1, so the marker 3 in the second buffer reached no module.
    EXPECT_EQ(state->archiveMarker, -1);
    lib->module_stop_saving();
    EXPECT_EQ(state->saversDeleted, 1);
}

// At most one saver lives for saving and one for the panel. The two saving starts make savers 1
// and 2 and delete the first; the two config starts make 3 and 4 and delete the third, so the
// deletions read 1, then 2, then 4 after both stops. The thread counts follow the savers still
// alive: 1, then 2.
TEST_F(ProbeTest, StartingAgainBeforeTheStopReplacesTheOldOne)
{
    lib->module_initialize(nullptr);
    HeadlessWindow& window = Window(64, 48);
    BView* orphan = View();

    lib->module_start_saving(window.HostView());
    // The replacement draws into a view without a window; the old saver has to go all the same.
    lib->module_start_saving(orphan);
    EXPECT_EQ(state->saversMade, 2);
    EXPECT_EQ(state->saversDeleted, 1);
    EXPECT_EQ(count_named(live_thread_names(), "SaverTick"), 1);

    lib->module_start_config(window.HostView());
    lib->module_start_config(window.HostView());
    EXPECT_EQ(state->saversMade, 4);
    EXPECT_EQ(state->saversDeleted, 2);
    EXPECT_EQ(count_named(live_thread_names(), "SaverTick"), 2);

    lib->module_stop_config();
    lib->module_stop_saving();
    EXPECT_EQ(state->saversDeleted, 4);
    expect_no_saver_objects();
}

TEST_F(ProbeTest, SavingAndConfiguringRunSideBySide)
{
    lib->module_initialize(nullptr);
    HeadlessWindow& saving = Window(64, 48);
    HeadlessWindow& config = Window(400, 300);
    lib->module_start_saving(saving.HostView());
    lib->module_start_config(config.HostView());
    EXPECT_EQ(count_named(live_thread_names(), "SaverTick"), 2);
    EXPECT_EQ(count_named(live_sem_names(), "SaverSem"), 2);
    EXPECT_TRUE(wait_until([&] { return state->ticks >= 4; }));

    lib->module_stop_saving();
    // Each side has a saver thread of its own, so stopping the saving leaves the preview's
    // running.
    EXPECT_EQ(count_named(live_thread_names(), "SaverTick"), 1);
    lib->module_stop_config();
    expect_no_saver_objects();
}

// A module is in place here, so it is the null view alone that keeps a saver from being made.
TEST_F(ProbeTest, NullViewStartsNothing)
{
    lib->module_initialize(nullptr);
    lib->module_start_saving(nullptr);
    lib->module_start_config(nullptr);
    EXPECT_EQ(state->saversMade, 0);
    expect_no_saver_objects();
}

// Loads an add-on whose object is not a screen saver module. The number of deletions is kept
// inside the add-on and may not start at 0, so the tests compare it with a value read beforehand.
class NotAModuleTest : public AddonTest {
protected:
    NotAModuleTest()
        : AddonTest(ADDON_PATH_NotAModule)
    { }

    // Looks the exported counter up and calls it at once. Find has to succeed, which the first
    // test below asserts through Symbol before its first use.
    int32 Deletions() { return lib->Find<int32()>("not_a_module_deletions")(); }
};

// After the failed cast there is no module, so the starts make no saver or child view, the stops
// have nothing to end, and CleanUp returns null.
TEST_F(NotAModuleTest, FailedCastDeletesTheObjectAndLeavesEveryCallIdle)
{
    ASSERT_NE(lib->Symbol("not_a_module_deletions"), nullptr);
    int32 before = Deletions();
    lib->module_initialize(nullptr);
    EXPECT_EQ(Deletions(), before + 1);

    HeadlessWindow& window = Window(400, 300);
    lib->module_start_saving(window.HostView());
    lib->module_start_config(window.HostView());
    expect_no_saver_objects();
    EXPECT_EQ(window.HostView()->CountChildren(), 0);
    lib->module_stop_saving();
    lib->module_stop_config();

    int32 size = 0;
    EXPECT_EQ(CleanUp(&size), nullptr);
    EXPECT_EQ(size, 0);
    // Still one more than before: the object was deleted in module_initialize, and the cleanup
    // must not delete it again.
    EXPECT_EQ(Deletions(), before + 1);
}

TEST_F(NotAModuleTest, NoObjectAtAllIsNoModule)
{
    int32 before = Deletions();
    BMessage settings;
    // Makes the add-on return no object, so there is nothing to cast or delete and the count stays
    // where it was.
    settings.AddBool("make:nothing", true);
    lib->module_initialize(flatten_to_malloc(settings));
    EXPECT_EQ(Deletions(), before);
    int32 size = 0;
    EXPECT_EQ(CleanUp(&size), nullptr);
    EXPECT_EQ(size, 0);
}

TEST(AddonLibraryTest, ReportsWhatIsMissing)
{
    AddonLibrary missing("/nonexistent/Nothing.so");
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_NE(missing.Error().find("cannot open /nonexistent/Nothing.so"), std::string::npos);
    // The message must stay on one line.
    EXPECT_EQ(missing.Error().find('\n'), std::string::npos);

    // The platform library is a shared library with none of the six.
    AddonLibrary platform(ADDON_PATH_platform);
    EXPECT_FALSE(platform.IsLoaded());
    EXPECT_NE(platform.Error().find("has no module_initialize"), std::string::npos);
}

TEST(AddonLibraryTest, ExportsOnlyTheEntryPoints)
{
    AddonLibrary lib(ADDON_PATH_TestModule);
    ASSERT_TRUE(lib.IsLoaded()) << lib.Error();
    // The framework's and the module's own names stay inside the add-on.
    for (const char* hidden :
        { "gModule", "gSaver", "gConfig", "_Z18instantiate_moduleP8BMessage" })
        EXPECT_EQ(lib.Symbol(hidden), nullptr) << hidden;
}

} // namespace
