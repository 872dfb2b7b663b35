#include <gtest/gtest.h>

#include "support/emulator_rig.h"

namespace quarnix {
namespace {

// A window that stops a running acquisition and uses the link opens inside the loop's own wait for
// a reply; when it closes, the loop must leave quietly, not take the lost reply for a lost link.
class WindowDuringRunTest : public ::testing::TestWithParam<double> {};

TEST_P(WindowDuringRunTest, CompensationLoadDuringARunStopsItAndTheLinkSurvives) {
    test::EmulatorRig rig;
    Program& prog = rig.startUp();
    ASSERT_NE(prog.ComPortNo, -1);
    MainPanel& panel = prog.MainPanel;
    LevelCompensation& comp = prog.LevelCompensation;

    rig.dialogs.ExpectMessage("Compensation values loaded from oscilloscope!");
    bool opened = false;
    rig.events.PostAfter(GetParam(), [&] {
        // The user clicks once the window is up, and closes it after the load.
        rig.events.PostAfter(700, [&] { comp.LoadValuesButton.Press(); });
        rig.events.PostAfter(1500, [&] { comp.Hide(); });
        opened = true;
        panel.MenuLevelCompensation->Invoke();
    });
    panel.RunCont.Select();
    const std::int64_t start = rig.clock.NowNanoseconds();
    rig.events.PostAfter(5000, [&] { panel.StopScan.Press(); });
    panel.RunScan.Press();

    EXPECT_TRUE(opened);
    EXPECT_LT(rig.clock.NowNanoseconds() - start, 4'000'000'000) << "the window's stop ended the run";
    EXPECT_FALSE(panel.ScanRunning);
    EXPECT_FALSE(prog.Link.LinkLost());
    EXPECT_TRUE(prog.Port.IsOpen());
    EXPECT_TRUE(rig.dialogs.AllUsed());
}

// The window served while a poll's reply and the record behind it are on their way (the loop
// paints the last record there): the stop and the window's frames take that reply.
TEST(WindowDuringRunPollTest, CompensationLoadWhileAPollIsAnsweredStopsTheRunAndTheLinkSurvives) {
    test::EmulatorRig rig;
    Program& prog = rig.startUp();
    ASSERT_NE(prog.ComPortNo, -1);
    MainPanel& panel = prog.MainPanel;
    LevelCompensation& comp = prog.LevelCompensation;

    rig.dialogs.ExpectMessage("Compensation values loaded from oscilloscope!");
    bool opened = false;
    int polls = 0;
    rig.port.OnFrame = [&](const std::vector<std::uint8_t>& frame) {
        if (frame[0] != 23 || ++polls != 6) return;
        rig.events.Post([&] {
            rig.events.PostAfter(700, [&] { comp.LoadValuesButton.Press(); });
            rig.events.PostAfter(1500, [&] { comp.Hide(); });
            opened = true;
            panel.MenuLevelCompensation->Invoke();
        });
    };
    panel.RunCont.Select();
    const std::int64_t start = rig.clock.NowNanoseconds();
    rig.events.PostAfter(5000, [&] { panel.StopScan.Press(); });
    panel.RunScan.Press();

    EXPECT_TRUE(opened);
    EXPECT_LT(rig.clock.NowNanoseconds() - start, 4'000'000'000) << "the window's stop ended the run";
    EXPECT_FALSE(panel.ScanRunning);
    EXPECT_FALSE(prog.Link.LinkLost());
    EXPECT_TRUE(rig.dialogs.AllUsed());
}

// Moments inside and between the exchanges of the first records, once the loop has begun.
INSTANTIATE_TEST_SUITE_P(Moments, WindowDuringRunTest, ::testing::Values(2.1, 5.0, 13.7, 31.0, 58.3, 97.9));

}  // namespace
}  // namespace quarnix
