/*
 * These tests open the probe compensation window on a program that has no instrument and check
 * what opening does to the main panel. The fixture keeps one rig and refers to its program, panel
 * and window, so a control changed by a test is the same one the window acts on. Tests move the
 * panel away from the set-up, call Show, and compare the result with expectProbeSetUp. The set-up
 * is applied when a hidden window is shown, not when an open one is shown again, so the order of
 * Show and RequestClose matters.
 */
#include "calibration/probe_calibration.h"

#include <gtest/gtest.h>

#include "support/program_rig.h"

namespace quarnix {
namespace {

constexpr char kNotConnected[] = "This function is only available when the oscilloscope is connected!";

// The main window initialised without an instrument; the tests change the panel as a user would
// and open the probe compensation window directly (the menu entry refuses without an instrument).
class ProbeCalibrationTest : public ::testing::Test {
protected:
    // The members below are initialised before this body runs, so panel already refers to the
    // rig's program here.
    ProbeCalibrationTest() { panel.Init(); }

    // A panel far from the probe set-up: roll mode, 1:10 on CH2, DC, CH2 falling trigger, single
    // shot, every display extra on, offsets and level moved, the generator elsewhere.
    void scramble() {
        // CH1 keeps its initial attenuation, so the two channels need different AmpGain entries
        // for the same volts per division.
        panel.Attenuation[2].setListIndex(1);
        panel.RollMode.setValue(true);
        for (int ch : {1, 2}) {
            // Entry 0 is DC. It is chosen before the offset is moved, because AC coupling holds
            // the offset slider in the middle.
            panel.Coupling[ch].setListIndex(0);
            panel.AmpGain[ch].setListIndex(6);
            panel.Offset[ch].setValue(3000 * ch);
            panel.ShowChan[ch].setValue(0);
        }
        panel.TriggerCH2.setValue(true);
        panel.TriggerFalling.setValue(true);
        panel.NoiseReject.setValue(0);
        panel.RunSingle.setValue(true);
        panel.Persistence.setValue(1);
        panel.Cursors.setValue(1);
        panel.DisplayLevels.setValue(1);
        panel.TriggerLevel.setValue(100);
        // The generator is changed in the program's own fields. Opening has to bring the frequency
        // back to 2000 but leave the duty cycle at 30.
        prog.SignalGen.FreqVal = 5000;
        prog.SignalGen.DutyVal = 30;
    }

    // Holds what is common to every opening. Checks that depend on the attenuation or the duty
    // cycle stay in the single tests.
    void expectProbeSetUp() {
        EXPECT_TRUE(panel.ScopeMode.Value());
        EXPECT_FALSE(panel.RollMode.Value());
        EXPECT_EQ(panel.ModeXY.Value(), 0);
        EXPECT_EQ(panel.DoFFT.Value(), 0);
        EXPECT_EQ(panel.PreTriggerMode.Value(), 0);
        EXPECT_EQ(panel.TimeBase.ListIndex(), 7);
        EXPECT_EQ(prog.TimeBaseIndex, 7);
        // The list index alone would not show that the program followed it; 1 / 200000 samples per
        // second gives 5e-6 s.
        EXPECT_DOUBLE_EQ(prog.SecondsPerSample, 5e-6) << "200 kSamples/sec";
        EXPECT_EQ(panel.HorPos.Value(), 0);
        EXPECT_EQ(panel.Delay.Value(), 0);
        EXPECT_TRUE(panel.TriggerAuto.Value());
        EXPECT_TRUE(panel.TriggerRising.Value());
        EXPECT_EQ(panel.NoiseReject.Value(), 1);
        EXPECT_TRUE(panel.RunCont.Value());
        EXPECT_EQ(panel.Persistence.Value(), 0);
        EXPECT_EQ(panel.Cursors.Value(), 0);
        EXPECT_EQ(panel.DisplayLevels.Value(), 0);
        EXPECT_EQ(panel.TriggerLevel.Value(), 512);
        for (int ch : {1, 2}) {
            EXPECT_EQ(panel.Offset[ch].Value(), 16000) << ch;
            EXPECT_EQ(panel.Coupling[ch].ListIndex(), 1) << ch;
            EXPECT_FALSE(panel.Offset[ch].Enabled()) << "AC coupling holds the offset in the middle";
            // Compared by text, because the list position of 0.5 V/div depends on the probe: entry
            // 1 for 1:1, entry 4 for 1:10.
            EXPECT_EQ(panel.AmpGain[ch].Text(), "0.5 V/div") << ch;
            EXPECT_EQ(panel.ShowChan[ch].Value(), 1) << ch;
            EXPECT_EQ(panel.ShowRef[ch].Value(), 0) << ch;
        }
        EXPECT_EQ(prog.SignalGen.FreqVal, 2000);
    }

