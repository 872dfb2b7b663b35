/*
 * Checks a window that shows one measured value in large type, inside a program started on an
 * emulated instrument. A new text normally takes two steps: the window's timer fires, which lets
 * one update through, and then a waveform or spectrum computation delivers its result. The tests
 * fire the timer by hand instead of waiting, and compare the read-out with the texts of the
 * measurement windows it draws on. They write straight into the program's trace record, so the
 * data must be in place before the computation that reads it.
 */
#include "analysis/dmm_display.h"

#include <gtest/gtest.h>

#include <string>

#include "display/panel_scales.h"
#include "display/plot_colors.h"
#include "program.h"
#include "support/program_rig.h"
#include "test_pattern.h"
#include "util/number_format.h"

namespace quarnix {
namespace {

// The read-out inside a started program (emulated unit), with a 10 % square on CH1 and a flat
// line on CH2 in the displayed record, and a power spectrum ready for the spectrum entries.
class DMMDisplayTest : public ::testing::Test {
protected:
    // Start-up runs first, as the argument, so the pattern goes into the record of a program that
    // is already running.
    void SetUp() override { test::WriteSquareAndFlatLine(rig.startUp()); }
    // A power spectrum in CH1's column: 1 kHz fundamental, harmonics 2 and 3, some noise.
    void writeSpectrum() {
        Program& p = prog();
        p.HzPerDiv = 1024;
        // The rows below hold linear powers, so the panel is set to linear and power to have them
        // read that way.
        p.FFTSetupPanel.Load();
        p.FFTSetupPanel.FFTlin.setValue(true);
        p.FFTSetupPanel.FFTpower.setValue(true);
        // The square from SetUp lies in this same column and would otherwise count as signal in
        // the spectrum.
        for (int i = 1; i <= 512; ++i) p.TraceData(i, 2) = 0;
        // Rows 40 and 60 are two and three times row 20, hence harmonics; row 90 is no multiple of
        // 20 and counts as noise. Everything beside the fundamental adds up to 0.25 + 1 + 0.75 =
        // 2, which against 100 gives the 2.00 % expected for THD+N.
        p.TraceData(20, 2) = 100;
        p.TraceData(40, 2) = 0.25;
        p.TraceData(60, 2) = 1;
        p.TraceData(90, 2) = 0.75;
    }
    // One waveform computation right after a timer tick.
    void tickAndMeasure() {
        // The tick has to come first: it only permits an update, and the computation after it
        // supplies the text. In the other order the result would be passed over at the slower
        // rates.
        dmm().DMM_Timer.Fire();
        prog().Measurements.UpdateMeasurements();
    }
    Program& prog() { return rig.prog(); }
    DMM_Display& dmm() { return rig.prog().DMM_Display; }

