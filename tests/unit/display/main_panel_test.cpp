/*
 * Pins down the main panel's state after start-up and the way its controls act on one another. The
 * first test reads the idle window through a table of named checks. The others change one control,
 * such as coupling, trigger slope, probe factor, spectrum or XY mode, and check which controls are
 * forced, disabled or relabelled, and in several cases what comes back when the change is undone.
 * The last confirms that the instrument menus refuse when nothing is connected.
 */
#include <functional>
#include <string>
#include <vector>

#include "support/panel_fixture.h"

namespace quarnix::test {
namespace {

// The two overloads let a row join values of different types into one string: a bool prints as a
// word and an int as digits, so a disabled, unticked box reads "false0".
std::string str(int v) { return std::to_string(v); }
std::string str(bool v) { return v ? "true" : "false"; }

TEST_F(PanelTest, InitLeavesTheWindowIdleInScopeMode) {
    struct Row {
        const char* what;
        // The value is read through a function, so it is fetched only when the loop reaches the
        // row.
        std::function<std::string()> actual;
        std::string expected;
    };
    // Some expected values follow from others. The time spinner runs against its list: with 21
    // entries, index 8 gives 20 - 8 = 12. At 10 samples per division, 0.1 ms/div means 10 us a
    // sample, or 100 kSamples/sec, and 20 divisions make 200 view points. The holdoff list has one
    // zero entry and nine steps in each of seven decades, 1 + 7 * 9 = 64, which puts 900 us at
    // index 27 and 1 ms at 28. The horizontal cursor bars have Min above Max, so their values fall
    // from top to bottom.
    const std::vector<Row> rows = {
        {"scope mode", [&] { return str(mp.ScopeMode.Value()); }, "true"},
        {"time base index", [&] { return str(mp.TimeBase.ListIndex()); }, "8"},
        {"time base text", [&] { return mp.TimeBase.Text(); }, "0.1 ms/div"},
        {"time base entries", [&] { return str(mp.TimeBase.ListCount()); }, "21"},
        {"TimeBaseIndex", [&] { return str(prog.TimeBaseIndex); }, "8"},
        {"sample rate", [&] { return mp.SampleRate.Caption(); }, "100 kSamples/sec"},
        {"time spinner", [&] { return str(mp.UpDownTimeBase.Value()); }, "12"},
        {"gain 1", [&] { return mp.AmpGain[1].Text(); }, "1 V/div"},
        {"gain 2", [&] { return mp.AmpGain[2].Text(); }, "1 V/div"},
        {"gain spinner 1", [&] { return str(mp.UpDownGain[1].Value()); }, "6"},
        {"probe 1", [&] { return mp.Attenuation[1].Text(); }, "1:1"},
        {"probe 2", [&] { return mp.Attenuation[2].Text(); }, "1:1"},
        {"probe factor 2", [&] { return std::to_string(prog.ProbeFactor[2]); }, "1.000000"},
        {"coupling 1", [&] { return mp.Coupling[1].Text(); }, "DC"},
        {"coupling 2", [&] { return mp.Coupling[2].Text(); }, "DC"},
        {"offset 1", [&] { return str(mp.Offset[1].Value()); }, "16000"},
        {"offset 2", [&] { return str(mp.Offset[2].Value()); }, "16000"},
        {"trigger level", [&] { return str(mp.TriggerLevel.Value()); }, "512"},
        {"trigger auto", [&] { return str(mp.TriggerAuto.Value()); }, "true"},
        {"trigger rising", [&] { return str(mp.TriggerRising.Value()); }, "true"},
        {"both enabled", [&] { return str(mp.TriggerBoth.Enabled()); }, "true"},
        {"noise reject", [&] { return str(mp.NoiseReject.Value()); }, "1"},
        {"averaging", [&] { return mp.AcqAvg.Text(); }, "No Avg"},
        {"acq count", [&] { return mp.AcqCount.Caption(); }, "0"},
        {"cursors", [&] { return str(mp.Cursors.Value()); }, "0"},
        {"cursor CH1", [&] { return str(mp.Cursor[1].Value()); }, "true"},
        {"cursor CH1 enabled", [&] { return str(mp.Cursor[1].Enabled()); }, "false"},
        {"hor cursor bar 1 pinned", [&] { return str(mp.HorCursorScrollbar1.Value()); }, "0"},
        {"hor cursor bar 2 pinned", [&] { return str(mp.HorCursorScrollbar2.Value()); }, "0"},
        {"vert cursor bar 1 pinned", [&] { return str(mp.VertCursorScrollbar1.Value()); }, "0"},
        {"vert cursor bar 2 pinned", [&] { return str(mp.VertCursorScrollbar2.Value()); }, "0"},
        {"vert cursor bar range",
         [&] { return str(mp.VertCursorScrollbar1.Min()) + ".." + str(mp.VertCursorScrollbar1.Max()); }, "0..10000"},
        {"hor cursor bar range",
         [&] { return str(mp.HorCursorScrollbar2.Min()) + ".." + str(mp.HorCursorScrollbar2.Max()); }, "10000..0"},
        {"cursor bar steps",
         [&] { return str(mp.HorCursorScrollbar1.SmallChange()) + "/" + str(mp.HorCursorScrollbar1.LargeChange()); },
         "50/200"},
        {"cursor bar disabled", [&] { return str(mp.VertCursorScrollbar2.Enabled()); }, "false"},
        {"cursor line hidden", [&] { return str(mp.PictHorCursor1.Visible()); }, "false"},
        {"status line", [&] { return mp.StatusBar.SimpleText(); },
         "Cursors: dV ---- V  (--- V) (--- V)          dt: ---- ms          1/dt: --- kHz"},
        {"holdoff entries", [&] { return str(mp.Holdoff.ListCount()); }, "64"},
        {"holdoff first", [&] { return mp.Holdoff.List(0); }, "0 us"},
        {"holdoff 10th, 11th", [&] { return mp.Holdoff.List(9) + "|" + mp.Holdoff.List(10); }, "9 us|10 us"},
        {"holdoff 28th", [&] { return mp.Holdoff.List(27) + "|" + mp.Holdoff.List(28); }, "900 us|1 ms"},
        {"holdoff last", [&] { return mp.Holdoff.List(63); }, "9 s"},
        {"holdoff selection", [&] { return str(mp.Holdoff.ListIndex()); }, "-1"},
        {"holdoff spinner", [&] { return str(mp.UpDownHoldoff.Max()); }, "63"},
        {"position read-out", [&] { return mp.HorPosDisplay.Caption(); }, localized("0.0 divs (0 s)")},
        {"view points",
         [&] { return str(prog.ViewPoints) + "/" + str(prog.HorDivisions) + "/" + str(prog.SamplesPerDiv); },
         "200/20/10"},
        {"plot enabled", [&] { return str(prog.SuppressPlot); }, "false"},
        {"log to file", [&] { return str(mp.LogToFile.Enabled()) + str(mp.LogToFile.Value()); }, "false0"},
        {"stop disabled", [&] { return str(mp.StopScan.Enabled()); }, "false"},
        {"spectrum", [&] { return str(mp.DoFFT.Value()) + str(mp.DoFFT.Enabled()); }, "0true"},
        {"FFT setup hidden", [&] { return str(mp.FFTSetup.Visible()); }, "false"},
        {"spectrum settings", [&] { return str(prog.FFTFilterVal) + str(prog.FFTScaleVal) + str(prog.FFTDisplayVal); },
         "211"},
        {"x axis", [&] { return str(prog.XAxisMin) + ".." + str(prog.XAxisMax); }, "0..20"},
        {"timing skew (old firmware)",
         [&] {
             // The four skews are joined without separators, so "3110" stands for 3, 1 and 1 on
             // the first index and 0 for the pair (2, 1).
             return str(prog.TimingSkew(1, 1)) + str(prog.TimingSkew(1, 2)) + str(prog.TimingSkew(1, 3)) +
                    str(prog.TimingSkew(2, 1));
         },
         "3110"},
        {"pre-trigger caption hidden", [&] { return str(mp.PretrigLabelText.Visible()); }, "false"},
    };
    // EXPECT keeps the loop going after a mismatch, so one run reports every wrong row by its
    // label.
    for (const Row& row : rows) EXPECT_EQ(row.actual(), row.expected) << row.what;
}

TEST_F(PanelTest, CouplingAcThenDcRestoresTheOffset) {
    mp.Offset[1].setValue(20000);
    mp.Coupling[1].setListIndex(1);
    // AC forces the slider to 16000 and locks it. The 20000 set before must be remembered
    // elsewhere, because the return to DC brings it back.
    EXPECT_EQ(mp.Offset[1].Value(), 16000);
    EXPECT_FALSE(mp.Offset[1].Enabled());
    EXPECT_FALSE(mp.ResetOffset[1].Enabled());
    mp.Coupling[1].setListIndex(0);
    EXPECT_EQ(mp.Offset[1].Value(), 20000);
    EXPECT_TRUE(mp.Offset[1].Enabled());
    EXPECT_TRUE(mp.ResetOffset[1].Enabled());
    // Channel 2 must not be touched by a coupling change on channel 1.
    EXPECT_EQ(mp.Offset[2].Value(), 16000);
}

TEST_F(PanelTest, BothSlopesDisableNoiseRejectUntilRisingOrFalling) {
    mp.TriggerBoth.Select();
    EXPECT_EQ(mp.NoiseReject.Value(), 0);
    EXPECT_FALSE(mp.NoiseReject.Enabled());
    mp.TriggerFalling.Select();
    EXPECT_TRUE(mp.NoiseReject.Enabled());
    // Choosing a single slope unlocks the box but does not tick it again; the user has to do that.
    EXPECT_EQ(mp.NoiseReject.Value(), 0);
}

TEST_F(PanelTest, ProbeTenRelabelsTheGainAndKeepsItsIndex) {
    // Entry 4 is 50 mV/div at 1:1. With the 1:10 probe the same entry stands for ten times as much
    // at the probe tip, so only the text changes.
    mp.AmpGain[2].setListIndex(4);
    ASSERT_EQ(mp.AmpGain[2].Text(), "50 mV/div");
    mp.Attenuation[2].setListIndex(1);
    EXPECT_EQ(mp.AmpGain[2].ListIndex(), 4);
    EXPECT_EQ(mp.AmpGain[2].Text(), "0.5 V/div");
    EXPECT_EQ(prog.ProbeFactor[2], 10);
    // The spinner still matches the unchanged list index: 6 - 4 = 2.
    EXPECT_EQ(mp.UpDownGain[2].Value(), 2);
    EXPECT_EQ(mp.AmpGain[1].Text(), "1 V/div");
}

TEST_F(PanelTest, GainSpinnerCountsAgainstTheList) {
    // The gain list starts with the coarsest range, so the spinner holds 6 minus the list index.
    // Index 0 gives 6, and six steps down reach index 6, the finest range.
    EXPECT_EQ(mp.UpDownGain[1].Value(), 6);
    for (int i = 0; i < 6; ++i) mp.UpDownGain[1].Down();
    EXPECT_EQ(mp.AmpGain[1].ListIndex(), 6);
    EXPECT_EQ(mp.AmpGain[1].Text(), "10 mV/div");
    // One step up goes back to index 5, 20 mV/div.
    mp.UpDownGain[1].Up();
    EXPECT_EQ(mp.AmpGain[1].Text(), "20 mV/div");
}

TEST_F(PanelTest, HoldoffListAndSpinnerFollowEachOther) {
    // Unlike the gain and time spinners, this one counts in the same direction as its list: entry
    // 10 is 10 us, 11 is 20 us and 12 is 30 us.
    mp.UpDownHoldoff.setValue(12);
    EXPECT_EQ(mp.Holdoff.Text(), "30 us");
    mp.Holdoff.setListIndex(63);
    EXPECT_EQ(mp.UpDownHoldoff.Value(), 63);
}

TEST_F(PanelTest, TriggerResetGoesToTheHalfEvenMiddle) {
    // Both sliders are first moved well off their middle, so the values after the button presses
    // can come only from the reset.
    mp.TriggerLevel.setValue(100);
    mp.ResetTriggerLevel.Press();
    EXPECT_EQ(mp.TriggerLevel.Value(), 512);
    mp.Offset[2].setValue(3);
    mp.ResetOffset[2].Press();
    EXPECT_EQ(mp.Offset[2].Value(), 16000);
}

TEST_F(PanelTest, SpectrumHidesReferencesForcesPreTriggerOffAndResetsPosition) {
    // These three settings do not go together with the spectrum, so each is given a value that
    // DoFFT has to clear.
    mp.ShowRef[1].setValue(1);
    mp.PreTriggerMode.setValue(1);
    mp.HorPos.setValue(300);
    mp.DoFFT.setValue(1);
    EXPECT_EQ(mp.ShowRef[1].Value(), 0);
    EXPECT_EQ(mp.PreTriggerMode.Value(), 0);
    EXPECT_FALSE(mp.PreTriggerMode.Enabled());
    EXPECT_EQ(mp.HorPos.Value(), 0);
    EXPECT_FALSE(mp.HorPos.Enabled());
    EXPECT_FALSE(mp.ModeXY.Enabled());
    EXPECT_FALSE(mp.ShowFullRecord.Enabled());
    EXPECT_TRUE(prog.FFTSetupPanel.Visible());
    EXPECT_TRUE(mp.FFTSetup.Visible());
    // The time base list is relabelled in frequency while the spectrum is on: the entry reading
    // 0.1 ms/div in the time display reads 2 kHz/div here.
    EXPECT_EQ(mp.TimeBase.Text(), "2 kHz/div");

    mp.DoFFT.setValue(0);
    EXPECT_EQ(mp.TimeBase.Text(), "0.1 ms/div");
    // Leaving the spectrum unlocks the controls again. The cleared reference and pre-trigger
    // values are not checked for a return.
    EXPECT_TRUE(mp.HorPos.Enabled());
    EXPECT_TRUE(mp.ModeXY.Enabled());
    EXPECT_TRUE(mp.PreTriggerMode.Enabled());
    EXPECT_FALSE(prog.FFTSetupPanel.Visible());
}

TEST_F(PanelTest, XYModeLocksThePositionAndTheSpectrum) {
    // The position starts away from zero, so the 0 read below shows that XY mode reset it.
    mp.HorPos.setValue(200);
    mp.ModeXY.setValue(1);
    EXPECT_EQ(mp.HorPos.Value(), 0);
    EXPECT_FALSE(mp.HorPos.Enabled());
    EXPECT_FALSE(mp.ShowFullRecord.Enabled());
    // XY mode and the spectrum exclude each other: each disables the other's box while it is on.
    EXPECT_FALSE(mp.DoFFT.Enabled());
    mp.ModeXY.setValue(0);
    EXPECT_TRUE(mp.HorPos.Enabled());
    EXPECT_TRUE(mp.DoFFT.Enabled());
}

TEST_F(PanelTest, InstrumentMenusRefuseWithoutAnInstrument) {
    const std::string text = "This function is only available when the oscilloscope is connected!";
    // Both refusals are queued before the first menu call, in the order in which the menus are
    // invoked; they share the text and differ in the title.
    rig.dialogs.ExpectMessage(text, MessageResult::Ok, "Level and Timing Compnesation");
    rig.dialogs.ExpectMessage(text, MessageResult::Ok, "Probe Calibration");
    mp.MenuLevelCompensation->Invoke();
    mp.MenuProbeCompensation->Invoke();
    EXPECT_TRUE(rig.dialogs.AllUsed());
    EXPECT_FALSE(prog.LevelCompensation.Visible());
    EXPECT_FALSE(prog.ProbeCalibration.Visible());
}

}  // namespace
}  // namespace quarnix::test
