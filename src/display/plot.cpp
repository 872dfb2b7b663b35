/*
 * Draws the traces, graticule, markers and measurement lines, on screen through UpdatePlot or onto
 * another surface through DrawFigure. Both end in draw, which lays down the graticule, then the
 * traces, then the marks, and commits the surface last. While it runs, m_target holds the surface,
 * so that PlotTrace reaches the same one. PlotTrace gathers a trace in m_points and the ends of
 * its unbroken runs in m_runEnds, and drawRuns turns these into lines. Trace values are
 * percentages of the plot height counted from the bottom, while surface coordinates grow
 * downwards, hence the many subtractions from LengthY.
 */
#include "display/plot.h"

#include <algorithm>
#include <cmath>

#include "display/main_panel.h"
#include "display/over_range_marks.h"
#include "display/plot_colors.h"
#include "program.h"
#include "util/trace_columns.h"

namespace quarnix {

namespace {

// A trace dot: a circle outline of 25 logical units (about 1.7 pixels).
constexpr double kDotRadius = 25;
constexpr int kSpectrumBins = 512;
constexpr int kSpectrumColumns = 25;
constexpr int kRows = 20;
// Marks a sample without data. It is compared exactly, so whatever leaves a gap must store this
// very value.
constexpr double kEmpty = -1000;

}  // namespace

// The zero line's place as a percentage of the plot height, counted from the top: an offset of 250
// on a bar with maximum 1000 gives 25. A bar whose maximum is still 0 gives 0 instead of a
// division by zero.
double Plot::GetGndPos(int Channel) const {
    const ui::ScrollBar& offset = m_panel.Offset[Channel];
    return offset.Max() == 0 ? 0 : offset.Value() * 100.0 / offset.Max();
}

void Plot::UpdatePlot() {
    if (m_prog.SuppressPlot) return;
    Surface* surface = m_panel.Plot_Display.GetSurface();
    if (!surface) return;
    draw(*surface, true);
}

// Ignores SuppressPlot and leaves out cursors and annotations, but otherwise follows the panel's
// present settings, Persistence included.
void Plot::DrawFigure(Surface& surface) { draw(surface, false); }

void Plot::draw(Surface& target, bool onScreen) {
    Surface* surface = &target;
    m_target = surface;
    MainPanel& mp = m_panel;
    const int LengthX = static_cast<int>(std::nearbyint(surface->Width() - 10));
    const int LengthY = static_cast<int>(std::nearbyint(surface->Height() - 10));
    const int LineWidth = mp.LinesBold.Checked() ? 3 : 1;
    const int RecordLength = m_prog.RecordPoints;
    const bool spectrum = mp.DoFFT.Checked();
    // The spectrum wins when both boxes are ticked.
    const bool xy = !spectrum && mp.ModeXY.Checked();

    // With Persistence on, the earlier picture stays and the new traces are drawn over it.
    if (!mp.Persistence.Checked()) surface->Clear(kWindowBackground);
    Graticule& graticule = onScreen ? m_graticule : m_figureGraticule;
    if (spectrum)
        graticule.DrawSpectrum(*surface, LengthX, LengthY);
    else
        graticule.Draw(*surface, xy ? 20 : m_prog.HorDivisions, LengthX, LengthY);

    // This horizontal scale serves only the cursor lines, whose positions count 20 units across
    // the plot, or 25 for a spectrum. With LengthX 8000, position 5 falls at 2000, or at 1600 in a
    // spectrum. It is replaced below before the traces are drawn.
    double DrawScaleX = LengthX / (spectrum ? 25.0 : 20.0);
    double DrawScaleY = LengthY / 100.0;
    surface->SetPen(1, PenStyle::Solid);
    if (onScreen && mp.Cursors.Checked()) {
        mp.Draw_Cursors();
        moveCursorLines(LengthY, DrawScaleX, DrawScaleY);
    }

    // From here on the scale is the width of one bin or one sample; ViewPoints must not be zero.
    DrawScaleX =
        spectrum ? static_cast<double>(LengthX) / kSpectrumBins : static_cast<double>(LengthX) / m_prog.ViewPoints;
    drawTraces(RecordLength, LengthX, LengthY, DrawScaleX, DrawScaleY, LineWidth);
    if (!spectrum && !xy) {
        drawLevelMarkers(*surface, LengthX, LengthY);
        for (int ch = 1; ch <= 2; ++ch)
            if (mp.ShowChan[ch].Checked())
                DrawOverRangeMarks(*surface, ch, m_prog.ChannelOverRange[ch], ChannelColor(ch), LengthX, LengthY);
        if (onScreen && (m_prog.Measurements.Visible() || m_prog.DMM_Display.Visible()) && mp.ScanRunning) {
            // The hook is optional. It runs before drawAnnotations reads the Annot tables, so
            // whatever it updates there shows in this same pass.
            if (mp.Meas.UpdateMeasurements) mp.Meas.UpdateMeasurements();
            drawAnnotations(*surface, LengthX, LengthY);
        }
    }
    surface->Commit();
    // PlotTrace falls back to the screen when this is null; a pointer left behind could outlive a
    // figure's surface.
    m_target = nullptr;
}

void Plot::moveCursorLines(int LengthY, double DrawScaleX, double DrawScaleY) {
    MainPanel& mp = m_panel;
    auto at = [](double value) { return static_cast<int>(std::nearbyint(value)); };
    // The lines span the plot at whatever size the window gives it.
    const int width = mp.Plot_Display.Width();
    const int height = mp.Plot_Display.Height();
    // Only position and length change; the line keeps its own thickness. Levels count from the
    // bottom: with LengthY 7500, level 25 gives 7500 - 25 * 75 = 5625.
    auto across = [&](ui::LineOverlay& line, double y) { line.setGeometry(0, at(y), width, line.Height()); };
    auto upright = [&](ui::LineOverlay& line, double x) { line.setGeometry(at(x), 0, line.Width(), height); };
    across(mp.PictHorCursor1, LengthY - m_prog.HorCursor1Level * DrawScaleY);
    across(mp.PictHorCursor2, LengthY - m_prog.HorCursor2Level * DrawScaleY);
    upright(mp.PictVertCursor1, m_prog.VertCursor1Pos * DrawScaleX);
    upright(mp.PictVertCursor2, m_prog.VertCursor2Pos * DrawScaleX);
}

void Plot::drawTraces(int RecordLength, int LengthX, int LengthY, double DrawScaleX, double DrawScaleY, int LineWidth) {
    MainPanel& mp = m_panel;
    if (mp.ModeXY.Checked() && !mp.DoFFT.Checked()) {
        // Only the REF1 pair and the live pair; the live figure takes the CH1 colour.
        if (mp.ShowRef[1].Checked())
            PlotTrace(TraceColumn::Ref1Y, kREF1Color, RecordLength, LengthX, LengthY, DrawScaleX, DrawScaleY,
                      LineWidth);
        if (mp.ShowChan[1].Checked())
            PlotTrace(TraceColumn::Ch1Y, kCH1Color, RecordLength, LengthX, LengthY, DrawScaleX, DrawScaleY, LineWidth);
        return;
    }
    // Later traces lie on top: the live channels over the references, CH1 over CH2.
    if (mp.ShowRef[2].Checked())
        PlotTrace(TraceColumn::Ref2Y, kREF2Color, RecordLength, LengthX, LengthY, DrawScaleX, DrawScaleY, LineWidth);
    if (mp.ShowRef[1].Checked())
        PlotTrace(TraceColumn::Ref1Y, kREF1Color, RecordLength, LengthX, LengthY, DrawScaleX, DrawScaleY, LineWidth);
    if (mp.ShowChan[2].Checked())
        PlotTrace(TraceColumn::Ch2Y, kCH2Color, RecordLength, LengthX, LengthY, DrawScaleX, DrawScaleY, LineWidth);
    if (mp.ShowChan[1].Checked())
        PlotTrace(TraceColumn::Ch1Y, kCH1Color, RecordLength, LengthX, LengthY, DrawScaleX, DrawScaleY, LineWidth);
}

void Plot::PlotTrace(int i_col, Color i_color, int RecordLength, int LengthX, int LengthY, double DrawScaleX,
                     double DrawScaleY, int LineWidth) {
    Surface* surface = m_target ? m_target : m_panel.Plot_Display.GetSurface();
    if (!surface) return;
    const OneBasedTable<double>& trace = m_prog.TraceData;
    const bool spectrum = m_panel.DoFFT.Checked();
    const bool xy = !spectrum && m_panel.ModeXY.Checked();
    const int x_col = TraceColumn::XOf(i_col);
    // The buffers are members, so their memory is used again from trace to trace; they must be
    // emptied first.
    m_points.clear();
    m_runEnds.clear();
    int firstDot = 0;  // index into m_points of the first point drawn as a dot
    if (spectrum) {
        for (int i = 1; i <= kSpectrumBins; ++i)
            m_points.push_back({i * DrawScaleX, LengthY - trace(i, i_col) * DrawScaleY});
        // The first bin takes part in the line but gets no dot.
        firstDot = 1;
    } else if (xy) {
        // Four samples at the start and twenty at the end are left out, so 1000 samples give 5 to
        // 980 and fewer than 25 give none. Both columns hold percentages here, so x is scaled by
        // the plot width and not by DrawScaleX.
        for (int i = 5; i <= RecordLength - 20; ++i)
            m_points.push_back({trace(i, x_col) * LengthX / 100.0, LengthY - trace(i, i_col) * DrawScaleY});
    } else {
        const int start = m_panel.HorPos.Value();
        // One sample beyond the view carries the line to the right edge, as far as the table has
        // rows. With 1000 rows, start 200 and ViewPoints 900, the limit is min(901, 800) = 800.
        const int last = std::min(m_prog.ViewPoints + 1, trace.Rows() - start);
        bool inGap = false;
        for (int i = 1; i <= last; ++i) {
            const double y = trace(start + i, i_col);
            // No line is drawn into or across empty samples: a gap stays empty.
            if (y == kEmpty) {
                // Closes the run at the first empty sample of a gap. A gap before any point
                // records nothing.
                if (!inGap && !m_points.empty()) m_runEnds.push_back(m_points.size());
                inGap = true;
                continue;
            }
            if (inGap && !m_points.empty()) m_runEnds.push_back(m_points.size());
            inGap = false;
            // The level comes from the scrolled row, but x comes from row i, so the trace begins
            // at the left edge wherever HorPos stands.
            m_points.push_back({trace(i, x_col) * DrawScaleX, LengthY - y * DrawScaleY});
        }
    }
    // The code below takes the first point and skips firstDot points, which an empty list does not
    // allow.
    if (m_points.empty()) return;
    if (m_panel.DisplayVectors.Checked()) {
        surface->SetPen(LineWidth, PenStyle::Solid);
        drawRuns(*surface, i_color);
    }
    if (m_panel.DisplayDots.Checked()) {
        surface->SetPen(1, PenStyle::Solid);
        m_dots.assign(m_points.begin() + firstDot, m_points.end());
        surface->Dots(m_dots, kDotRadius, i_color);
    }
}

void Plot::drawRuns(Surface& surface, Color color) {
    if (m_runEnds.empty()) {
        // The separate point keeps a single sample visible, as a line needs two.
        surface.Point(m_points.front().x, m_points.front().y, color);
        surface.Polyline(m_points, color);
        return;
    }
    // Closes the last run. This changes the member list, so drawRuns may run only once for each
    // trace gathered.
    m_runEnds.push_back(m_points.size());
    std::size_t begin = 0;
    for (std::size_t end : m_runEnds) {
        // A gap between samples is recorded at both its ends with the same index. Two points, a
        // gap and two more give 2, 2, 4: the second 2 is dropped here and the runs are 0-1 and
        // 2-3.
        if (end <= begin) continue;
        m_run.assign(m_points.begin() + static_cast<std::ptrdiff_t>(begin),
                     m_points.begin() + static_cast<std::ptrdiff_t>(end));
        surface.Point(m_run.front().x, m_run.front().y, color);
        if (m_run.size() > 1) surface.Polyline(m_run, color);
        begin = end;
    }
}

// Three lines from the left edge meet at the tip and a fourth closes the base, which makes a small
// arrow pointing right at height y.
void Plot::drawMarker(Surface& surface, double y, Color color, int LengthX, int LengthY) {
    const double tipX = 0.02 * LengthX;
    const double half = 0.004 * LengthY;
    surface.SetPen(2, PenStyle::Solid);
    surface.Line(1, y + half, tipX, y, color);
    surface.Line(1, y, tipX, y, color);
    surface.Line(1, y - half, tipX, y, color);
    surface.Line(1, y + half, 1, y - half, color);
}

void Plot::drawLevelMarkers(Surface& surface, int LengthX, int LengthY) {
    MainPanel& mp = m_panel;
    const bool levels = mp.DisplayLevels.Checked();
    if (!mp.RollMode.Value()) {
        // The trigger bar runs 0..1023 from top to bottom.
        const double y = static_cast<double>(LengthY) * mp.TriggerLevel.Value() / mp.TriggerLevel.Max();
        drawMarker(surface, y, kTriggerMarkerColor, LengthX, LengthY);
        if (levels) {
            surface.SetPen(1, PenStyle::DashDotDot);
            surface.Line(1, y, LengthX, y, kTriggerMarkerColor);
            // Delay is taken as a sample number and shown relative to the scroll position: delay
            // 500, HorPos 200 and 1000 points in view put the line at 0.3 of the width.
            if (mp.PreTriggerMode.Checked()) {
                const double x =
                    static_cast<double>(mp.Delay.Value() - mp.HorPos.Value()) * LengthX / m_prog.ViewPoints;
                surface.Line(x, 1, x, LengthY, kTriggerMarkerColor);
            }
        }
    }
    for (int ch = 1; ch <= 2; ++ch) {
        if (!mp.ShowChan[ch].Checked()) continue;
        const double y = LengthY * GetGndPos(ch) / 100;
        drawMarker(surface, y, ChannelColor(ch), LengthX, LengthY);
        if (levels) {
            surface.SetPen(1, PenStyle::Dot);
            surface.Line(1, y, LengthX, y, ChannelColor(ch));
        }
    }
}

void Plot::drawAnnotations(Surface& surface, int LengthX, int LengthY) {
    MainPanel& mp = m_panel;
    surface.SetPen(1, PenStyle::Dot);
    for (int ch = 1; ch <= 2; ++ch) {
        // Needs the channel shown, the hook set and the hook's consent for this channel.
        if (!mp.ShowChan[ch].Checked() || !mp.Meas.Annotate || !mp.Meas.Annotate(ch)) continue;
        const int col = TraceColumn::ChannelY(ch);
        const Color color = ChannelColor(ch);
        for (double level : {m_prog.AnnotLow[col], m_prog.AnnotMid[col], m_prog.AnnotHigh[col]}) {
            // These levels count from the bottom, unlike GetGndPos: 75 lies a quarter of the way
            // down.
            const double y = (1 - level / 100) * LengthY;
            surface.Line(1, y, LengthX, y, color);
        }
        for (double edge : {m_prog.AnnotEdge1[col], m_prog.AnnotEdge2[col], m_prog.AnnotEdge3[col]}) {
            // Edges are sample numbers starting at 1, hence the subtraction. Edge 301 with HorPos
            // 100 lies 200 samples into the view.
            const double x = (edge - 1 - mp.HorPos.Value()) * LengthX / m_prog.ViewPoints;
            surface.Line(x, 1, x, LengthY, color);
        }
    }
}

void Plot::SaveToRef_Click(int Index) {
    m_panel.ShowRef[Index].setValue(1);
    OneBasedTable<double>& trace = m_prog.TraceData;
    if (m_panel.ModeXY.Checked()) {
        // The X/Y pair always goes to REF1.
        for (int i = 1; i <= 1000; ++i) {
            trace(i, TraceColumn::Ref1X) = trace(i, TraceColumn::Ch1X);
            trace(i, TraceColumn::Ref1Y) = trace(i, TraceColumn::Ch1Y);
        }
        return;
    }
    const int from = TraceColumn::ChannelY(Index), to = TraceColumn::RefY(Index);
    // Copies the whole record and not just the view, so the reference can be scrolled with HorPos.
    // Empty samples are copied too and stay gaps.
    for (int i = 1; i <= m_prog.RecordPoints; ++i) trace(i, to) = trace(i, from);
}

void Plot::ShowChan_Click(int Index) {
    // The optional hook learns of the new state before the redraw, which may ask for measurements.
    if (m_panel.Meas.EnableMeas) m_panel.Meas.EnableMeas(Index, m_panel.ShowChan[Index].Checked());
    UpdatePlot();
}

// The index is not needed, since a redraw reads both reference boxes.
void Plot::ShowRef_Click(int) { UpdatePlot(); }

}  // namespace quarnix
