// --span on X11: one window over the union of the RandR monitors.
#include "X11DisplayTest.h"

namespace {

class SpanTest : public X11DisplayTest {
protected:
    // The union of the RandR monitors: here the one monitor there is, of a size of its own (the
    // two monitors of MonitorTest split a screen of the same size).
    std::string ScreenGeometry() const override { return "720x300x24"; }
};

TEST_F(SpanTest, SpanCoversEveryDisplayWithOneWindow)
{
    std::unique_ptr<ChildProcess> saver = Start("save", { "--span" });
    uint64 window = FindWindow(*saver);
    ASSERT_NE(window, 0u);
    Image shot = WaitForPicture(window, expected_pattern(720, 300));
    EXPECT_EQ(first_difference(shot, expected_pattern(720, 300)), std::nullopt);
    Terminate(*saver);
    EXPECT_EQ(first_difference(ReadSnapshot(), shot), std::nullopt);
}

} // namespace
