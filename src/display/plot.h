#pragma once

#include <vector>

#include "display/graticule.h"
#include "platform/color.h"
#include "platform/surface.h"

namespace quarnix {

class Program;
class MainPanel;

// The waveform plot: graticules, traces, level markers, measurement annotations and the cursor
// lines, all redrawn from TraceData and the panel's controls by UpdatePlot.
class Plot {
public:
    Plot(Program& prog, MainPanel& panel) : m_prog(prog), m_panel(panel) {}

    // The single redraw entry point; does nothing while SuppressPlot is set.
    void UpdatePlot();
    // The plot as the screen shows it, drawn afresh on another surface of any size (Export
    // Picture's figure): graticule, traces, offset and trigger markers; no cursor lines (the
    // figure marks them) and no measurement updates.
    void DrawFigure(Surface& surface);
    // One trace; i_col is its y column (2, 4, 6 or 8).
    void PlotTrace(int i_col, Color i_color, int RecordLength, int LengthX, int LengthY, double DrawScaleX,
                   double DrawScaleY, int LineWidth);
    // Zero volts of the channel in percent of the height from the top (0..100).
    double GetGndPos(int Channel) const;

    void SaveToRef_Click(int Index);
    void ShowChan_Click(int Index);
    void ShowRef_Click(int Index);

private:
    void draw(Surface& surface, bool onScreen);
    void moveCursorLines(int LengthY, double DrawScaleX, double DrawScaleY);
    void drawTraces(int RecordLength, int LengthX, int LengthY, double DrawScaleX, double DrawScaleY, int LineWidth);
    void drawLevelMarkers(Surface& surface, int LengthX, int LengthY);
    void drawRuns(Surface& surface, Color color);
    void drawMarker(Surface& surface, double y, Color color, int LengthX, int LengthY);
    void drawAnnotations(Surface& surface, int LengthX, int LengthY);

    Program& m_prog;
    MainPanel& m_panel;
    // Reused by every trace so that a redraw allocates nothing once warmed up.
    std::vector<PointF> m_points;
    std::vector<PointF> m_dots;
    // Where the trace's runs of samples begin and end, between empty samples (a roll-mode gap).
    std::vector<std::size_t> m_runEnds;
    std::vector<PointF> m_run;
    Graticule m_graticule;
    Graticule m_figureGraticule;
    // Where draw() is drawing now.
    Surface* m_target = nullptr;
};

}  // namespace quarnix
