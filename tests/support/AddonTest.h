// The fixture of the tests that drive an add-on as the host does: the add-on loaded fresh for each
// test (and, if asked, initialised without settings), windows and views that live until the end of
// the test, and afterwards, whatever the test got to, the add-on stopped and cleaned up in the
// host's order, with a check that no saver thread or semaphore is left behind.
//
//   class MySaver : public AddonTest {
//   protected:
//       MySaver() : AddonTest(ADDON_PATH_OrrenKorve, kInitialized) { }
//   };
//   TEST_F(MySaver, Paints) { lib->module_start_saving(Window(64, 48).HostView()); ... }
#pragma once

#include "AddonTestSupport.h"
#include "DeletionMarker.h"
#include "interface/BView.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

inline void expect_no_saver_objects()
{
    EXPECT_EQ(count_named(live_thread_names(), "SaverTick"), 0);
    EXPECT_EQ(count_named(live_thread_names(), "SaverSem"), 0);
}

class AddonTest : public ::testing::Test {
protected:
    // How far the add-on is taken before the test: loaded, or also module_initialize(nullptr).
    enum Begin { kLoaded, kInitialized };

    explicit AddonTest(const char* path, Begin begin = kLoaded)
        : fPath(path)
        , fBegin(begin)
    { }

    void SetUp() override
    {
        lib = std::make_unique<AddonLibrary>(fPath);
        ASSERT_TRUE(lib->IsLoaded()) << lib->Error();
        if (fBegin == kInitialized)
            lib->module_initialize(nullptr);
    }

    // In the host's order: the add-on's savers and panels stop before their windows go (so a
    // failed check never leaves a saver drawing into a deleted view), the windows go before the
    // clean-up, and the views in no window after it.
    void TearDown() override
    {
        StopAll();
        std::vector<BView*> loose;
        for (BView* view : fViews) {
            if (view->Parent() == nullptr && view->Window() == nullptr)
                loose.push_back(view);
        }
        fViews.clear();
        fWindows.clear();
        if (lib != nullptr && lib->IsLoaded()) {
            void* buffer = nullptr;
            int32 size = 0;
            lib->module_cleanup(&buffer, &size);
            free(buffer);
            expect_no_saver_objects();
        }
        for (BView* view : loose)
            delete view;
    }

    // Stops whatever saving and configuring the test left running. A fixture that keeps windows
    // of its own calls this before it lets them go, then TearDown().
    void StopAll()
    {
        if (lib != nullptr && lib->IsLoaded()) {
            lib->module_stop_saving();
            lib->module_stop_config();
        }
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

    // Opens the module's panel in `host`, takes its preview (the second child) back as a host may,
    // closes the panel, and checks that the view is still there for the host to delete.
    void ExpectATakenBackPreviewOutlivesThePanel(BView* host)
    {
        lib->module_start_config(host);
        ASSERT_EQ(host->CountChildren(), 2);
        BView* preview = host->ChildAt(1);
        // RemoveChild hands the view to its caller: from here on it is the host's.
        ASSERT_TRUE(host->RemoveChild(preview));
        bool deleted = false;
        preview->AddChild(new DeletionMarker(&deleted));

        lib->module_stop_config();
        EXPECT_FALSE(deleted) << "closing the panel deleted a view the host owns";
        if (!deleted)
            delete preview;
        EXPECT_TRUE(deleted);
    }

    std::unique_ptr<AddonLibrary> lib;

private:
    const char* fPath;
    Begin fBegin;
    std::vector<BView*> fViews;
    std::vector<std::unique_ptr<HeadlessWindow>> fWindows;
};