    // Members are initialised in the order of declaration, so the rig must stay first: the
    // references below bind to objects reached through it.
    test::ProgramRig rig;
    Program& prog = rig.prog();
    MainPanel& panel = prog.MainPanel;
    ProbeCalibration& window = prog.ProbeCalibration;
};

TEST_F(ProbeCalibrationTest, WindowShowsItsInstructions) {
    // No instrument in this rig: the title says so after the window's own.
    EXPECT_EQ(window.Caption(), std::string("Probe Compensation") + ConnectionStatus::kNotConnectedSuffix);
    EXPECT_FALSE(window.MinButton());
    EXPECT_FALSE(window.MaxButton());
    EXPECT_EQ(window.LabelConnect.Caption(),
              "Connect probe(s) to compensation output at the back of the oscilloscope (probe tip to \"CAL\", "
              "ground wire to \"GND\").");
    EXPECT_EQ(window.LabelAdjust.Caption(),
              "Adjust the compensation trimmer of the probe (or the cal trimmer inside the scope) so that the "
              "displayed waveform is a sharp square wave without any overshoot and without any slow dribble-up "
              "(see pictures below).");
    EXPECT_EQ(window.LabelClose.Caption(), "Close this window to go back to normal scope mode.");
    EXPECT_DOUBLE_EQ(window.LabelAdjust.GetFont().pointSize, 9.75);
    // The adjusting instruction speaks of pictures below, so even the last label has to start
    // above them.
    EXPECT_LT(window.LabelClose.Top(), window.PictureShapes.Top());
}

TEST_F(ProbeCalibrationTest, WithoutAnInstrumentTheMenuRefusesAndChangesNothing) {
    // The message and its answer are registered before the menu entry is invoked, since the dialog
    // comes up during that call.
    rig.dialogs.ExpectMessage(kNotConnected, MessageResult::Ok, "Probe Calibration");
    // Entry 3 differs from the set-up's entry 7, so finding it unchanged afterwards shows that the
    // set-up was not applied.
    panel.TimeBase.setListIndex(3);
    panel.MenuProbeCompensation->Invoke();
    EXPECT_FALSE(window.Visible());
    EXPECT_FALSE(window.Loaded());
    EXPECT_EQ(panel.TimeBase.ListIndex(), 3);
    EXPECT_FALSE(panel.ScanRunning);
    // The first check shows that the expected message came, the second that no other dialog came
    // with it.
    EXPECT_TRUE(rig.dialogs.AllUsed());
    EXPECT_EQ(rig.dialogs.History().size(), 1u);
}

TEST_F(ProbeCalibrationTest, OpeningFromRollModePutsThePanelIntoTheProbeSetUp) {
    scramble();
    window.Show();
    EXPECT_TRUE(window.Visible());
    expectProbeSetUp();
    EXPECT_EQ(panel.AmpGain[1].ListIndex(), 1) << "1:1 probe";
    EXPECT_EQ(panel.AmpGain[2].ListIndex(), 4) << "1:10 probe";
    EXPECT_EQ(prog.SignalGen.DutyVal, 30) << "the duty cycle is left as it was";
}

TEST_F(ProbeCalibrationTest, OpeningFromTheSpectrumOrXYReturnsToTheTimeDisplay) {
    for (const char* mode : {"spectrum", "xy"}) {
        SCOPED_TRACE(mode);
        panel.TimeBase.setListIndex(9);
        // Looks at the first letter, because == on two const char* would compare addresses and not
        // text.
        if (mode[0] == 's') {
            panel.DoFFT.setValue(1);
        } else {
            panel.ModeXY.setValue(1);
        }
        window.Show();
        expectProbeSetUp();
        EXPECT_TRUE(panel.HorPos.Enabled()) << "the time display's position bar is back";
        // Without closing here, the second pass would find the window open, and Show would leave
        // the XY mode as it is.
        window.RequestClose();
    }
}

TEST_F(ProbeCalibrationTest, ClosingKeepsTheSetUpAndOnlyAReopeningAppliesItAgain) {
    window.Show();
    // An assertion, because the reopening below proves nothing if the window never closed.
    ASSERT_TRUE(window.RequestClose());
    EXPECT_FALSE(window.Visible());
    expectProbeSetUp();

    scramble();
    window.Show();
    expectProbeSetUp();

    // Shown again while open: brought forward, the user's changes stay.
    panel.TimeBase.setListIndex(3);
    panel.Coupling[1].setListIndex(0);
    window.Show();
    EXPECT_EQ(panel.TimeBase.ListIndex(), 3);
    EXPECT_EQ(panel.Coupling[1].ListIndex(), 0);
}

}  // namespace
}  // namespace quarnix
