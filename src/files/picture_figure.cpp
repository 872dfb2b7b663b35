#include "files/picture_figure.h"

#include <algorithm>
#include <cmath>

#include "display/plot_colors.h"
#include "program.h"
#include "util/number_format.h"
#include "util/scales.h"

namespace quarnix {

namespace {

// The figure's layout in its logical pixels (800 wide at any size, scaled by the pixel ratio).
constexpr int kLogicalWidth = 800;
constexpr int kPlotLeft = 84;
constexpr int kPlotRight = 84;
constexpr int kPlotTop = 48;
constexpr int kRows = 20;

// Volts of a channel at a height of the plot: 100 units from bottom to top, its zero where its
// offset puts it.
double voltsAt(const MainPanel& mp, const Program& prog, int ch, double unitsFromBottom) {
    const double u = VoltsPerUnit(mp.AmpGain[ch].ListIndex(), prog.ProbeFactor[ch]);
    return (unitsFromBottom - (100 - mp.GetGndPos(ch))) * u;
}

FigureAxis voltsAxis(const Program& prog, int ch, bool across) {
    const MainPanel& mp = prog.MainPanel;
    FigureAxis axis{"CH" + std::to_string(ch) + " (V)", ChannelColor(ch), {}};
    double largest = 0;
    for (int row = 0; row <= kRows; row += 2)
        largest = std::max(largest, std::fabs(voltsAt(mp, prog, ch, 100.0 * row / kRows)));
    for (int row = 0; row <= kRows; row += 2) {
        const double at = static_cast<double>(row) / kRows;
        const double units = across ? 100 * at : 100 * (1 - at);
        axis.ticks.push_back({at, AxisNumber(voltsAt(mp, prog, ch, units), largest, "V")});
    }
    return axis;
}

FigureAxis spectrumLevelAxis(const Program& prog) {
    const bool linear = prog.FFTScaleVal == 1;
    FigureAxis axis{linear ? "Level (% of full scale)" : "Level (dB below the top)", kWindowText, {}};
    for (int row = 0; row <= kRows; row += 2) {
        const double at = static_cast<double>(row) / kRows;
        // Whole numbers from the row, so that no rounding shows.
        const int units = 100 * row / kRows;
        axis.ticks.push_back({at, std::to_string(linear ? 100 - units : -units)});
    }
    return axis;
}

// A column is a division; numbered by the nominal time per division the time base names (the
// calibrated sample clock differs by a fraction of a per cent and would give ragged numbers).
FigureAxis timeAxis(const Program& prog) {
    const MainPanel& mp = prog.MainPanel;
    const int columns = prog.HorDivisions;
    const bool roll = mp.RollMode.Value();
    const double perColumn = SecondsPerDiv(mp.TimeBase.ListIndex(), roll);
    const double start = roll || prog.SamplesPerDiv == 0 ? 0 : mp.HorPos.Value() * perColumn / prog.SamplesPerDiv;
    FigureAxis axis{"Time", kWindowText, {}};
    const double largest = std::max(std::fabs(start), std::fabs(start + columns * perColumn));
    for (int column = 0; column <= columns; column += 2) {
        axis.ticks.push_back(
            {static_cast<double>(column) / columns, AxisNumber(start + column * perColumn, largest, "s")});
    }
    return axis;
}

// Numbered by the nominal frequency per division, as the time base list names it.
FigureAxis frequencyAxis(const Program& prog) {
    constexpr int kColumns = 25;
    const double perColumn = FFTHzPerDiv(prog.MainPanel.TimeBase.ListIndex());
    FigureAxis axis{"Frequency", kWindowText, {}};
    for (int column = 0; column <= kColumns; column += 5)
        axis.ticks.push_back(
            {static_cast<double>(column) / kColumns, AxisNumber(column * perColumn, kColumns * perColumn, "Hz")});
    return axis;
}

void addKey(const Program& prog, Figure& figure, bool spectrum, bool xy) {
    const MainPanel& mp = prog.MainPanel;
    for (int ch = 1; ch <= 2; ++ch) {
        if (xy && ch == 2) break;
        if (mp.ShowChan[ch].Checked())
            figure.key.push_back({xy ? "CH1 across, CH2 up" : "CH" + std::to_string(ch), ChannelColor(ch)});
    }
    for (int ch = 1; ch <= 2; ++ch)
        if (mp.ShowRef[ch].Checked() && !(xy && ch == 2))
            figure.key.push_back({"REF" + std::to_string(ch), ReferenceColor(ch)});
    if (!spectrum && !xy && !mp.RollMode.Value()) figure.key.push_back({"Trigger level", kTriggerMarkerColor});
    if (mp.Cursors.Checked() && !xy) figure.key.push_back({"Cursors", kCursorColor});
}

// Each shown channel's zero and the trigger level, where the plot's markers point.
void addLevels(const Program& prog, Figure& figure) {
    const MainPanel& mp = prog.MainPanel;
    for (int ch = 1; ch <= 2; ++ch)
        if (mp.ShowChan[ch].Checked())
            figure.levels.push_back({"CH" + std::to_string(ch) + " 0 V", ChannelColor(ch), mp.GetGndPos(ch) / 100});
    if (mp.RollMode.Value() || mp.TriggerLevel.Max() == 0) return;
    const double at = static_cast<double>(mp.TriggerLevel.Value()) / mp.TriggerLevel.Max();
    const int source = mp.TriggerCH1.Value() ? 1 : mp.TriggerCH2.Value() ? 2 : 0;
    std::string text = "Trigger";
    if (source != 0) text += " " + FormatFixed(voltsAt(mp, prog, source, 100 * (1 - at)), 3) + " V";
    figure.levels.push_back({text, kTriggerMarkerColor, at});
}

}  // namespace

std::string AxisNumber(double value, double scaleOf, const std::string& unit) {
    static const char* const kPrefixes[] = {"n", "u", "m", "", "k", "M", "G"};
    int exponent = 0;
    if (scaleOf > 0) exponent = std::clamp(static_cast<int>(std::floor(std::log10(scaleOf) / 3)), -3, 3);
    const double scaled = value / std::pow(1000.0, exponent);
    // Six significant digits at most: the sums of steps leave no long tails.
    const double rounded = std::round(scaled * 1e4) / 1e4;
    return FormatShortest(rounded == 0 ? 0 : rounded) + " " + kPrefixes[exponent + 3] + unit;
}

Figure BuildFigure(const Program& prog, int width) {
    const MainPanel& mp = prog.MainPanel;
    Figure figure;
    figure.width = width;
    figure.pixelRatio = static_cast<double>(width) / kLogicalWidth;
    figure.plotLeft = kPlotLeft;
    figure.plotTop = kPlotTop;
    figure.plotWidth = kLogicalWidth - kPlotLeft - kPlotRight;
    figure.plotHeight = figure.plotWidth * 3 / 4;
    const bool spectrum = mp.DoFFT.Checked();
    const bool xy = !spectrum && mp.ModeXY.Checked();
    if (spectrum) {
        figure.left = spectrumLevelAxis(prog);
        figure.bottom = frequencyAxis(prog);
    } else if (xy) {
        figure.left = voltsAxis(prog, 2, false);
        figure.bottom = voltsAxis(prog, 1, true);
    } else {
        if (mp.ShowChan[1].Checked() || !mp.ShowChan[2].Checked()) figure.left = voltsAxis(prog, 1, false);
        if (mp.ShowChan[2].Checked()) figure.right = voltsAxis(prog, 2, false);
        figure.bottom = timeAxis(prog);
        addLevels(prog, figure);
    }
    addKey(prog, figure, spectrum, xy);
    return figure;
}

}  // namespace quarnix
