/*
 * Drives the measurements window through its controls and checks the texts it shows and the values
 * it publishes. Data goes from the trace table through a press of Update Values into the result
 * boxes. CH1 is trace column 2 and CH2 column 4, and the Annot fields are indexed by that column,
 * not by the channel. Three kinds of text are told apart: a value, "---" for an active row that
 * cannot be measured, and an empty box for a row or channel that is switched off.
 */
#include <gtest/gtest.h>

#include <string>

#include "analysis/measurements.h"
#include "display/panel_scales.h"
#include "display/plot_colors.h"
#include "program.h"
#include "support/program_rig.h"
#include "test_pattern.h"
#include "util/number_format.h"

namespace quarnix {
namespace {

// The window inside a started program (emulated unit), with a 10 % square on CH1 and a flat
// line on CH2 in the displayed record.
class MeasurementsWindowTest : public ::testing::Test {
protected:
    // The pattern goes in after start-up. It also selects the gain entries of both channels, which
    // VoltsPerUnit turns into the volts expected below.
    void SetUp() override { test::WriteSquareAndFlatLine(rig.startUp()); }
    Program& prog() { return rig.prog(); }
    Measurements& meas() { return rig.prog().Measurements; }
    MainPanel& panel() { return rig.prog().MainPanel; }

