/*
 * Turns the four cursor sliders into levels and positions held in Program, and those into the
 * read-out text. The change handlers scale a slider value and redraw; drags on the plot move the
 * sliders by inverting the fractions used in the pick test. Draw_Cursors rebuilds the status line
 * from the spectrum or the time branch, and the screen-reader texts share the same calculations
 * without writing that line. Picking and dragging need the slider ranges set first, because they
 * measure against Min of the horizontal bars and Max of the vertical ones.
 */
#include "display/cursors.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "display/main_panel.h"
#include "program.h"
#include "util/number_format.h"
#include "util/scales.h"

namespace quarnix {

namespace {

// A press this close to a cursor line (as a fraction of the plot) picks it up.
constexpr double kPickDistance = 0.02;
// Below this the reciprocal of the time difference is not shown.
constexpr double kMinTimeDifference = 9.9e-10;

int roundToInt(double value) { return static_cast<int>(std::nearbyint(value)); }

}  // namespace

// With the cursors off the bar is parked at Max and the stored level keeps its last value. With
// them on, a bar value of 7500 gives level 75.0.
void Cursors::HorCursorScrollbar1_Change() {
    if (!m_panel.Cursors.Checked()) {
        m_panel.HorCursorScrollbar1.setValue(m_panel.HorCursorScrollbar1.Max());
        return;
    }
    m_prog.HorCursor1Level = m_panel.HorCursorScrollbar1.Value() / 100.0;
    m_panel.UpdatePlot();
}

void Cursors::HorCursorScrollbar2_Change() {
    if (!m_panel.Cursors.Checked()) {
        m_panel.HorCursorScrollbar2.setValue(m_panel.HorCursorScrollbar2.Max());
        return;
    }
    m_prog.HorCursor2Level = m_panel.HorCursorScrollbar2.Value() / 100.0;
    m_panel.UpdatePlot();
}

// Vertical cursors count in units of 500 slider steps, so value 2500 is position 5.0. With the
// cursors off the bar is parked at Min, not at Max as the horizontal ones are.
void Cursors::VertCursorScrollbar1_Change() {
    if (!m_panel.Cursors.Checked()) {
        m_panel.VertCursorScrollbar1.setValue(m_panel.VertCursorScrollbar1.Min());
        return;
    }
    m_prog.VertCursor1Pos = m_panel.VertCursorScrollbar1.Value() / 500.0;
    m_panel.UpdatePlot();
}

void Cursors::VertCursorScrollbar2_Change() {
    if (!m_panel.Cursors.Checked()) {
        m_panel.VertCursorScrollbar2.setValue(m_panel.VertCursorScrollbar2.Min());
        return;
    }
    m_prog.VertCursor2Pos = m_panel.VertCursorScrollbar2.Value() / 500.0;
    m_panel.UpdatePlot();
}

void Cursors::Cursors_Click() {
    MainPanel& mp = m_panel;
    const bool on = mp.Cursors.Checked();
    mp.Cursor[1].setEnabled(on);
    mp.Cursor[2].setEnabled(on);
    for (ui::ScrollBar* bar :
         {&mp.HorCursorScrollbar1, &mp.HorCursorScrollbar2, &mp.VertCursorScrollbar1, &mp.VertCursorScrollbar2})
        bar->setEnabled(on);
    for (ui::LineOverlay* line : {&mp.PictHorCursor1, &mp.PictHorCursor2, &mp.PictVertCursor1, &mp.PictVertCursor2})
        line->setVisible(on);
    if (on) {
        // Always 5 % and 95 % of each bar's range.
        mp.VertCursorScrollbar1.setValue(roundToInt(0.05 * mp.VertCursorScrollbar1.Max()));
        mp.VertCursorScrollbar2.setValue(roundToInt(0.95 * mp.VertCursorScrollbar2.Max()));
        mp.HorCursorScrollbar1.setValue(roundToInt(0.05 * mp.HorCursorScrollbar1.Min()));
        mp.HorCursorScrollbar2.setValue(roundToInt(0.95 * mp.HorCursorScrollbar2.Min()));
    }
    // The handlers are called directly in both cases: with the cursors on they copy the fresh
    // slider values into Program, with them off they park the bars.
    HorCursorScrollbar1_Change();
    HorCursorScrollbar2_Change();
    VertCursorScrollbar1_Change();
    VertCursorScrollbar2_Change();
    mp.UpdatePlot();
}

void Cursors::Draw_Cursors() {
    if (m_prog.SuppressPlot || m_panel.ModeXY.Checked()) return;
    // Built in a buffer kept between redraws, so that a frame allocates nothing for it.
    m_text.clear();
    if (m_panel.DoFFT.Checked())
        appendSpectrumReadout();
    else
        appendTimeReadout();
    m_panel.StatusBar.setSimpleText(m_text);
}

std::string Cursors::levelRatioText() const {
    const double level1 = m_prog.HorCursor1Level;
    const double level2 = m_prog.HorCursor2Level;
    // On the logarithmic scale one display unit is one decibel.
    if (m_prog.FFTScaleVal != 1) return FormatFixed(std::fabs(level1 - level2), 2) + " dB";
    // Two zero levels would divide 0 by 0, so they give dashes. Otherwise the smaller is shown as
    // a share of the larger, whichever cursor it belongs to: 20 and 80 give 25.0 %.
    if (level1 == 0 && level2 == 0) return "--- %";
    const double smaller = level1 < level2 ? level1 : level2;
    const double larger = level1 < level2 ? level2 : level1;
    return FormatFixed(100.0 * smaller / larger, 1) + " %";
}

void Cursors::appendSpectrumReadout() {
    m_text += "Cursors: level ratio: ";
    m_text += levelRatioText();
    m_text += "      f1: ";
    m_text += FormatEng(m_prog.HzPerDiv * m_prog.VertCursor1Pos, "Hz");
    m_text += "      f2: ";
    m_text += FormatEng(m_prog.HzPerDiv * m_prog.VertCursor2Pos, "Hz");
}

Cursors::Readings Cursors::readings() const {
    const int ch = m_panel.Cursor[1].Value() ? 1 : 2;
    const double u = VoltsPerUnit(m_panel.AmpGain[ch].ListIndex(), m_prog.ProbeFactor[ch]);
    // Levels count up from the bottom of the plot and the ground position runs the other way on a
    // scale of 100, hence the subtraction. With ground position 40, zero is 60, and level 75 at
    // 0.02 V per unit reads 0.3 V.
    const double zero = 100 - m_panel.GetGndPos(ch);
    Readings r{};
    r.v1 = (m_prog.HorCursor1Level - zero) * u;
    r.v2 = (m_prog.HorCursor2Level - zero) * u;
    r.t1 = m_prog.SecondsPerSample * m_prog.VertCursor1Pos * m_prog.SamplesPerDiv;
    r.t2 = m_prog.SecondsPerSample * m_prog.VertCursor2Pos * m_prog.SamplesPerDiv;
    // In the full-record view cursor position 20, the right edge, must mean 16 divisions, so both
    // times shrink by 16/20: 200 us becomes 160 us.
    if (m_panel.ShowFullRecord.Checked()) {
        // A cursor unit is 1/20 of the width, a division 1/16 of it.
        r.t1 = r.t1 * 16 / 20;
        r.t2 = r.t2 * 16 / 20;
    }
    return r;
}

// The reciprocal is left out for a difference of zero or next to it, which also avoids a division
// by zero; 1 ns still lies above the limit.
std::string Cursors::timeDifferenceText(const Readings& r) const {
    const double dt = std::fabs(r.t1 - r.t2);
    std::string text = "dt: " + FormatEng(dt, "s") + "      1/dt: ";
    text += dt >= kMinTimeDifference ? FormatEng(1 / dt, "Hz") : std::string("---");
    return text;
}

void Cursors::appendTimeReadout() {
    const Readings r = readings();
    m_text += "Cursors: dV: ";
    m_text += FormatFixed(std::fabs(r.v1 - r.v2), 3);
    m_text += " V   (";
    m_text += FormatFixed(r.v1, 3);
    m_text += " V) (";
    m_text += FormatFixed(r.v2, 3);
    m_text += " V)      ";
    m_text += timeDifferenceText(r);
}

std::string Cursors::TimeCursorText(int n) const {
    if (!m_panel.Cursors.Checked()) return {};
    const Readings r = readings();
    if (m_panel.DoFFT.Checked())
        return FormatEng(m_prog.HzPerDiv * (n == 1 ? m_prog.VertCursor1Pos : m_prog.VertCursor2Pos), "Hz");
    std::string text = FormatEng(n == 1 ? r.t1 : r.t2, "s") + ", " + timeDifferenceText(r);
    // The read-out's wide gaps are for the eye; a pause is a comma.
    for (std::size_t at; (at = text.find("      ")) != std::string::npos;) text.replace(at, 6, ", ");
    return text;
}

std::string Cursors::LevelCursorText(int n) const {
    if (!m_panel.Cursors.Checked()) return {};
    // The ratio belongs to both cursors together, so n makes no difference in the spectrum.
    if (m_panel.DoFFT.Checked()) return "level ratio: " + levelRatioText();
    const Readings r = readings();
    return FormatFixed(n == 1 ? r.v1 : r.v2, 3) + " V, dV: " + FormatFixed(std::fabs(r.v1 - r.v2), 3) + " V";
}

void Cursors::Plot_Display_MouseDown(int Button, double X, double Y) {
    MainPanel& mp = m_panel;
    mp.DragHorCursor1 = mp.DragHorCursor2 = mp.DragVertCursor1 = mp.DragVertCursor2 = false;
    const double width = mp.Plot_Display.Width();
    const double height = mp.Plot_Display.Height();
    if (width <= 0 || height <= 0) return;
    const double x = X / width;
    const double y = Y / height;
    // A bar whose range end is still 0 cannot be compared with: nothing is picked.
    auto nearLevel = [y](const ui::ScrollBar& bar, bool& ok) {
        // The horizontal bars run from Min at the top of the plot to 0 at the bottom: with Min
        // 10000 and value 7500 the line lies at y = 0.25, and a press between about 0.23 and 0.27
        // picks it.
        ok = bar.Min() != 0;
        return ok && std::fabs(y - (1 - static_cast<double>(bar.Value()) / bar.Min())) <= kPickDistance;
    };
    auto nearPosition = [x](const ui::ScrollBar& bar, bool& ok) {
        ok = bar.Max() != 0;
        return ok && std::fabs(x - static_cast<double>(bar.Value()) / bar.Max()) <= kPickDistance;
    };
    bool ok = true;
    // The first match wins, in this order, so where two lines cross the horizontal one is taken. A
    // range end of 0 clears ok and ends the chain.
    if (nearLevel(mp.HorCursorScrollbar1, ok)) {
        mp.DragHorCursor1 = true;
    } else if (ok && nearLevel(mp.HorCursorScrollbar2, ok)) {
        mp.DragHorCursor2 = true;
    } else if (ok && nearPosition(mp.VertCursorScrollbar1, ok)) {
        mp.DragVertCursor1 = true;
    } else if (ok && nearPosition(mp.VertCursorScrollbar2, ok)) {
        mp.DragVertCursor2 = true;
    }
    if (!ok) return;
    // The picked cursor jumps to the pointer at once. The button and the check box are tested
    // there, not here.
    Plot_Display_MouseMove(Button, X, Y);
}

void Cursors::Plot_Display_MouseMove(int Button, double X, double Y) {
    MainPanel& mp = m_panel;
    const double width = mp.Plot_Display.Width();
    const double height = mp.Plot_Display.Height();
    if (width <= 0 || height <= 0) return;
    X = std::clamp(X, 0.0, width);
    Y = std::clamp(Y, 0.0, height);
    if (!mp.Cursors.Checked() || Button != ui::kLeftButton) return;
    // Inverse of the pick test: at height 400, a pointer at Y = 100 and Min 10000 give 7500. The
    // clamping above keeps a drag beyond the plot at the end of the range.
    auto level = [&](const ui::ScrollBar& bar) { return roundToInt(bar.Min() * (1 - Y / height)); };
    auto position = [&](const ui::ScrollBar& bar) { return roundToInt(bar.Max() * X / width); };
    if (mp.DragHorCursor1) mp.HorCursorScrollbar1.setValue(level(mp.HorCursorScrollbar1));
    if (mp.DragHorCursor2) mp.HorCursorScrollbar2.setValue(level(mp.HorCursorScrollbar2));
    if (mp.DragVertCursor1) mp.VertCursorScrollbar1.setValue(position(mp.VertCursorScrollbar1));
    if (mp.DragVertCursor2) mp.VertCursorScrollbar2.setValue(position(mp.VertCursorScrollbar2));
}

void Cursors::Plot_Display_MouseUp(int, double, double) {
    MainPanel& mp = m_panel;
    mp.DragHorCursor1 = mp.DragHorCursor2 = mp.DragVertCursor1 = mp.DragVertCursor2 = false;
}

}  // namespace quarnix
