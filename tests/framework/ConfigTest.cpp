// Configuration panels: the framework's default panel in real windows, the live preview and its
// saver, and panels that never place their preview.
#include "AddonFixture.h"
#include "interface/BStringView.h"
#include "interface/BView.h"
#include "interface/BWindow.h"

#include <gtest/gtest.h>
#include <string>

namespace {

constexpr rgb_color kBlack = make_color(0, 0, 0, 255);
constexpr rgb_color kWhite = make_color(255, 255, 255, 255);

// A host view's size and the frame the default panel's preview should get in it.
struct PanelGeometry {
    int32 width, height;
    BRect preview;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe the parameter,
// instead of dumping its bytes.
void PrintTo(const PanelGeometry& geometry, std::ostream* out)
{
    *out << geometry.width << "x" << geometry.height;
}

class DefaultPanelTest : public TestModuleTest,
                         public ::testing::WithParamInterface<PanelGeometry> { };

// Checks the panel first as a tree of views, with the label as child 0 and the preview as child 1,
// then as pixels in the real window, and last that stopping ends the saver but leaves the views.
TEST_P(DefaultPanelTest, LabelAbovePreviewAlongTheBottom)
{
    const PanelGeometry& geometry = GetParam();
    lib->module_initialize(nullptr);
    HeadlessWindow& window = Window(geometry.width, geometry.height);
    BView* host = window.HostView();
    lib->module_start_config(host);
    ASSERT_EQ(host->CountChildren(), 2);

    // The label keeps its frame whatever the host's size.
    auto* label = dynamic_cast<BStringView*>(host->ChildAt(0));
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->Name(), "Module name");
    EXPECT_STREQ(label->Text(), "TestModule");
    EXPECT_EQ(label->Frame(), BRect(10, 10, 200, 35));
    EXPECT_EQ(label->ResizingMode(), 0x1212u);
    EXPECT_EQ(label->Flags(), 0x20000000u);

    BView* preview = host->ChildAt(1);
    EXPECT_EQ(preview->Frame(), geometry.preview);
    EXPECT_EQ(preview->ResizingMode(), 0x1234u);
    EXPECT_EQ(preview->Flags(), 0x20000000u);
    EXPECT_EQ(preview->ViewColor(), kBlack);
    EXPECT_EQ(preview->LowColor(), kBlack);
    EXPECT_EQ(preview->HighColor(), kWhite);

    // On screen: the preview black inside its frame, the host's white around it.
    int32 midX = int32(geometry.preview.left + geometry.preview.right) / 2;
    // For 400x300, midX is (10 + 389) / 2 = 199 and lowY is 289 - 2 = 287, just inside the
    // preview's bottom edge. Below, x = 5 lies left of the preview, which starts at 10, and y =
    // 295 lies under it.
    int32 lowY = int32(geometry.preview.bottom) - 2;
    // The preview may not be drawn yet when the start returns, so its black is waited for.
    EXPECT_TRUE(wait_until([&] { return pixel_at(window.Window(), midX, lowY) == kBlack; }));
    EXPECT_EQ(pixel_at(window.Window(), 5, lowY), kWhite);
    EXPECT_EQ(pixel_at(window.Window(), midX, geometry.height - 5), kWhite);

