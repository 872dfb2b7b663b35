#pragma once

namespace quarnix {

class Program;
class MainPanel;

// The scales told by the panel's controls: the time-base captions, the volts-per-division lists,
// the cursor-bar ranges and the horizontal position and delay read-outs.
class Axes {
public:
    Axes(Program& prog, MainPanel& panel) : m_prog(prog), m_panel(panel) {}

    // Refills TimeBase: units 1 time, otherwise spectrum; ignored in roll mode.
    void SetHorAxisUnits(int units);
    // Refills AmpGain(Channel) for probe 1:1 (Gain 1) or 1:10 (Gain 10) and sets ProbeFactor.
    void InitGain_Combo(int Channel, int Gain);
    // Ranges of the vertical-cursor bars, in cursor units.
    void scale_x_axis(int time_min_idx, int time_max_idx);
    void scale_y_axis();
    void scale_x_axis_for_xy_mode();
    void HorPos_Change();
    void HorPosFine_Click();
    void Delay_Change();

private:
    Program& m_prog;
    MainPanel& m_panel;
};

}  // namespace quarnix
