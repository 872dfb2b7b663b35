/*
 * Exercises the measuring cursors: their placement when switched on, the status line computed from
 * them, their clamping when the axis range changes, and dragging with the mouse. The fixture
 * switches the cursors on for each test. Tests then move the four scroll bars through place or
 * send mouse events to the plot, and read the result from the status line or from the cursor
 * values held in the program.
 */
#include <clocale>
#include <cmath>
#include <string>

#include "support/panel_fixture.h"

namespace quarnix::test {
namespace {

class CursorsTest : public PanelTest {
protected:
    CursorsTest() { mp.Cursors.setValue(1); }
    // Bars count 100 per display unit (levels) and 500 per cursor unit (positions).
    void place(double level1, double level2, double pos1, double pos2) {
        mp.HorCursorScrollbar1.setValue(static_cast<int>(level1 * 100));
        mp.HorCursorScrollbar2.setValue(static_cast<int>(level2 * 100));
        mp.VertCursorScrollbar1.setValue(static_cast<int>(pos1 * 500));
        mp.VertCursorScrollbar2.setValue(static_cast<int>(pos2 * 500));
    }
    const std::string& status() const { return mp.StatusBar.SimpleText(); }
    ui::ScrollBar& hor1() { return mp.HorCursorScrollbar1; }
};

TEST_F(CursorsTest, SwitchingOnPlacesTheCursorsAtFiveAndNinetyFivePercent) {
    // The axis runs from 0 to 20, so 5 % is position 1 and 95 % is position 19; at 500 counts a
    // unit the bars stand at 500 and 9500.
    EXPECT_EQ(mp.VertCursorScrollbar1.Value(), 500);
    EXPECT_EQ(mp.VertCursorScrollbar2.Value(), 9500);
    EXPECT_EQ(prog.HorCursor1Level, 5);
    EXPECT_EQ(prog.HorCursor2Level, 95);
    EXPECT_EQ(prog.VertCursor2Pos, 19);
    EXPECT_TRUE(mp.PictVertCursor1.Visible());
    EXPECT_TRUE(mp.Cursor[2].Enabled());
    // The lines sit on the values: vertical cursor 1 at 1/20 of the plot width.
    EXPECT_EQ(mp.PictVertCursor1.Left(), static_cast<int>(std::nearbyint(8165 / 20.0)));
    // Levels count upwards but Top counts downwards, hence the subtraction: 7565 - 7186.75 =
    // 378.25, rounded to 378.
    EXPECT_EQ(mp.PictHorCursor2.Top(), static_cast<int>(std::nearbyint(7565 - 95 * 75.65)));

    mp.Cursors.setValue(0);
    EXPECT_EQ(hor1().Value(), 0);
    EXPECT_EQ(mp.VertCursorScrollbar2.Value(), 0);
    EXPECT_FALSE(mp.PictVertCursor1.Visible());
    // Switching off sends the bars to 0, but the program's cursor position must not follow them
    // there.
    EXPECT_EQ(prog.VertCursor2Pos, 19);
    mp.Cursors.setValue(1);
    EXPECT_EQ(mp.VertCursorScrollbar2.Value(), 9500);
}

TEST_F(CursorsTest, WorkedExampleReadOut) {
    // At 1 V/div a level unit is 0.2 V with zero volts at 50, so 75 and 25 read 5 V and -5 V. The
    // 18 divisions between the positions take 18 * 0.1 ms = 1.8 ms, and 1 / 1.8 ms is 555.6 Hz.
    place(75, 25, 1, 19);
    EXPECT_EQ(status(),
              localized("Cursors: dV: 10.000 V   (5.000 V) (-5.000 V)      dt: 1.800 ms      1/dt: 555.6 Hz"));
}

TEST_F(CursorsTest, WorkedExampleWithADecimalComma) {
    // The name is copied into a string because a later setlocale call may overwrite the buffer it
    // points to.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE"))
        GTEST_SKIP() << "no German locale installed";
    place(75, 25, 1, 19);
    // The text is taken while the comma locale is active, and the old locale is back before
    // anything is compared.
    const std::string text = status();
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(text, "Cursors: dV: 10,000 V   (5,000 V) (-5,000 V)      dt: 1,800 ms      1/dt: 555,6 Hz");
}

TEST_F(CursorsTest, FullRecordAndSamePositionAndChannelTwo) {
    mp.ShowFullRecord.setValue(1);
    place(75, 25, 1, 19);
    // The full record spans four times the normal view, so the same 18 units now read 4 * 1.8 ms.
    EXPECT_NE(status().find(localized("dt: 7.200 ms")), std::string::npos) << status();

    // Equal positions give a time difference of zero, for which no reciprocal exists; the read-out
    // shows dashes.
    place(50, 50, 7, 7);
    EXPECT_NE(status().find("dt: 0 s      1/dt: ---"), std::string::npos) << status();

    mp.AmpGain[2].setListIndex(1);  // 0.5 V/div: 0.1 V a unit
    mp.Offset[2].setValue(24000);   // zero volts at 25 units
    mp.Cursor[2].Select();
    place(75, 25, 1, 19);
    // The first 44 characters end after the voltages, leaving out the time part: (75 - 25) * 0.1 V
    // = 5 V and (25 - 25) * 0.1 V = 0 V.
    EXPECT_EQ(status().substr(0, 44), localized("Cursors: dV: 5.000 V   (5.000 V) (0.000 V)  "));
}

TEST_F(CursorsTest, SpectrumRatiosAndDecibels) {
    mp.DoFFT.setValue(1);
    mp.scale_x_axis(0, 25);
    EXPECT_EQ(mp.VertCursorScrollbar1.LargeChange(), 250);
    // Switching off and on places the cursors afresh on the wider axis: 5 % of 25 is 1.25, times
    // 500 is 625.
    mp.Cursors.setValue(0);
    mp.Cursors.setValue(1);
    EXPECT_EQ(mp.VertCursorScrollbar1.Value(), 625);
    struct Case {
        double level1, level2;
        int scale;
        const char* text;
    };
    // The linear ratio is the smaller level over the larger, so swapping 25 and 50 changes
    // nothing, and two zero levels have no ratio. In decibels the levels are subtracted: 80 - 60 =
    // 20.
    for (const Case& c : {Case{25, 50, 1, "50.0 %"}, Case{50, 25, 1, "50.0 %"}, Case{0, 40, 1, "0.0 %"},
                          Case{0, 0, 1, "--- %"}, Case{80, 60, 2, "20.00 dB"}}) {
        prog.FFTScaleVal = c.scale;
        place(c.level1, c.level2, 1, 5);
        EXPECT_EQ(status(),
                  localized(std::string("Cursors: level ratio: ") + c.text + "      f1: 2.000 kHz      f2: 10.000 kHz"))
            << c.level1 << "/" << c.level2;
    }
}

TEST_F(CursorsTest, RangeChangesClampTheBars) {
    mp.VertCursorScrollbar2.setValue(10000);
    mp.scale_x_axis(0, 25);
    // Position 24 fits only because the axis now reaches 25; going back to 20 must pull the bar
    // down to 20 * 500 = 10000.
    mp.VertCursorScrollbar2.setValue(12000);
    mp.scale_x_axis(0, 20);
    EXPECT_EQ(mp.VertCursorScrollbar2.Value(), 10000);
    EXPECT_EQ(prog.VertCursor2Pos, 20);
}

TEST_F(CursorsTest, MousePicksWithinTwoPercentAndDragsToTheEdges) {
    const double w = mp.Plot_Display.Width();
    const double h = mp.Plot_Display.Height();
    // Horizontal cursor 1 sits at level 5: 95 % of the height from the top.
    mp.Plot_Display.MouseDown(ui::kLeftButton, w / 2, 0.969 * h);
    EXPECT_TRUE(mp.DragHorCursor1);
    mp.Plot_Display.MouseMove(ui::kLeftButton, w / 2, -500);
    EXPECT_EQ(prog.HorCursor1Level, 100);
    mp.Plot_Display.MouseMove(ui::kLeftButton, w / 2, h + 500);
    EXPECT_EQ(prog.HorCursor1Level, 0);
    mp.Plot_Display.MouseUp(ui::kLeftButton, w / 2, h);
    EXPECT_FALSE(mp.DragHorCursor1);

    // Vertical cursor 2 at 95 % of the width; a right-button drag moves nothing.
    mp.Plot_Display.MouseDown(ui::kRightButton, 0.94 * w, h / 2);
    EXPECT_TRUE(mp.DragVertCursor2);
    EXPECT_EQ(prog.VertCursor2Pos, 19);
    // The right-button press has already picked the cursor, so a move with the left button held
    // drags it.
    mp.Plot_Display.MouseMove(ui::kLeftButton, w, h / 2);
    EXPECT_EQ(prog.VertCursor2Pos, 20);
    mp.Plot_Display.MouseUp(ui::kLeftButton, w, h / 2);

    const double before = prog.VertCursor1Pos;
    // The centre is more than two percent away from every cursor, so nothing is picked and the
    // following move has no effect.
    mp.Plot_Display.MouseDown(ui::kLeftButton, w / 2, h / 2);
    EXPECT_FALSE(mp.DragHorCursor1 || mp.DragHorCursor2 || mp.DragVertCursor1 || mp.DragVertCursor2);
    mp.Plot_Display.MouseMove(ui::kLeftButton, 0, 0);
    EXPECT_EQ(prog.VertCursor1Pos, before);
    EXPECT_EQ(prog.HorCursor1Level, 0);
}

TEST_F(CursorsTest, XYModeLeavesTheStatusLineAlone) {
    place(75, 25, 1, 19);
    const std::string text = status();
    mp.ModeXY.setValue(1);
    // The explicit redraw shows that the text survives even when the cursors are drawn in XY mode.
    mp.Draw_Cursors();
    EXPECT_EQ(status(), text);
}

}  // namespace
}  // namespace quarnix::test
