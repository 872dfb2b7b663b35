#pragma once

#include <vector>

#include "platform/ui/control.h"

namespace quarnix {

class Program;
class MainPanel;

// Time bases of scope and roll mode with their sampling parameters, the mode, pre-trigger and
// "full record" switches, and SetTimeBase, which hands a scope time base to the instrument.
class TimeBase {
public:
    TimeBase(Program& prog, MainPanel& panel) : m_prog(prog), m_panel(panel) {}

    void TimeBase_Click();
    void UpDownTimeBase_Change();
    void ScopeMode_Click();
    void RollMode_Click();
    void PreTriggerMode_Click();
    void ShowFullRecord_Click();
    // Called by the scope loop when the time base or display mode changed.
    void SetTimeBase(int index);

private:
    void applyScopeIndex(int index);
    void applyRollIndex(int index);
    // SecondsPerSample and HzPerDiv from the table values and the clock correction.
    void applyClockCorrection();
    // The compensation window's clock correction; 1 when it holds no usable number.
    double timebaseFactor() const;
    // Slope and edge mode go out again for every new time base.
    void resendTriggerPolarity();
    std::vector<ui::Control*> modeControls();

    Program& m_prog;
    MainPanel& m_panel;
    // The table values before the clock correction.
    double m_nominalSecondsPerSample = 0;
    double m_nominalHzPerDiv = 0;
};

}  // namespace quarnix