    test::ProgramRig rig{emulator::InstrumentConfig{}};
};

TEST_F(MeasurementsWindowTest, StartsWithEverythingTickedAndTheControlsCaptioned) {
    Measurements& m = meas();
    EXPECT_EQ(m.Caption(), "Waveform Measurements");
    EXPECT_EQ(m.Trf_Thresholds.ListIndex(), 0) << "Init's choice";
    EXPECT_EQ(m.Trf_Thresholds.List(0), "10%/90%");
    EXPECT_EQ(m.Trf_Thresholds.List(1), "20%/80%");
    EXPECT_EQ(m.LabelLevel.Caption(), "Level:");
    EXPECT_EQ(m.LabelTime.Caption(), "Time:");
    const char* captions[] = {"Low",       "High",   "Mid",       "DC Mean",    "Amplitude",  "AC RMS",    "Rise Time",
                              "Fall Time", "Period", "Frequency", "Duty Cycle", "Pos. Width", "Neg. Width"};
    // The captions stand in row order, so their index is the row number that EnableBox and
    // ResultBox take. Channels count from 1.
    for (int row = 0; row < kMeasurementRows; ++row) {
        EXPECT_EQ(m.EnableBox(row).Caption(), captions[row]);
        EXPECT_TRUE(m.EnableBox(row).Checked()) << captions[row];
        for (int ch = 1; ch <= 2; ++ch) EXPECT_TRUE(m.ResultBox(row, ch).Locked());
    }
    for (int ch = 1; ch <= 2; ++ch) {
        EXPECT_TRUE(m.EnableMeas[ch].Checked());
        EXPECT_TRUE(m.Annotate[ch].Checked());
        EXPECT_EQ(m.Annotate[ch].Caption(), "Annotate");
    }
    EXPECT_EQ(m.EnableMeas[1].Caption(), "CH1");
    EXPECT_EQ(m.SelectAll.Caption(), "Select All");
    EXPECT_EQ(m.UnselectAll.Caption(), "Unselect All");
    EXPECT_EQ(m.UpdateValues.Caption(), "Update Values");
}

TEST_F(MeasurementsWindowTest, UpdateValuesShowsBothChannelsInVoltsAndSeconds) {
    panel().MenuMeasurements->Click();
    ASSERT_TRUE(meas().Visible());
    meas().UpdateValues.Press();
    const double v1 = VoltsPerUnit(prog(), 1), g1 = panel().GetGndPos(1), s = prog().SecondsPerSample;
    // With a scale of 0 the expected texts would say nothing about the levels, and 1 / (50 * s)
    // would divide by zero, so the test stops here.
    ASSERT_GT(v1, 0);
    ASSERT_GT(s, 0);
    // 100 - g1 turns the ground position into trace units, so the square's low of 30 is measured
    // from ground. The amplitude needs no such shift: 70 - 30 = 40.
    EXPECT_EQ(meas().LowCH[1].Text(), FormatEng(v1 * (30 - (100 - g1)), "V"));
    EXPECT_EQ(meas().AmplitudeCH[1].Text(), FormatEng(v1 * 40, "V"));
    // CH1 is high in rows 1 to 5, 51 to 55, 101 to 105 and so on. From the edges at 50.5, 55.5 and
    // 100.5 the period is 100.5 - 50.5 = 50 samples, the width 55.5 - 50.5 = 5, and the duty cycle
    // 5 / 50 = 10 %.
    EXPECT_EQ(meas().PeriodCH[1].Text(), FormatEng(50 * s, "s"));
    EXPECT_EQ(meas().FrequencyCH[1].Text(), FormatEng(1 / (50 * s), "Hz"));
    EXPECT_EQ(meas().DutyCycleCH[1].Text(), "10.0%");
    EXPECT_EQ(meas().PosWidthCH[1].Text(), FormatEng(5 * s, "s"));
    // The flat CH2: levels shown, no signal to time.
    EXPECT_EQ(meas().AmplitudeCH[2].Text(), "0 V");
    for (int row = kFirstTimeRow; row < kMeasurementRows; ++row) EXPECT_EQ(meas().ResultBox(row, 2).Text(), "---");
    // Published for the plot by y column.
    EXPECT_EQ(prog().AnnotLow[2], 30);
    EXPECT_EQ(prog().AnnotMid[2], 50);
    EXPECT_EQ(prog().AnnotHigh[2], 70);
    // The trace crosses the middle level 50 halfway between 30 in row 50 and 70 in row 51, hence
    // 50.5. The high run in rows 1 to 5 has no rising edge in front of it, so it does not count. A
    // trace without edges, such as column 4, publishes -1.
    EXPECT_DOUBLE_EQ(prog().AnnotEdge1[2], 50.5);
    EXPECT_DOUBLE_EQ(prog().AnnotEdge2[2], 55.5);
    EXPECT_DOUBLE_EQ(prog().AnnotEdge3[2], 100.5);
    EXPECT_EQ(prog().AnnotEdge1[4], -1);
    EXPECT_EQ(prog().AnnotHigh[4], 60);
}

TEST_F(MeasurementsWindowTest, UntickingARowOrAChannelBlanksOnlyThat) {
    // A box shows what is ticked, while ResultText holds what was computed; the two differ once a
    // row is unticked. Frequency must stay although it rests on the same edges as the period.
    meas().MeasurePeriod.Toggle();
    meas().EnableMeas[2].Toggle();
    meas().UpdateValues.Press();
    EXPECT_EQ(meas().PeriodCH[1].Text(), "");
    EXPECT_NE(meas().FrequencyCH[1].Text(), "");
    for (int row = 0; row < kMeasurementRows; ++row) EXPECT_EQ(meas().ResultBox(row, 2).Text(), "") << row;
    EXPECT_EQ(meas().ResultText(2, kRowAmplitude), "") << "CH2 not computed";
    // With the DMM window open CH2 is still computed (for the read-out), yet its column stays blank.
    prog().DMM_Display.Show();
    meas().UpdateValues.Press();
    EXPECT_EQ(meas().ResultText(2, kRowAmplitude), "0 V");
    EXPECT_EQ(meas().ResultText(1, kRowPeriod), FormatEng(50 * prog().SecondsPerSample, "s"))
        << "the read-out gets unticked rows too";
    EXPECT_EQ(meas().AmplitudeCH[2].Text(), "");
}

TEST_F(MeasurementsWindowTest, SelectAllAndUnselectAllTickEveryRowWithoutRecomputing) {
    meas().UpdateValues.Press();
    meas().UnselectAll.Press();
    for (int row = 0; row < kMeasurementRows; ++row) EXPECT_FALSE(meas().EnableBox(row).Checked());
    EXPECT_NE(meas().LowCH[1].Text(), "") << "nothing recomputed";
    meas().SelectAll.Press();
    for (int row = 0; row < kMeasurementRows; ++row) EXPECT_TRUE(meas().EnableBox(row).Checked());
}

TEST_F(MeasurementsWindowTest, RollModeMeasuresOnlyTheSamplesTheWindowHolds) {
    // Flattens rows 1 to 200 of CH1 and leaves the square from row 201 on. The result then tells
    // which rows were read: a period of 50 needs rows beyond 200, a flat reading comes from the
    // first 200 alone.
    for (int i = 1; i <= 200; ++i) prog().TraceData(i, 2) = 50;
    meas().UpdateValues.Press();
    EXPECT_EQ(meas().PeriodCH[1].Text(), FormatEng(50 * prog().SecondsPerSample, "s")) << "scope mode: 800 rows";
    panel().RollMode.Select();
    // A full window: rows 1..200, the flat part.
    prog().RollSamplesHeld = 201;
    meas().UpdateValues.Press();
    EXPECT_EQ(meas().PeriodCH[1].Text(), "---");
    EXPECT_EQ(meas().AmplitudeCH[1].Text(), "0 V");
    // Cleared: nothing to measure, not even a level of the empty rows.
    prog().RollSamplesHeld = 0;
    for (int i = 1; i <= 200; ++i) prog().TraceData(i, 2) = -1000;
    meas().UpdateValues.Press();
    for (int row = 0; row < kMeasurementRows; ++row) EXPECT_EQ(meas().ResultBox(row, 1).Text(), "---") << row;
    // Partly filled from the right: the 51 samples held in rows 151..201, of which 150..200 count.
    for (int i = 151; i <= 201; ++i) prog().TraceData(i, 2) = i % 10 < 5 ? 30 : 70;
    // The new square repeats after 10 rows. Rows 1 to 150 still hold -1000, so a Low of 30 shows
    // that they were left out.
    prog().RollSamplesHeld = 51;
    meas().UpdateValues.Press();
    EXPECT_EQ(meas().LowCH[1].Text(), FormatEng(VoltsPerUnit(prog(), 1) * (30 - (100 - panel().GetGndPos(1))), "V"));
    EXPECT_EQ(meas().PeriodCH[1].Text(), FormatEng(10 * prog().SecondsPerSample, "s"));
}

TEST_F(MeasurementsWindowTest, AClearedTraceHasNoValuesUntilARecordArrives) {
    // A flat line still has levels; a cleared trace has none, so its level rows read "---" as
    // well. They are not blank, because the rows and channels are still ticked.
    panel().ClearData.Press();
    meas().UpdateValues.Press();
    for (int row = 0; row < kMeasurementRows; ++row)
        for (int ch = 1; ch <= 2; ++ch) EXPECT_EQ(meas().ResultBox(row, ch).Text(), "---") << row << "/" << ch;
}

TEST_F(MeasurementsWindowTest, OverRangeNoteStandsBesideTheClippedChannelOnlyWithItsValuesKept) {
    meas().UpdateValues.Press();
    const std::string amplitude = meas().AmplitudeCH[1].Text();
    EXPECT_FALSE(meas().OverRangeCH[1].Visible());
    // The flag is set by hand and the trace stays as it is, so the amplitude must give the same
    // text with the note as without it.
    prog().ChannelOverRange[1].High = true;
    meas().UpdateValues.Press();
    EXPECT_TRUE(meas().OverRangeCH[1].Visible());
    EXPECT_EQ(meas().OverRangeCH[1].Caption(), "over range");
    EXPECT_EQ(meas().OverRangeCH[1].ForeColor(), kCH1Color);
    EXPECT_FALSE(meas().OverRangeCH[2].Visible());
    EXPECT_EQ(meas().AmplitudeCH[1].Text(), amplitude);
    // A blank column has no note; roll mode has it as scope mode has.
    meas().EnableMeas[1].Toggle();
    meas().UpdateValues.Press();
    EXPECT_FALSE(meas().OverRangeCH[1].Visible());
    meas().EnableMeas[1].Toggle();
    panel().RollMode.Select();
    meas().UpdateValues.Press();
    EXPECT_TRUE(meas().OverRangeCH[1].Visible());
    EXPECT_TRUE(meas().ResultOverRange(1));
    panel().ScopeMode.Select();
    meas().UpdateValues.Press();
    ASSERT_TRUE(meas().OverRangeCH[1].Visible());
    // The High flag is still set here: clearing the results hides the note without waiting for a
    // new record.
    meas().ClearMeasurements();
    EXPECT_FALSE(meas().OverRangeCH[1].Visible());
    // The next record in range clears it.
    prog().ChannelOverRange[1] = OverRange{};
    meas().UpdateValues.Press();
    EXPECT_FALSE(meas().OverRangeCH[1].Visible());
}

TEST_F(MeasurementsWindowTest, MainWindowReachesTheWindowThroughItsHooks) {
    panel().MenuMeasurements->Click();
    meas().UpdateValues.Press();
    // Hidden channel: its EnableMeas box is disabled, and it counts as not active.
    panel().ShowChan[1].Toggle();
    EXPECT_FALSE(meas().EnableMeas[1].Enabled());
    meas().UpdateValues.Press();
    EXPECT_EQ(meas().LowCH[1].Text(), "");
    panel().ShowChan[1].Toggle();
    EXPECT_TRUE(meas().EnableMeas[1].Enabled());
    // The tick is changed in this window and read through the main panel's hook. CH1 is asked too,
    // to show that the channel numbers agree on both sides.
    meas().Annotate[2].Toggle();
    EXPECT_TRUE(panel().Meas.Annotate(1));
    EXPECT_FALSE(panel().Meas.Annotate(2));
    // The X/Y display empties all 26 boxes.
    meas().UpdateValues.Press();
    // No press of Update Values follows, so the change of mode has to empty the boxes itself, and
    // to "" rather than "---".
    panel().ModeXY.setValue(1);
    for (int row = 0; row < kMeasurementRows; ++row)
        for (int ch = 1; ch <= 2; ++ch) EXPECT_EQ(meas().ResultBox(row, ch).Text(), "") << row << "/" << ch;
}

TEST_F(MeasurementsWindowTest, ClosingOnlyHidesAndKeepsTheTexts) {
    meas().Show();
    meas().Trf_Thresholds.setListIndex(1);
    meas().UpdateValues.Press();
    const std::string rise = meas().RiseTimeCH[1].Text();
    // RequestClose answers false: the window is hidden instead of closed, so its choice of
    // thresholds and its texts are there at the next Show.
    EXPECT_FALSE(meas().RequestClose());
    EXPECT_FALSE(meas().Visible());
    meas().Show();
    EXPECT_EQ(meas().Trf_Thresholds.ListIndex(), 1);
    EXPECT_EQ(meas().RiseTimeCH[1].Text(), rise);
    // With 20%/80% the thresholds are 38 and 62 on an edge that climbs from 30 to 70 within one
    // sample, so the rise takes (62 - 38) / 40 = 0.6 samples. 10%/90% would give 0.8.
    EXPECT_EQ(rise, FormatEng(0.6 * prog().SecondsPerSample, "s"));
}

TEST(MeasurementsLoad, ForcesTheThresholdsToTenNinetyWithoutAChoice) {
    // This rig is not started, so the list has no choice yet (-1), and showing the window has to
    // select entry 0.
    test::ProgramRig rig;
    Measurements& m = rig.prog().Measurements;
    ASSERT_EQ(m.Trf_Thresholds.ListIndex(), -1);
    m.Show();
    EXPECT_EQ(m.Trf_Thresholds.ListIndex(), 0);
}

}  // namespace
}  // namespace quarnix
