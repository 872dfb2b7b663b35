#pragma once

#include "settings/instrument_settings.h"
#include "util/one_based.h"

namespace quarnix {

class Program;
class MainPanel;

// The frames of the front-end (gain, coupling, offset DAC) and trigger settings (slope and edge
// mode, source, level, noise reject, sweep delay), each after a stop of the instrument, and the
// panel rules that go with sending the slope. What is due is the sender's choice (SettingsSender,
// and the roll loop); these only send.
class FrontEnd {
public:
    FrontEnd(Program& prog, MainPanel& panel) : m_prog(prog), m_panel(panel) {}

    // Recomputes AttenIndex and CouplingIndex of both channels from the probe and coupling lists.
    void UpdateCouplingIndex();

    // gain is the AmpGain list index 0..6; false (nothing sent) for any other.
    bool SendGain(int Channel, int gain);
    // coupling is the Coupling list index: 0 DC, 1 AC.
    void SendCoupling(int Channel, int coupling);
    void SendOffset(int Channel, int DACcode);
    // Writes a 12-bit code to the channel's offset DAC (codes outside 0..4095 are clamped).
    void Set_DAC_raw(int ScopeChan, int DACcode);
    // Slope and edge mode for the trigger's slope bits at the given time base. Equivalent-time
    // sampling triggers on one slope only and "Both" keeps noise rejection off: the panel follows
    // these rules as the slope goes out, and so does `trigger`.
    void SendTriggerSlope(TriggerSettings& trigger, int timeBase);
    void SendTriggerSource(int source);
    void SendTriggerLevel(int levelCode);
    void SendNoiseReject(int noiseReject);
    void SendDelay(int coarse, int fine);
    void Stop();

    // Display units per converter code: the hardware gain scales the signal, so the factor is the
    // same for every gain row.
    double ScaleFactorY() const;
    // The DAC word for an offset bar position in the channel's gain and probe row.
    int OffsetDACCode(int Channel, int gain, int probe, int offset) const;
    // The DAC code for the channel's current offset, gain and probe.
    int OffsetDACCode(int Channel) const;
    // Microseconds of the Holdoff text ("10 ms" gives 10000).
    int HoldoffMicroseconds() const;

    // Per channel: 0 for probe "1:1", 1 for "1:10"; the input case: 3 for AC, else AttenIndex.
    OneBasedArray<int> AttenIndex{2, 0};
    OneBasedArray<int> CouplingIndex{2, 0};

    static constexpr int kDACMax = 4095;
    // The four fastest time bases sample in equivalent time.
    static constexpr int kFirstRealTimeIndex = 4;

private:
    Program& m_prog;
    MainPanel& m_panel;
};

bool ValidGain(int gain);

}  // namespace quarnix
