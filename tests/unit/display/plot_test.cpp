/*
 * These tests let the panel draw on a recording surface and read the geometry back from the
 * recorded calls. The fixture fills the trace columns with a ramp, so a y coordinate tells which
 * row a point came from. A typical test sets controls, calls Reset, calls UpdatePlot and then
 * filters the calls by operation, colour and pen. Reset comes after the controls are set because
 * changing a control can redraw the plot by itself, and those calls would be counted too.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "support/panel_fixture.h"

namespace quarnix::test {
namespace {

using Op = RecordingSurface::Op;
constexpr Color kGrid = Rgb(176, 176, 176);
constexpr Color kCentre = Rgb(112, 112, 112);
// The colour tells who drew a call: red is CH1, blue is CH2 and green the trigger marker.
constexpr Color kRed = Rgb(255, 0, 0);
constexpr Color kBlue = Rgb(0, 0, 255);
constexpr Color kTrigger = Rgb(0, 180, 0);
// Extent of the drawing area in the surface's units. Vertical positions grow downwards, so the
// value 0 lies at kLengthY.
constexpr double kLengthX = 8165;
constexpr double kLengthY = 7565;

class PlotTest : public PanelTest {
protected:
    PlotTest() {
        // x columns hold r - 1; y columns a ramp so that every row is recognisable.
        for (int r = 1; r <= 2000; ++r)
            for (int c = 1; c <= 7; c += 2) {
                // Odd columns hold x and the even column after each holds its y. CH1's samples are
                // in column 2, CH2's in column 4 and CH2's reference in column 8. Row 601 gets x =
                // 600 and y = 30.05; row 2000 reaches y = 100, the top of the plot.
                prog.TraceData(r, c) = r - 1;
                prog.TraceData(r, c + 1) = r / 20.0;
            }
    }
    // Picks the grid's vertical lines by the dotted pen, equal x at both ends and a start at y =
    // 1. They are returned in drawing order, so the tests can index them from the left.
    std::vector<RecordingSurface::Call> dottedVerticals() const {
        std::vector<RecordingSurface::Call> out;
        for (const auto& call : surface.Filter(Op::Line))
            if (call.penStyle == PenStyle::Dot && call.points[0].x == call.points[1].x && call.points[0].y == 1)
                out.push_back(call);
        return out;
    }
    std::vector<RecordingSurface::Call> dottedHorizontals() const {
        std::vector<RecordingSurface::Call> out;
        for (const auto& call : surface.Filter(Op::Line))
            if (call.penStyle == PenStyle::Dot && call.points[0].y == call.points[1].y && call.points[0].x == 1)
                out.push_back(call);
        return out;
    }
    // Turns a value on the 0 to 100 scale into a surface position: 0 gives 7565, 50 gives 3782.5
    // and 100 gives 0.
    double y(double value) const { return kLengthY - value * kLengthY / 100; }
};

TEST_F(PlotTest, TimeGraticuleIsTwentyByTwentyWithTicks) {
    mp.UpdatePlot();
    const auto verticals = dottedVerticals();
    // Twenty divisions need 21 lines, so index 10 is the centre, at 10 * 8165 / 20 + 1 = 4083.5.
    ASSERT_EQ(verticals.size(), 21u);
    EXPECT_EQ(verticals[10].color, kCentre);
    EXPECT_DOUBLE_EQ(verticals[10].points[0].x, 10 * kLengthX / 20 + 1);
    EXPECT_EQ(dottedHorizontals().size(), 21u);
    EXPECT_EQ(dottedHorizontals()[10].color, kCentre);
    int ticks = 0;
    // Ticks are recognised by a solid pen of width 1 alone, so the count holds only while nothing
    // else is drawn with that pen.
    for (const auto& call : surface.Filter(Op::Line))
        if (call.penStyle == PenStyle::Solid && call.penWidth == 1) ++ticks;
    EXPECT_EQ(ticks, 202);  // 101 on each centre line
}

TEST_F(PlotTest, FullRecordHasSixteenColumnsAndEightHundredOnePoints) {
    mp.ShowFullRecord.setValue(1);
    surface.Reset();
    mp.UpdatePlot();
    const auto verticals = dottedVerticals();
    // Sixteen divisions need 17 lines, which moves the centre to index 8.
    ASSERT_EQ(verticals.size(), 17u);
    EXPECT_EQ(verticals[8].color, kCentre);
    EXPECT_DOUBLE_EQ(verticals[8].points[0].x, 8 * kLengthX / 16 + 1);
    const auto red = surface.Filter(Op::Polyline, kRed);
    ASSERT_EQ(red.size(), 1u);
    // 801 points make 800 steps over the full width, so the last point lies exactly on the right
    // edge.
    EXPECT_EQ(red[0].points.size(), 801u);
    EXPECT_DOUBLE_EQ(red[0].points.back().x, kLengthX);
}

TEST_F(PlotTest, TimeTracesStartAtHorPosPlusOne) {
    mp.HorPos.setValue(600);
    surface.Reset();
    mp.UpdatePlot();
    const auto red = surface.Filter(Op::Polyline, kRed);
    const auto blue = surface.Filter(Op::Polyline, kBlue);
    ASSERT_EQ(red.size(), 1u);
    ASSERT_EQ(blue.size(), 1u);
    // With the position at 600 the window covers rows 601 to 801, both included, hence 201 points.
    // The position is taken off the x values, so row 601 with x = 600 starts at 0.
    ASSERT_EQ(red[0].points.size(), 201u);
    EXPECT_DOUBLE_EQ(red[0].points.front().x, 0);
    EXPECT_DOUBLE_EQ(red[0].points.front().y, y(601 / 20.0));
    EXPECT_DOUBLE_EQ(red[0].points.back().y, y(801 / 20.0));
    EXPECT_DOUBLE_EQ(red[0].points.back().x, kLengthX);
    // CH1 is drawn last, over CH2; the first point is set with the pen width.
    EXPECT_EQ(surface.Filter(Op::Point, kRed).size(), 1u);
    // Compares positions in the list of calls, because what is drawn later covers what was drawn
    // earlier.
    std::size_t redAt = 0, blueAt = 0;
    for (std::size_t i = 0; i < surface.Calls().size(); ++i) {
        if (surface.Calls()[i].op == Op::Polyline && surface.Calls()[i].color == kRed) redAt = i;
        if (surface.Calls()[i].op == Op::Polyline && surface.Calls()[i].color == kBlue) blueAt = i;
    }
    EXPECT_GT(redAt, blueAt);
}

TEST_F(PlotTest, BoldLinesDotsAndHiddenChannels) {
    mp.LinesBold.setValue(1);
    mp.DisplayDots.setValue(1);
    mp.ShowChan[2].setValue(0);
    surface.Reset();
    mp.UpdatePlot();
    const auto red = surface.Filter(Op::Polyline, kRed);
    ASSERT_EQ(red.size(), 1u);
    EXPECT_EQ(red[0].penWidth, 3);
    const auto dots = surface.Filter(Op::Dots, kRed);
    ASSERT_EQ(dots.size(), 1u);
    // The dots are drawn in addition to the line, one for each of its 201 points.
    EXPECT_EQ(dots[0].points.size(), 201u);
    EXPECT_DOUBLE_EQ(dots[0].radius, 25);
    EXPECT_TRUE(surface.Filter(Op::Polyline, kBlue).empty());
}

TEST_F(PlotTest, OverRangeMarksPointAtTheClippedEdgeInTheChannelColour) {
    // Solid lines fanning out from a tip on an edge, at x from the right-hand end.
    auto tips = [&](Color color) {
        std::vector<PointF> out;
        // The limits on x and y keep out the channel's offset marker, which is drawn in the same
        // colour.
        for (const auto& call : surface.Filter(Op::Line, color))
            if (call.penStyle == PenStyle::Solid && call.points[0].x > 0.9 * kLengthX &&
                (call.points[0].y == 1 || call.points[0].y == kLengthY - 1))
                out.push_back(call.points[0]);
        return out;
    };
    // Drawn first without over-range, to show that the filter finds nothing when there is no mark.
    mp.UpdatePlot();
    EXPECT_TRUE(tips(kRed).empty());
    EXPECT_TRUE(tips(kBlue).empty());

    // CH1 clips at one edge and CH2 at both, so a mix-up of edges or channels would show.
    prog.ChannelOverRange[1].High = true;
    prog.ChannelOverRange[2].Low = true;
    prog.ChannelOverRange[2].High = true;
    surface.Reset();
    mp.UpdatePlot();
    const auto red = tips(kRed), blue = tips(kBlue);
    ASSERT_FALSE(red.empty());
    ASSERT_FALSE(blue.empty());
    for (const PointF& tip : red) EXPECT_EQ(tip.y, 1) << "CH1 clips at the top only";
    EXPECT_TRUE(std::any_of(blue.begin(), blue.end(), [](const PointF& p) { return p.y == 1; }));
    EXPECT_TRUE(std::any_of(blue.begin(), blue.end(), [](const PointF& p) { return p.y == kLengthY - 1; }));
    // Both channels have a mark at the top edge here; at the same x one would hide the other.
    EXPECT_NE(red.front().x, blue.front().x) << "side by side";

    // A hidden channel has no mark; roll mode keeps them.
    mp.ShowChan[2].setValue(0);
    mp.RollMode.Select();
    surface.Reset();
    mp.UpdatePlot();
    EXPECT_FALSE(tips(kRed).empty());
    EXPECT_TRUE(tips(kBlue).empty());
}

TEST_F(PlotTest, XYFigureRunsFromPointFiveToRecordPointsMinusTwenty) {
    // The full record and the reference are switched on to show that XY ignores them: the grid
    // keeps 21 vertical lines instead of 17, and no reference is drawn.
    mp.ShowFullRecord.setValue(1);
    mp.ShowRef[2].setValue(1);
    mp.ModeXY.setValue(1);
    surface.Reset();
    mp.UpdatePlot();
    const auto red = surface.Filter(Op::Polyline, kRed);
    ASSERT_EQ(red.size(), 1u);
    // Both ends count, hence the + 1: a record of 1000 points would give rows 5 to 980, which is
    // 976 points.
    ASSERT_EQ(red[0].points.size(), static_cast<std::size_t>(prog.RecordPoints - 20 - 5 + 1));
    // Row 5 holds x = 4, and XY scales x from 0 to 100 over the width, so the figure starts at
    // 326.6.
    EXPECT_DOUBLE_EQ(red[0].points.front().x, 4 * kLengthX / 100);
    EXPECT_DOUBLE_EQ(red[0].points.front().y, y(5 / 20.0));
    EXPECT_TRUE(surface.Filter(Op::Polyline, kBlue).empty());
    EXPECT_TRUE(surface.Filter(Op::Polyline, Rgb(128, 128, 255)).empty());
    EXPECT_EQ(dottedVerticals().size(), 21u);
    EXPECT_TRUE(surface.Filter(Op::Line, kTrigger).empty());
}

TEST_F(PlotTest, SpectrumGraticuleAndBins) {
    mp.DisplayDots.setValue(1);
    mp.DoFFT.setValue(1);
    surface.Reset();
    mp.UpdatePlot();
    // 25 divisions across and 20 down, each with one more line than divisions.
    EXPECT_EQ(dottedVerticals().size(), 26u);
    EXPECT_EQ(dottedHorizontals().size(), 21u);
    // Every line must be a plain grid line, which rules out the darker centre lines, the ticks and
    // the markers of the time display.
    for (const auto& call : surface.Filter(Op::Line)) {
        EXPECT_EQ(call.penStyle, PenStyle::Dot);
        EXPECT_EQ(call.color, kGrid);
    }
    const auto line = surface.Filter(Op::Polyline, kRed);
    const auto dots = surface.Filter(Op::Dots, kRed);
    ASSERT_EQ(line.size(), 1u);
    ASSERT_EQ(dots.size(), 1u);
    // Points lie 8165 / 512 apart, about 15.95 units. The line starts one step from the left edge,
    // the dots one step later, so there is one dot fewer than there are line points.
    EXPECT_EQ(line[0].points.size(), 512u);
    EXPECT_DOUBLE_EQ(line[0].points.front().x, kLengthX / 512);
    EXPECT_EQ(dots[0].points.size(), 511u);
    EXPECT_DOUBLE_EQ(dots[0].points.front().x, 2 * kLengthX / 512);
}

TEST_F(PlotTest, MarkersFollowTheSlidersAndRollModeHasNoTriggerMarker) {
    // The highest level puts the marker at the bottom edge, as vertical positions grow downwards.
    mp.TriggerLevel.setValue(1023);
    mp.Offset[2].setValue(8000);
    surface.Reset();
    mp.UpdatePlot();
    const auto trigger = surface.Filter(Op::Line, kTrigger);
    ASSERT_EQ(trigger.size(), 4u);
    EXPECT_DOUBLE_EQ(trigger[1].points[0].y, kLengthY);
    EXPECT_EQ(trigger[1].penWidth, 2);
    const auto blue = surface.Filter(Op::Line, kBlue);
    ASSERT_EQ(blue.size(), 4u);
    // An offset of 8000 lies a quarter of the way down, at 1891.25, which makes 16000 the middle.
    EXPECT_DOUBLE_EQ(blue[1].points[0].y, kLengthY * 0.25);

    mp.DisplayLevels.setValue(1);
    surface.Reset();
    mp.UpdatePlot();
    // The level display adds a fifth line to the marker's four, drawn after them.
    EXPECT_EQ(surface.Filter(Op::Line, kTrigger).size(), 5u);
    EXPECT_EQ(surface.Filter(Op::Line, kTrigger).back().penStyle, PenStyle::DashDotDot);

    mp.RollMode.Select();
    surface.Reset();
    mp.UpdatePlot();
    EXPECT_TRUE(surface.Filter(Op::Line, kTrigger).empty());
    // Roll mode drops the trigger's lines only; CH1 keeps its marker and its level line.
    EXPECT_EQ(surface.Filter(Op::Line, kRed).size(), 5u);
}

TEST_F(PlotTest, PersistenceNeverClearsAndSuppressPlotDrawsNothing) {
    mp.UpdatePlot();
    // Nothing was reset before this drawing, so a count of one also requires that the set-up left
    // the surface empty.
    EXPECT_EQ(surface.Filter(Op::Clear).size(), 1u);
    EXPECT_EQ(surface.Calls().back().op, Op::Commit);
    mp.Persistence.setValue(1);
    surface.Reset();
    for (int i = 0; i < 3; ++i) mp.UpdatePlot();
    EXPECT_TRUE(surface.Filter(Op::Clear).empty());
    // Without clearing, each of the three redraws adds its own trace over the earlier ones.
    EXPECT_EQ(surface.Filter(Op::Polyline, kRed).size(), 3u);

    prog.SuppressPlot = true;
    surface.Reset();
    mp.UpdatePlot();
    // Moving the slider would normally redraw the plot, so this covers redraws caused by controls
    // as well as the direct call.
    mp.HorPos.setValue(10);
    EXPECT_TRUE(surface.Calls().empty());
}

TEST_F(PlotTest, NoLineIsDrawnIntoOrAcrossEmptySamples) {
    // A roll-mode gap of rows 51..80 and a single sample between empties at row 120.
    for (int r = 51; r <= 80; ++r) prog.TraceData(r, 2) = -1000;
    // The value -1000 marks an empty sample. Rows 1 to 201 are on view, which leaves runs of rows
    // 1 to 50, 81 to 99 and 141 to 201, with 50, 19 and 61 points, and row 120 alone.
    for (int r = 100; r <= 140; ++r) prog.TraceData(r, 2) = r == 120 ? 3 : -1000;
    surface.Reset();
    mp.UpdatePlot();
    const auto red = surface.Filter(Op::Polyline, kRed);
    ASSERT_EQ(red.size(), 3u);
    EXPECT_EQ(red[0].points.size(), 50u);
    // The second run starts at row 81, whose x is 80; 200 steps span the width, so it lies at
    // 3266.
    EXPECT_DOUBLE_EQ(red[1].points.front().x, 80 * kLengthX / 200);
    EXPECT_EQ(red[1].points.size(), 19u);
    EXPECT_EQ(red[2].points.size(), 61u);
    // An empty sample drawn as a value would land at y(-1000) = 83215, far below the plot.
    for (const auto& line : red)
        for (const auto& point : line.points) EXPECT_LE(point.y, kLengthY);
    // Each run begins with a point; the lone sample is only that.
    const auto points = surface.Filter(Op::Point, kRed);
    // Three runs and the lone sample give four points from left to right, so the lone one has
    // index 2.
    ASSERT_EQ(points.size(), 4u);
    EXPECT_DOUBLE_EQ(points[2].points[0].y, y(3));
}

TEST_F(PlotTest, SaveToRefCopiesTheChannelAndShowsItFromTheNextRedraw) {
    // Clears CH2's reference in all rows, so that whatever appears there later must come from the
    // copy.
    for (int r = 1; r <= 2000; ++r) prog.TraceData(r, 8) = -1000;
    mp.SaveToRef[2].Press();
    EXPECT_EQ(mp.ShowRef[2].Value(), 1);
    // The redraw of the check box ran before the copy: it still shows the old reference, all
    // empty samples, of which no line is drawn.
    EXPECT_TRUE(surface.Filter(Op::Polyline, Rgb(128, 128, 255)).empty());
    // The copy ends with the record: its last row is taken over, and the row after it keeps the
    // empty mark.
    EXPECT_EQ(prog.TraceData(prog.RecordPoints, 8), prog.TraceData(prog.RecordPoints, 4));
    EXPECT_EQ(prog.TraceData(prog.RecordPoints + 1, 8), -1000);
    surface.Reset();
    mp.UpdatePlot();
    // The plot starts at row 1 here, so index 5 is row 6 with the value 0.3.
    EXPECT_DOUBLE_EQ(surface.Filter(Op::Polyline, Rgb(128, 128, 255))[0].points[5].y, y(6 / 20.0));
}

}  // namespace
}  // namespace quarnix::test
