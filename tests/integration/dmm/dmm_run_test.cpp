#include <gtest/gtest.h>

#include <string>

#include "program.h"
#include "support/emulator_rig.h"
#include "support/recording_surface.h"
#include "util/number_format.h"

namespace quarnix {
namespace {

// "1.002 kHz" -> 1002.
double hertzOf(const std::string& text) {
    const double number = ParseNumber(text);
    return text.find(" kHz") != std::string::npos ? number * 1e3 : number;
}

// The emulated unit's default inputs: a 1 kHz sine on CH1, the 2 kHz CAL square on CH2. The
// read-out alone is open: the waveform measurements run for it during the scan.
TEST(DMMRun, ShowsTheFrequencyOfTheRunningScansChannel) {
    test::EmulatorRig rig;
    Program& prog = rig.startUp();
    MainPanel& panel = prog.MainPanel;
    DMM_Display& dmm = prog.DMM_Display;
    // The measurements run with the plot's redraws.
    test::RecordingSurface surface;
    panel.Plot_Display.AttachSurface(&surface);
    panel.AmpGain[1].setListIndex(2);
    panel.AmpGain[2].setListIndex(2);
    panel.TimeBase.setListIndex(8);  // 0.1 ms/div: 8 sine periods in the 800 measured rows
    panel.MenuDMMDisplay->Click();
    ASSERT_TRUE(dmm.Visible());
    ASSERT_FALSE(prog.Measurements.Visible());
    dmm.DMM_Measurement.setListIndex(9);  // "Frequency"

    auto runRecords = [&](int records) {
        int arms = 0;
        rig.port.OnFrame = [&](const std::vector<std::uint8_t>& frame) {
            // The timer ticks now and then while records come in.
            if (frame[0] == 9 && ++arms % 5 == 0) rig.events.Post([&] { dmm.DMM_Timer.Fire(); });
            if (frame[0] == 9 && arms == records) rig.events.Post([&] { panel.StopScan.Press(); });
        };
        panel.RunCont.Select();
        panel.RunScan.Press();
        rig.port.OnFrame = nullptr;
        ASSERT_FALSE(panel.ScanRunning);
        ASSERT_EQ(arms, records);
    };

    runRecords(20);
    const std::string ch1 = dmm.DMM_Value.Text();
    ASSERT_NE(ch1, "---");
    EXPECT_NEAR(hertzOf(ch1), 1000, 20) << ch1;
    EXPECT_TRUE(dmm.DMM_CH1.Enabled());

    dmm.DMM_CH2.Select();
    runRecords(20);
    const std::string ch2 = dmm.DMM_Value.Text();
    EXPECT_NEAR(hertzOf(ch2), 2000, 40) << ch2;
}

}  // namespace
}  // namespace quarnix
