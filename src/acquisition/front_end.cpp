/*
 * Turns panel choices into instrument commands, stopping the instrument before it sends a setting.
 * List selections become table indices, which pick the step and zero entries for the offset DAC
 * code. Values wider than a byte go out as high byte, then low byte. Sending the slope also
 * changes panel controls and the caller's trigger settings, so that they match the edge mode sent.
 */
#include "acquisition/front_end.h"

#include <algorithm>
#include <string>

#include "link/command_codes.h"
#include "program.h"
#include "util/number_format.h"

namespace quarnix {

namespace {

// Converter codes per full screen of 100 display units.
constexpr double kCodesPerScreen = 231.8181;

using namespace command;

// Edge modes: the equivalent-time bases, both slopes, one slope.
constexpr int kEdgeModeET = 5;
constexpr int kEdgeModeBoth = 1;
constexpr int kEdgeModeSingle = 3;

// Bits of the slope setting, tested by mask.
constexpr int kRising = 1;
constexpr int kBoth = 4;

}  // namespace

bool ValidGain(int gain) { return gain >= 0 && gain <= 6; }

void FrontEnd::Stop() { m_prog.Link.SendCommand(kStop); }

// AttenIndex must be set first because CouplingIndex copies it for DC. A list without a selection
// counts as 1:1 or DC.
void FrontEnd::UpdateCouplingIndex() {
    for (int ch = 1; ch <= 2; ++ch) {
        AttenIndex[ch] = m_panel.Attenuation[ch].ListIndex() == 1 ? 1 : 0;
        CouplingIndex[ch] = m_panel.Coupling[ch].ListIndex() == 1 ? 3 : AttenIndex[ch];
    }
}

// With a gain correction of 1 this is about 0.431 units per code.
double FrontEnd::ScaleFactorY() const { return 100 / kCodesPerScreen / m_prog.GainCorrection; }

bool FrontEnd::SendGain(int Channel, int gain) {
    // No selection has no gain row to send (it would go out as byte 255).
    if (!ValidGain(gain)) return false;
    Stop();
    m_prog.Link.SendCommand(kGain, Channel, gain);
    return true;
}

// The command's value is the reverse of the list index: AC sends 0, DC sends 1.
void FrontEnd::SendCoupling(int Channel, int coupling) {
    Stop();
    m_prog.Link.SendCommand(kCoupling, Channel, coupling == 1 ? 0 : 1);
}

// The middle of the offset bar gives the zero-table code, and each bar step adds one table step.
// With a maximum of 200, offset 150, step 2 and zero 1435, the code is 50 * 2 + 1435 = 1535. A
// missing gain selection uses row 0, which keeps the table index in range.
int FrontEnd::OffsetDACCode(int Channel, int gain, int probe, int offset) const {
    const int row = std::clamp(gain, 0, 6);
    // The probe picks the table also in AC coupling.
    const double code = (offset - m_panel.Offset[Channel].Max() / 2.0) * m_prog.OffsetStepTable(Channel, row, probe) +
                        m_prog.DACZeroTable(Channel, row, probe);
    return static_cast<int>(std::clamp<std::int64_t>(RoundHalfEven(code), 0, kDACMax));
}

int FrontEnd::OffsetDACCode(int Channel) const {
    return OffsetDACCode(Channel, m_panel.AmpGain[Channel].ListIndex(), AttenIndex[Channel],
                         m_panel.Offset[Channel].Value());
}

void FrontEnd::SendOffset(int Channel, int DACcode) {
    Stop();
    Set_DAC_raw(Channel, DACcode);
}

// Sends no stop itself, unlike SendOffset, so a direct caller must see to that.
void FrontEnd::Set_DAC_raw(int ScopeChan, int DACcode) {
    if (ScopeChan != 1 && ScopeChan != 2) {
        m_prog.Dlg.MessageBox("Illegal channel number", MessageButtons::Ok, "Set_DAC_raw");
        return;
    }
    // Bits above the 12-bit code select the DAC channel and its mode; a larger code must not reach them.
    const int code = std::clamp(DACcode, 0, kDACMax);
    // The selector shares its byte with the top four code bits: code 1435 on channel 1 goes out as
    // 16 + 5 = 21, then 155.
    const int select = ScopeChan == 1 ? 16 : 144;
    m_prog.Link.SendCommand(kOffsetDAC, select + code / 256, code % 256);
}

void FrontEnd::SendTriggerSource(int source) {
    Stop();
    m_prog.Link.SendCommand(kTriggerSource, source);
}

void FrontEnd::SendTriggerSlope(TriggerSettings& trigger, int timeBase) {
    MainPanel& p = m_panel;
    Stop();
    const bool equivalentTime = timeBase < kFirstRealTimeIndex;
    // Read before the slope may be rewritten below.
    const bool both = (trigger.slope & kBoth) != 0;
    // Rising is chosen before the slope goes out, so the instrument never gets the falling slope for it.
    if (equivalentTime && both) {
        p.TriggerRising.setValue(true);
        trigger.slope = kRising;
    }
    m_prog.Link.SendCommand(kTriggerSlope, (trigger.slope & kRising) != 0 ? 0 : 1);
    if (equivalentTime) {
        p.TriggerBoth.setEnabled(false);
        m_prog.Link.SendCommand(kEdgeMode, kEdgeModeET);
        p.NoiseReject.setEnabled(true);
    } else {
        // In pre-trigger mode the Both button keeps its present state.
        if (!p.PreTriggerMode.Checked()) p.TriggerBoth.setEnabled(true);
        if (both) {
            // The panel and the trigger settings are cleared together, so a later noise-reject
            // send agrees with this edge mode.
            p.NoiseReject.setChecked(false);
            p.NoiseReject.setEnabled(false);
            trigger.noiseReject = 0;
            m_prog.Link.SendCommand(kEdgeMode, kEdgeModeBoth);
        } else {
            m_prog.Link.SendCommand(kEdgeMode, kEdgeModeSingle);
            p.NoiseReject.setEnabled(true);
        }
    }
}

void FrontEnd::SendTriggerLevel(int levelCode) {
    Stop();
    m_prog.Link.SendCommand(kTriggerLevel, levelCode / 256, levelCode % 256);
}

void FrontEnd::SendNoiseReject(int noiseReject) {
    Stop();
    m_prog.Link.SendCommand(kNoiseReject, noiseReject == 1 ? 1 : 0);
}

// The first letter after the space picks the scale: "2 s" gives 2000000. Any other letter, or no
// unit, means microseconds. The number is rounded to a whole one before scaling.
int FrontEnd::HoldoffMicroseconds() const {
    const std::string text = m_panel.Holdoff.Text();
    const std::size_t space = text.find(' ');
    const double number = ParseNumber(text.substr(0, space));
    const char unit = space != std::string::npos && space + 1 < text.size() ? text[space + 1] : '\0';
    const double scale = unit == 's' ? 1e6 : unit == 'm' ? 1e3 : 1.0;
    return static_cast<int>(RoundHalfEven(number) * scale);
}

// The coarse part takes two bytes, the fine part a single argument.
void FrontEnd::SendDelay(int coarse, int fine) {
    Stop();
    m_prog.Link.SendCommand(kCoarseDelay, coarse / 256, coarse % 256);
    m_prog.Link.SendCommand(kFineDelay, fine);
}

}  // namespace quarnix
