#pragma once

#include <vector>

#include "platform/ui/control.h"
#include "settings/instrument_settings.h"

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
    // Sends the time base and the trigger slope again for it (whose rules `trigger` follows), and
    // sets the sample shifts and delay divisors of the base.
    void SetTimeBase(int index, TriggerSettings& trigger);
    // As above for the slope the panel shows.
    void SetTimeBase(int index);

    struct DelayDivisors {
        int coarseDiv;
        int fineMod;
        int fineMul;
    };
    static DelayDivisors DelayDivisorsFor(int index);

private:
    void applyScopeIndex(int index);
    void applyRollIndex(int index);
    // SecondsPerSample and HzPerDiv from the table values and the clock correction.
    void applyClockCorrection();
    // The compensation window's clock correction; 1 when it holds no usable number.
    double timebaseFactor() const;
    std::vector<ui::Control*> modeControls();

    Program& m_prog;
    MainPanel& m_panel;
    // The table values before the clock correction.
    double m_nominalSecondsPerSample = 0;
    double m_nominalHzPerDiv = 0;
};

}  // namespace quarnix
