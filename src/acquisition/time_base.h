#pragma once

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

    Program& m_prog;
    MainPanel& m_panel;
};

}  // namespace quarnix
