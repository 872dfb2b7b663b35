#include <gtest/gtest.h>

#include "support/emulator_rig.h"

namespace quarnix {
namespace {

// A window that stops a running acquisition and uses the link opens inside the loop's own wait for
// a reply; when it closes, the loop must leave quietly, not take the lost reply for a lost link.
class CompensationDuringRun {
public:
    CompensationDuringRun() : prog(rig.startUp()), panel(prog.MainPanel), comp(prog.LevelCompensation) {
        rig.dialogs.ExpectMessage("Compensation values loaded from oscilloscope!");
    }

    // The user opens the compensation window, clicks once it is up, and closes it after the load.
    void openWindow() {
        rig.events.PostAfter(700, [this] { comp.LoadValuesButton.Press(); });
        rig.events.PostAfter(1500, [this] { comp.Hide(); });
        opened = true;
        panel.MenuLevelCompensation->Invoke();
    }

    // Runs continuously until the window's stop ends the run (a Stop of its own comes at 5 s).
    void runAndExpectTheLinkToSurvive() {
        ASSERT_NE(prog.ComPortNo, -1);
        panel.RunCont.Select();
        const std::int64_t start = rig.clock.NowNanoseconds();
        rig.events.PostAfter(5000, [this] { panel.StopScan.Press(); });
        panel.RunScan.Press();

        EXPECT_TRUE(opened);
        EXPECT_LT(rig.clock.NowNanoseconds() - start, 4'000'000'000) << "the window's stop ended the run";
        EXPECT_FALSE(panel.ScanRunning);
        EXPECT_FALSE(prog.Link.LinkLost());
        EXPECT_TRUE(prog.Port.IsOpen());
        EXPECT_TRUE(rig.dialogs.AllUsed());
    }

    test::EmulatorRig rig;
    Program& prog;
    MainPanel& panel;
    LevelCompensation& comp;
    bool opened = false;
};

class WindowDuringRunTest : public ::testing::TestWithParam<double> {};

TEST_P(WindowDuringRunTest, CompensationLoadDuringARunStopsItAndTheLinkSurvives) {
    CompensationDuringRun run;
    run.rig.events.PostAfter(GetParam(), [&run] { run.openWindow(); });
    run.runAndExpectTheLinkToSurvive();
}

// The window served while a poll's reply and the record behind it are on their way (the queue went
// unserved for long before): the stop and the window's frames take that reply.
TEST(WindowDuringRunPollTest, CompensationLoadWhileAPollIsAnsweredStopsTheRunAndTheLinkSurvives) {
    CompensationDuringRun run;
    int polls = 0;
    run.rig.port.OnFrame = [&](const std::vector<std::uint8_t>& frame) {
        if (frame[0] != 23 || ++polls != 6) return;
        run.rig.events.ForgetLastServe();
        run.rig.events.Post([&run] { run.openWindow(); });
    };
    run.runAndExpectTheLinkToSurvive();
}

// Moments inside and between the exchanges of the first records, once the loop has begun.
INSTANTIATE_TEST_SUITE_P(Moments, WindowDuringRunTest, ::testing::Values(2.1, 5.0, 13.7, 31.0, 58.3, 97.9));

}  // namespace
}  // namespace quarnix