    test::ProgramRig rig{emulator::InstrumentConfig{}};
};

TEST_F(DMMDisplayTest, OpensWithInitsChoicesAndTheFixedTexts) {
    DMM_Display& d = dmm();
    prog().MainPanel.MenuDMMDisplay->Click();
    ASSERT_TRUE(d.Visible());
    EXPECT_EQ(d.Caption(), "DMM Display");
    const char* items[] = {"Low",        "High",        "Mid",         "DC Mean",       "Amplitude",  "AC RMS",
                           "Rise Time",  "Fall Time",   "Period",      "Frequency",     "Duty Cycle", "Pos. Width",
                           "Neg. Width", "Fund. Freq.", "THD (audio)", "THD+N (audio)", "THD",        "THD+N"};
    // Stops the test on a wrong count, since the loop below reads 18 entries by index.
    ASSERT_EQ(d.DMM_Measurement.ListCount(), 18);
    for (int i = 0; i < 18; ++i) EXPECT_EQ(d.DMM_Measurement.List(i), items[i]);
    EXPECT_EQ(d.DMM_Measurement.Text(), "DC Mean");
    EXPECT_EQ(d.DMM_Update_Rate.Text(), "2 per sec");
    EXPECT_TRUE(d.DMM_CH1.Value());
    EXPECT_EQ(d.DMM_Timer.Interval(), 500);
    EXPECT_TRUE(d.DMM_Timer.Running());
    EXPECT_EQ(d.DMM_Value.Text(), "---");
    EXPECT_TRUE(d.DMM_Value.Locked());
    EXPECT_EQ(d.DMM_Value.GetAlignment(), ui::Alignment::Right);
    EXPECT_EQ(d.DMM_Value.GetFont(), (ui::Font{"Courier New", 48, true, false}));
    EXPECT_EQ(d.DMM_CH1.Caption(), "CH1");
    EXPECT_EQ(d.DMM_CH1.ForeColor(), Rgb(255, 0, 0));
    EXPECT_EQ(d.DMM_CH2.Caption(), "CH2");
    EXPECT_EQ(d.DMM_CH2.ForeColor(), Rgb(0, 0, 255));
    EXPECT_EQ(d.LabelMeasurement.Caption(), "Measurement:");
    EXPECT_EQ(d.LabelUpdateRate.Caption(), "Update rate:");
    EXPECT_EQ(prog().Measurements.Trf_Thresholds.ListIndex(), 0) << "the Measurements window's Init choice stays";
}

TEST(DMMDisplayInit, MainWindowInitSetsTheChoices) {
    // The fixture would already have started the program. Here the choices must be changed before
    // start-up, so the test builds its own rig.
    test::ProgramRig rig{emulator::InstrumentConfig{}};
    DMM_Display& d = rig.prog().DMM_Display;
    // These three values differ from the ones expected below, so the test passes only if start-up
    // really sets them: entry 3 is "DC Mean" and rate 2 is "2 per sec".
    d.DMM_Measurement_ListIndex = 9;
    d.DMM_UpdateRate_ListIndex = 0;
    d.DMM_Chan = 2;
    rig.startUp();
    EXPECT_EQ(d.DMM_Measurement_ListIndex, 3);
    EXPECT_EQ(d.DMM_UpdateRate_ListIndex, 2);
    EXPECT_EQ(d.DMM_Chan, 1);
    EXPECT_FALSE(d.DMM_Update_Enabled) << "until the first tick";
}

TEST_F(DMMDisplayTest, EveryWaveformEntryShowsTheMeasurementsWindowsTextForTheChosenChannel) {
    Measurements& meas = prog().Measurements;
    // The window is opened so that its result boxes are there to compare with.
    meas.Show();
    dmm().Show();
    dmm().DMM_Update_Rate.setListIndex(0);
    for (int ch = 1; ch <= 2; ++ch) {
        (ch == 1 ? dmm().DMM_CH1 : dmm().DMM_CH2).Select();
        EXPECT_EQ(dmm().DMM_Chan, ch);
        // The waveform entries come first in the list and share their numbers with the rows of the
        // Measurements window, so one index serves both.
        for (int row = 0; row < DMM_Display::kWaveformEntries; ++row) {
            dmm().DMM_Measurement.setListIndex(row);
            EXPECT_EQ(dmm().DMM_Measurement_ListIndex, row);
            tickAndMeasure();
            const std::string shown = meas.ResultBox(row, ch).Text();
            // Without this check two empty texts would count as agreement.
            ASSERT_NE(shown, "") << row << "/" << ch;
            EXPECT_EQ(dmm().DMM_Value.Text(), shown) << row << "/" << ch;
        }
    }
    // Known values: CH1's frequency and duty, CH2's flat line has no signal.
    dmm().DMM_CH1.Select();
    // Entry 10 is the duty cycle and entry 9, further down, the frequency.
    dmm().DMM_Measurement.setListIndex(10);
    tickAndMeasure();
    EXPECT_EQ(dmm().DMM_Value.Text(), "10.0%");
    dmm().DMM_Measurement.setListIndex(9);
    tickAndMeasure();
    // The square repeats every 50 samples, so its frequency is one over 50 sample times.
    EXPECT_EQ(dmm().DMM_Value.Text(), FormatEng(1 / (50 * prog().SecondsPerSample), "Hz"));
    dmm().DMM_CH2.Select();
    tickAndMeasure();
    EXPECT_EQ(dmm().DMM_Value.Text(), "---");
}

TEST_F(DMMDisplayTest, ReadsEveryChannelEvenWithTheMeasurementsWindowClosedOrItsRowsUnticked) {
    Measurements& meas = prog().Measurements;
    meas.EnableMeas[2].setValue(0);
    meas.MeasureAmplitude.setValue(0);
    dmm().Show();
    dmm().DMM_CH2.Select();
    // Entry 4 is the amplitude. A flat line still has one, so CH2 reads 0 V here and not the
    // dashes that its frequency gives.
    dmm().DMM_Measurement.setListIndex(4);
    tickAndMeasure();
    EXPECT_EQ(dmm().DMM_Value.Text(), "0 V");
    dmm().DMM_CH1.Select();
    tickAndMeasure();
    // The square is 40 display units high; the scale of CH1 turns that into volts.
    EXPECT_EQ(dmm().DMM_Value.Text(), FormatEng(VoltsPerUnit(prog(), 1) * 40, "V"));
}

TEST_F(DMMDisplayTest, SpectrumEntriesShowTheSpectrumWindowsBoxes) {
    DMM_Display& d = dmm();
    FFT_Measurements& fft = prog().FFT_Measurements;
    d.Show();
    d.DMM_Update_Rate.setListIndex(0);
    // Nothing computed yet in the spectrum window: no value.
    d.DMM_Measurement.setListIndex(16);
    tickAndMeasure();
    EXPECT_EQ(d.DMM_Value.Text(), "---");

    writeSpectrum();
    // In the order of entries 13 to 17, so that index - 13 finds the matching box.
    const ui::TextBox* boxes[] = {&fft.FreqHarm[1], &fft.THDAudio, &fft.THDNAudio, &fft.THD, &fft.THDN};
    for (int index = 13; index <= 17; ++index) {
        d.DMM_Measurement.setListIndex(index);
        // These entries are delivered by the spectrum computation, so it follows the tick here in
        // place of the waveform one.
        d.DMM_Timer.Fire();
        fft.UpdateValues();
        EXPECT_EQ(d.DMM_Value.Text(), boxes[index - 13]->Text()) << index;
        EXPECT_NE(d.DMM_Value.Text(), "---") << index;
        EXPECT_FALSE(d.DMM_CH1.Enabled()) << "the spectrum window chooses the channel";
        EXPECT_FALSE(d.DMM_CH2.Enabled());
    }
    // The loop ended on entry 17, THD+N, whose value follows from the powers in writeSpectrum.
    EXPECT_EQ(d.DMM_Value.Text(), "2.00 %");
    d.DMM_Measurement.setListIndex(13);
    // No tick is needed before this call, because rate 0 is "Max." and lets each computation
    // through.
    fft.UpdateValues();
    EXPECT_EQ(d.DMM_Value.Text(), "1000.0 Hz");

    // A waveform entry keeps its last text through spectrum computations.
    d.DMM_Measurement.setListIndex(3);
    fft.UpdateValues();
    EXPECT_EQ(d.DMM_Value.Text(), "1000.0 Hz");
    // Outside spectrum mode the spectrum entries show the spectrum window's last texts.
    d.DMM_Measurement.setListIndex(14);
    tickAndMeasure();
    EXPECT_EQ(d.DMM_Value.Text(), fft.THDAudio.Text());
    EXPECT_TRUE(d.DMM_CH1.Enabled());
    EXPECT_TRUE(d.DMM_CH2.Enabled());
}

TEST_F(DMMDisplayTest, UpdateRatesSetTheTimerAndLimitHowOftenANewTextIsTaken) {
    struct Rate {
        const char* text;
        int intervalMs;
    };
    // In the order of the list, since the loop uses one index for both.
    const Rate rates[] = {{"Max.", 50}, {"5 per sec", 200}, {"2 per sec", 500}, {"1 per sec", 1000}};
    DMM_Display& d = dmm();
    Measurements& meas = prog().Measurements;
    d.Show();
    ASSERT_EQ(d.DMM_Update_Rate.ListCount(), 4);
    d.DMM_Measurement.setListIndex(4);  // CH1 amplitude
    for (int index = 0; index < 4; ++index) {
        d.DMM_Update_Rate.setListIndex(index);
        EXPECT_EQ(d.DMM_Update_Rate.List(index), rates[index].text);
        EXPECT_EQ(d.DMM_UpdateRate_ListIndex, index);
        EXPECT_EQ(d.DMM_Timer.Interval(), rates[index].intervalMs) << rates[index].text;

        // One tick lets one result through; at "Max." every computation gets through.
        for (int row = 1; row <= 50; ++row) prog().TraceData(row, 2) = 30.0 + index;
        tickAndMeasure();
        const std::string first = d.DMM_Value.Text();
        EXPECT_EQ(first, meas.ResultText(1, kRowAmplitude));
        // At index 1, for example, the level drops from 31 to 21. The amplitude changes with it,
        // so a text taken without a tick would differ from the first.
        for (int row = 1; row <= 50; ++row) prog().TraceData(row, 2) = 20.0 + index;
        // A computation on its own, without a tick: at the slower rates its result must not reach
        // the read-out.
        meas.UpdateMeasurements();
        if (index == 0)
            EXPECT_EQ(d.DMM_Value.Text(), meas.ResultText(1, kRowAmplitude));
        else
            EXPECT_EQ(d.DMM_Value.Text(), first) << rates[index].text << ": no tick since";
        // The record is unchanged since the last computation, so the new text comes from the tick
        // alone.
        tickAndMeasure();
        EXPECT_EQ(d.DMM_Value.Text(), meas.ResultText(1, kRowAmplitude));
        EXPECT_NE(d.DMM_Value.Text(), first);
    }
}

TEST_F(DMMDisplayTest, OverRangeNoteGoesWithTheValueOnShow) {
    DMM_Display& d = dmm();
    d.Show();
    // A slow rate is needed here: at "Max." the computation without a tick further down would
    // already clear the note.
    d.DMM_Update_Rate.setListIndex(3);  // "1 per sec"
    d.DMM_Measurement.setListIndex(4);  // amplitude
    // The flag is set by hand and only for CH2, so the note must follow the chosen channel and not
    // appear for any clipped one.
    prog().ChannelOverRange[2].Low = true;
    tickAndMeasure();
    EXPECT_FALSE(d.DMM_OverRange.Visible()) << "CH1 is in range";
    d.DMM_CH2.Select();
    tickAndMeasure();
    EXPECT_TRUE(d.DMM_OverRange.Visible());
    EXPECT_EQ(d.DMM_OverRange.Caption(), "over range");
    EXPECT_EQ(d.DMM_OverRange.ForeColor(), kCH2Color);
    // Between ticks the clipped value stays on show, and its note with it.
    prog().ChannelOverRange[2] = OverRange{};
    prog().Measurements.UpdateMeasurements();
    EXPECT_TRUE(d.DMM_OverRange.Visible());
    tickAndMeasure();
    EXPECT_FALSE(d.DMM_OverRange.Visible());
    // A spectrum entry carries the note of the spectrum it came from.
    writeSpectrum();
    prog().ChannelOverRange[1].High = true;
    // The flag must be set before this call, because the note shown for a spectrum entry is the
    // one its spectrum was computed with.
    prog().FFT_Measurements.UpdateValues();
    d.DMM_Measurement.setListIndex(16);
    tickAndMeasure();
    EXPECT_TRUE(d.DMM_OverRange.Visible());
    // CH2 is still the chosen channel, yet the note has CH1's colour, since the spectrum was made
    // from CH1.
    EXPECT_EQ(d.DMM_OverRange.ForeColor(), kCH1Color);
    d.Hide();
    tickAndMeasure();
    EXPECT_FALSE(d.DMM_OverRange.Visible());
}

TEST_F(DMMDisplayTest, NoTextBeforeTheFirstTickAndDashesWhileHidden) {
    DMM_Display& d = dmm();
    d.Show();
    // The window is open but its timer has not fired, so this result is dropped.
    prog().Measurements.UpdateMeasurements();
    EXPECT_EQ(d.DMM_Value.Text(), "---") << "no tick yet";
    tickAndMeasure();
    EXPECT_NE(d.DMM_Value.Text(), "---");
    d.Hide();
    tickAndMeasure();
    EXPECT_EQ(d.DMM_Value.Text(), "---");
    d.Show();
    tickAndMeasure();
    EXPECT_NE(d.DMM_Value.Text(), "---");
    d.Hide();
    // Spectrum results reach the read-out by a call of their own, so hiding is checked for them as
    // well as for waveforms.
    prog().FFT_Measurements.UpdateValues();
    EXPECT_EQ(d.DMM_Value.Text(), "---");
}

TEST_F(DMMDisplayTest, ClosingKeepsTheChoicesForTheNextOpening) {
    DMM_Display& d = dmm();
    prog().MainPanel.MenuDMMDisplay->Click();
    // All three choices differ from the ones set at start-up (3, 2 and CH1), so a reset on closing
    // or reopening would show.
    d.DMM_Measurement.setListIndex(4);
    d.DMM_Update_Rate.setListIndex(3);
    d.DMM_CH2.Select();
    tickAndMeasure();
    EXPECT_NE(d.DMM_Value.Text(), "---");

    ASSERT_TRUE(d.RequestClose());
    EXPECT_FALSE(d.Visible());
    EXPECT_FALSE(d.DMM_Timer.Running()) << "the timer goes with the window";
    // The choices live on in these three fields, from which the controls are set again at the next
    // opening.
    EXPECT_EQ(d.DMM_Measurement_ListIndex, 4);
    EXPECT_EQ(d.DMM_UpdateRate_ListIndex, 3);
    EXPECT_EQ(d.DMM_Chan, 2);

    prog().MainPanel.MenuDMMDisplay->Click();
    ASSERT_TRUE(d.Visible());
    EXPECT_EQ(d.DMM_Measurement.Text(), "Amplitude");
    EXPECT_EQ(d.DMM_Measurement.ListCount(), 18) << "filled once per opening";
    EXPECT_EQ(d.DMM_Update_Rate.Text(), "1 per sec");
    EXPECT_EQ(d.DMM_Update_Rate.ListCount(), 4);
    EXPECT_EQ(d.DMM_Timer.Interval(), 1000);
    EXPECT_TRUE(d.DMM_Timer.Running());
    EXPECT_TRUE(d.DMM_CH2.Value());
    EXPECT_FALSE(d.DMM_CH1.Value());
    EXPECT_EQ(d.DMM_Value.Text(), "---") << "a fresh read-out";
    // Shows that the kept choices are in force and not merely displayed: the value is the
    // amplitude of CH2.
    tickAndMeasure();
    EXPECT_EQ(d.DMM_Value.Text(), "0 V") << "CH2's flat line";
}

}  // namespace
}  // namespace quarnix
