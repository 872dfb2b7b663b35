#pragma once

#include "util/one_based.h"

namespace quarnix {

class Program;
class MainPanel;

// Pushes the front-end (gain, coupling, offset DAC) and trigger settings (slope and edge mode,
// source, level, noise reject, holdoff, sweep delay) from the main window's controls to the
// instrument. Each update compares the control with the caller's last-sent value and only on a
// difference stops the instrument, sends the new setting, stores it and sets the caller's
// SetupChanged, so that the loop clears its averages and re-arms.
class FrontEnd {
public:
    FrontEnd(Program& prog, MainPanel& panel) : m_prog(prog), m_panel(panel) {}

    // Recomputes AttenIndex and CouplingIndex of both channels from the probe and coupling lists.
    void UpdateCouplingIndex();
    // MyGain is the AmpGain list index 0..6; ScaleFactorY receives display units per converter code.
    void UpdateGain(int Channel, int MyGain, int& AmpGain_old, double& ScaleFactorY, bool& SetupChanged);
    // Coupling is the Coupling list index: 0 DC, 1 AC.
    void UpdateCoupling(int Channel, int Coupling, int& Coupling_old, bool& SetupChanged);
    void UpdateOffset(int Channel, int& Offset_old, bool& SetupChanged);
    // Writes a 12-bit code to the channel's offset DAC (codes outside 0..4095 are clamped).
    void Set_DAC_raw(int ScopeChan, int DACcode);
    void UpdateTriggerSource(int& TriggerSource_old, bool& SetupChanged);
    void UpdateTriggerPolarity(int& TriggerPol_old, bool& SetupChanged);
    void UpdateTriggerLevel(int& TriggerLevel_old, bool& SetupChanged);
    void UpdateNoiseReject(int& NoiseReject_old, bool& SetupChanged);
    void UpdateTriggerHoldoff(int& TriggerHoldoff_old, bool& SetupChanged);
    // Needs the delay divisors of SetTimeBase.
    void UpdateDelay(int& Delay_old, bool& SetupChanged);

    // The DAC code UpdateOffset sends for the channel's current offset, gain and probe.
    int OffsetDACCode(int Channel) const;
    // Microseconds of the Holdoff text ("10 ms" gives 10000).
    int HoldoffMicroseconds() const;

    // Per channel: 0 for probe "1:1", 1 for "1:10"; the input case: 3 for AC, else AttenIndex.
    OneBasedArray<int> AttenIndex{2, 0};
    OneBasedArray<int> CouplingIndex{2, 0};

    static constexpr int kDACMax = 4095;

private:
    void stop();

    Program& m_prog;
    MainPanel& m_panel;
};

}  // namespace quarnix