    lib->module_stop_config();
    expect_no_saver_objects();
    // The views stay with the host's view.
    EXPECT_EQ(host->CountChildren(), 2);
    EXPECT_EQ(host->ChildAt(1), preview);
}

// The frames keep 10 pixels free at the left, right and bottom, and are three quarters as high as
// wide. For 400x300 the right edge is 399 - 10 = 389 and the bottom 299 - 10 = 289; the width 379
// gives a height of 284.25, so the top is 4.75. A host 100 pixels higher moves only top and
// bottom, to 104.75 and 389.
INSTANTIATE_TEST_SUITE_P(HostSizes, DefaultPanelTest,
    ::testing::Values(PanelGeometry { 400, 300, BRect(10, 4.75f, 389, 289) },
        PanelGeometry { 400, 400, BRect(10, 104.75f, 389, 389) },
        PanelGeometry { 640, 480, BRect(10, 4.75f, 629, 469) }),
    [](const auto& test) {
        return std::to_string(test.param.width) + "x" + std::to_string(test.param.height);
    });

TEST_F(TestModuleTest, DefaultPanelInAHostViewWithNoWindow)
{
    lib->module_initialize(nullptr);
    BView* host = View(BRect(0, 0, 399, 299), "host");
    lib->module_start_config(host);
    EXPECT_EQ(host->CountChildren(), 2);
    // The saver's thread runs even though the host has no window, so the stop has a thread to end
    // here as well.
    EXPECT_EQ(count_named(live_thread_names(), "SaverTick"), 1);
    lib->module_stop_config();
    expect_no_saver_objects();
    // The children are the host view's, not the panel's: they go with it, once.
    EXPECT_EQ(host->CountChildren(), 2);
}

TEST_F(ProbeTest, DefaultPanelNamesANestedModuleAndRunsItsPreviewSaver)
{
    lib->module_initialize(nullptr);
    HeadlessWindow& window = Window(400, 300);
    lib->module_start_config(window.HostView());
    ASSERT_EQ(window.HostView()->CountChildren(), 2);
    auto* label = dynamic_cast<BStringView*>(window.HostView()->ChildAt(0));
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->Text(), "Probe::Module");

    EXPECT_TRUE(state->lastPreviewFlag);
    // Ticks come from the saver's own thread, so the test waits for at least two and not for an
    // exact number.
    EXPECT_TRUE(wait_until([&] { return state->ticks >= 2; }));
    EXPECT_EQ(state->ticksOutsideLock, 0);
    lib->module_stop_config();
    // Read without waiting: the saver has to be gone by the time module_stop_config returns.
    EXPECT_EQ(state->saversDeleted, 1);
}

TEST_F(ProbeTest, AnUnplacedPreviewIsReleasedAfterItsSaverStopped)
{
    // Set after the fixture's SetUp, which resets the probe state, and before the panel is
    // started.
    state->panelKind = ProbeState::kUnplacedPreview;
    lib->module_initialize(nullptr);
    HeadlessWindow& window = Window(400, 300);
    lib->module_start_config(window.HostView());
    EXPECT_EQ(window.HostView()->CountChildren(), 0);
    // The saver begins although its preview was never put into the host's view, but it must not
    // have ticked.
    ASSERT_TRUE(wait_until([&] { return state->begins == 1; }));
    EXPECT_EQ(state->ticks, 0);

    lib->module_stop_config();
    expect_no_saver_objects();
    EXPECT_EQ(state->saversDeleted, 1);
    EXPECT_EQ(state->sentinelsDeleted, 1);
    // No saver thread was left when the sentinel went, so the saver was stopped first. In the
    // other order a running thread could still use a view that is already deleted.
    EXPECT_EQ(state->saverThreadsAtSentinelDeletion, 0);
}

TEST_F(TestModuleTest, APreviewTheHostTookBackIsNotDeletedByThePanel)
{
    lib->module_initialize(nullptr);
    ExpectATakenBackPreviewOutlivesThePanel(Window(400, 300).HostView());
    expect_no_saver_objects();
}

TEST_F(ProbeTest, PlacePreviewWithoutAPreviewChangesNothing)
{
    state->panelKind = ProbeState::kNoPreview;
    lib->module_initialize(nullptr);
    HeadlessWindow& window = Window(400, 300);
    lib->module_start_config(window.HostView());
    EXPECT_EQ(state->placeWithoutPreviewNull, 1);
    EXPECT_EQ(window.HostView()->CountChildren(), 0);
    EXPECT_EQ(state->saversMade, 0);
    // Checked before the stop, so that the stop cannot hide a saver that was started without a
    // preview.
    expect_no_saver_objects();
    lib->module_stop_config();
}

} // namespace
