// Fixtures that load a test add-on fresh for each test and, whatever the test did, stop and
// clean it up afterwards, checking that no saver thread or semaphore is left behind.
#pragma once

#include "AddonTestSupport.h"
#include "ProbeState.h"
#include "interface/BView.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

inline void expect_no_saver_objects()
{
    EXPECT_EQ(count_named(live_thread_names(), "SaverTick"), 0);
    EXPECT_EQ(count_named(live_sem_names(), "SaverSem"), 0);
}

class AddonTest : public ::testing::Test {
protected:
    explicit AddonTest(const char* path)
        : fPath(path)
    { }

    void SetUp() override
    {
        lib = std::make_unique<AddonLibrary>(fPath);
        ASSERT_TRUE(lib->IsLoaded()) << lib->Error();
    }

    // Stops what the test left running before its windows and views go, so a failed check
    // never leaves a saver drawing into a deleted view.
    void TearDown() override
    {
        if (lib != nullptr && lib->IsLoaded()) {
            lib->module_stop_saving();
            lib->module_stop_config();
            void* buffer = nullptr;
            int32 size = 0;
            lib->module_cleanup(&buffer, &size);
            free(buffer);
            expect_no_saver_objects();
        }
        for (BView* view : fViews) {
            if (view->Parent() == nullptr && view->Window() == nullptr)
                delete view;
        }
        fViews.clear();
        fWindows.clear();
    }

    // A window that lives until the end of the test, after everything has been stopped.
    HeadlessWindow& Window(int32 width, int32 height, bool show = true)
    {
        fWindows.push_back(std::make_unique<HeadlessWindow>(width, height, show));
        return *fWindows.back();
    }

    // A view in no window, deleted at the end of the test unless it is in a view tree by then.
    BView* View(BRect frame = BRect(0, 0, 9, 9), const char* name = "view")
    {
        fViews.push_back(new BView(frame, name, B_FOLLOW_NONE, B_WILL_DRAW));
        return fViews.back();
    }

    // Settings as the host keeps them: the module archived, in a malloc'd buffer.
    void* CleanUp(int32* size)
    {
        void* buffer = reinterpret_cast<void*>(1);
        *size = -1;
        lib->module_cleanup(&buffer, size);
        return buffer;
    }

    std::unique_ptr<AddonLibrary> lib;

private:
    const char* fPath;
    std::vector<BView*> fViews;
    std::vector<std::unique_ptr<HeadlessWindow>> fWindows;
};

class TestModuleTest : public AddonTest {
protected:
    TestModuleTest()
        : AddonTest(ADDON_PATH_TestModule)
    { }
};

class ProbeTest : public AddonTest {
protected:
    ProbeTest()
        : AddonTest(ADDON_PATH_ProbeModule)
    { }

    void SetUp() override
    {
        AddonTest::SetUp();
        if (HasFatalFailure())
            return;
        auto* stateOf = lib->Find<probe_state_function>("probe_state");
        auto* reset = lib->Find<probe_reset_function>("probe_reset");
        ASSERT_NE(stateOf, nullptr);
        ASSERT_NE(reset, nullptr);
        reset();
        state = stateOf();
    }

    ProbeState* state = nullptr;
};
