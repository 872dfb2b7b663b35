#pragma once

#include <string>

namespace quarnix {

class Program;
class MainPanel;

// The four measuring cursors: their sliders, mouse picking and dragging on the plot, and the
// read-out in the status line.
class Cursors {
public:
    Cursors(Program& prog, MainPanel& panel) : m_prog(prog), m_panel(panel) {}

    // Computes the read-out and shows it in the status line.
    void Draw_Cursors();
    void Cursors_Click();

    void HorCursorScrollbar1_Change();
    void HorCursorScrollbar2_Change();
    void VertCursorScrollbar1_Change();
    void VertCursorScrollbar2_Change();

    void Plot_Display_MouseDown(int Button, double X, double Y);
    void Plot_Display_MouseMove(int Button, double X, double Y);
    void Plot_Display_MouseUp(int Button, double X, double Y);

    // What a screen reader says of a cursor bar: its own place and the read-out it changes
    // ("2.500 ms, dt: 1.000 ms, 1/dt: 1.000 kHz"; "0.350 V, dV: 0.700 V"). n is 1 or 2.
    std::string TimeCursorText(int n) const;
    std::string LevelCursorText(int n) const;

private:
    struct Readings {
        double v1, v2, t1, t2;
    };
    // The cursors' times and voltages on the channel the cursors measure.
    Readings readings() const;
    std::string timeDifferenceText(const Readings& r) const;
    std::string levelRatioText() const;
    void appendSpectrumReadout();
    void appendTimeReadout();

    Program& m_prog;
    MainPanel& m_panel;
    // The status-line text of the last redraw.
    std::string m_text;
};

}  // namespace quarnix
