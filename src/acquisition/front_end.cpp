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

// The four fastest time bases sample in equivalent time.
constexpr int kFirstRealTimeIndex = 4;

bool validGain(int gain) { return gain >= 0 && gain <= 6; }

}  // namespace

void FrontEnd::stop() { m_prog.Link.SendCommand(kStop); }

void FrontEnd::UpdateCouplingIndex() {
    for (int ch = 1; ch <= 2; ++ch) {
        AttenIndex[ch] = m_panel.Attenuation[ch].ListIndex() == 1 ? 1 : 0;
        CouplingIndex[ch] = m_panel.Coupling[ch].ListIndex() == 1 ? 3 : AttenIndex[ch];
    }
}

void FrontEnd::UpdateGain(int Channel, int MyGain, int& AmpGain_old, double& ScaleFactorY, bool& SetupChanged) {
    // No selection has no gain row to send (it would go out as byte 255).
    if (MyGain == AmpGain_old || !validGain(MyGain)) return;
    SetupChanged = true;
    stop();
    m_prog.Link.SendCommand(kGain, Channel, MyGain);
    // The hardware gain scales the signal; the code-to-units factor is the same for every row.
    ScaleFactorY = 100 / kCodesPerScreen / m_prog.GainCorrection;
    AmpGain_old = MyGain;
}

void FrontEnd::UpdateCoupling(int Channel, int Coupling, int& Coupling_old, bool& SetupChanged) {
    if (Coupling == Coupling_old) return;
    SetupChanged = true;
    Coupling_old = Coupling;
    stop();
    m_prog.Link.SendCommand(kCoupling, Channel, Coupling == 1 ? 0 : 1);
}

int FrontEnd::OffsetDACCode(int Channel) const {
    const ui::ScrollBar& offset = m_panel.Offset[Channel];
    const int gain = std::clamp(m_panel.AmpGain[Channel].ListIndex(), 0, 6);
    // The probe picks the table also in AC coupling.
    const int probe = AttenIndex[Channel];
    const double code = (offset.Value() - offset.Max() / 2.0) * m_prog.OffsetStepTable(Channel, gain, probe) +
                        m_prog.DACZeroTable(Channel, gain, probe);
    return static_cast<int>(std::clamp<std::int64_t>(RoundHalfEven(code), 0, kDACMax));
}

void FrontEnd::UpdateOffset(int Channel, int& Offset_old, bool& SetupChanged) {
    const int v = m_panel.Offset[Channel].Value();
    if (v == Offset_old) return;
    SetupChanged = true;
    stop();
    Offset_old = v;
    Set_DAC_raw(Channel, OffsetDACCode(Channel));
}

void FrontEnd::Set_DAC_raw(int ScopeChan, int DACcode) {
    if (ScopeChan != 1 && ScopeChan != 2) {
        m_prog.Dlg.MessageBox("Illegal channel number", MessageButtons::Ok, "Set_DAC_raw");
        return;
    }
    // Bits above the 12-bit code select the DAC channel and its mode; a larger code must not reach them.
    const int code = std::clamp(DACcode, 0, kDACMax);
    const int select = ScopeChan == 1 ? 16 : 144;
    m_prog.Link.SendCommand(kOffsetDAC, select + code / 256, code % 256);
}

void FrontEnd::UpdateTriggerSource(int& TriggerSource_old, bool& SetupChanged) {
    const int source = m_panel.TriggerCH1.Value() ? 1 : m_panel.TriggerCH2.Value() ? 2 : 0;
    if (source == TriggerSource_old) return;
    SetupChanged = true;
    stop();
    TriggerSource_old = source;
    m_prog.Link.SendCommand(kTriggerSource, source);
}

void FrontEnd::UpdateTriggerPolarity(int& TriggerPol_old, bool& SetupChanged) {
    MainPanel& p = m_panel;
    const int code =
        (p.TriggerRising.Value() ? 1 : 0) + (p.TriggerFalling.Value() ? 2 : 0) + (p.TriggerBoth.Value() ? 4 : 0);
    if (code == TriggerPol_old) return;
    SetupChanged = true;
    stop();
    const bool equivalentTime = m_prog.TimeBaseIndex < kFirstRealTimeIndex;
    // Equivalent-time sampling triggers on one slope only. Rising is chosen before the slope goes
    // out, so the instrument never gets the falling slope for it; the old value keeps the code
    // formed above, so the next pass sends the settled choice once more.
    if (equivalentTime && p.TriggerBoth.Value()) p.TriggerRising.setValue(true);
    m_prog.Link.SendCommand(kTriggerSlope, p.TriggerRising.Value() ? 0 : 1);
    if (equivalentTime) {
        p.TriggerBoth.setEnabled(false);
        m_prog.Link.SendCommand(kEdgeMode, kEdgeModeET);
        p.NoiseReject.setEnabled(true);
    } else {
        if (!p.PreTriggerMode.Checked()) p.TriggerBoth.setEnabled(true);
        if (p.TriggerBoth.Value()) {
            p.NoiseReject.setChecked(false);
            p.NoiseReject.setEnabled(false);
            m_prog.Link.SendCommand(kEdgeMode, kEdgeModeBoth);
        } else {
            m_prog.Link.SendCommand(kEdgeMode, kEdgeModeSingle);
            p.NoiseReject.setEnabled(true);
        }
    }
    TriggerPol_old = code;
}

void FrontEnd::UpdateTriggerLevel(int& TriggerLevel_old, bool& SetupChanged) {
    const ui::ScrollBar& bar = m_panel.TriggerLevel;
    if (bar.Value() == TriggerLevel_old) return;
    SetupChanged = true;
    stop();
    TriggerLevel_old = bar.Value();
    // The top of the bar is its minimum and the highest level.
    const int level = std::max(bar.Max() - bar.Value(), 0);
    m_prog.Link.SendCommand(kTriggerLevel, level / 256, level % 256);
}

void FrontEnd::UpdateNoiseReject(int& NoiseReject_old, bool& SetupChanged) {
    const int value = m_panel.NoiseReject.Value();
    if (value == NoiseReject_old) return;
    SetupChanged = true;
    stop();
    m_prog.Link.SendCommand(kNoiseReject, value == 1 ? 1 : 0);
    NoiseReject_old = value;
}

int FrontEnd::HoldoffMicroseconds() const {
    const std::string text = m_panel.Holdoff.Text();
    const std::size_t space = text.find(' ');
    const double number = ParseNumber(text.substr(0, space));
    const char unit = space != std::string::npos && space + 1 < text.size() ? text[space + 1] : '\0';
    const double scale = unit == 's' ? 1e6 : unit == 'm' ? 1e3 : 1.0;
    return static_cast<int>(RoundHalfEven(number) * scale);
}

void FrontEnd::UpdateTriggerHoldoff(int& TriggerHoldoff_old, bool& SetupChanged) {
    // The instrument takes no holdoff; a change only restarts the acquisition.
    const int holdoff = HoldoffMicroseconds();
    if (holdoff == TriggerHoldoff_old) return;
    SetupChanged = true;
    stop();
    TriggerHoldoff_old = holdoff;
}

void FrontEnd::UpdateDelay(int& Delay_old, bool& SetupChanged) {
    const int value = m_panel.Delay.Value();
    if (value == Delay_old) return;
    Delay_old = value;
    SetupChanged = true;
    // The divisors come from SetTimeBase; before it has run the delay goes out as its coarse part.
    const int coarseDiv = std::max(m_panel.DelayCoarseDiv, 1);
    const int coarse = value / coarseDiv;
    const int fine = m_panel.DelayFineMod > 0 ? (value % m_panel.DelayFineMod) * m_panel.DelayFineMul : 0;
    stop();
    m_prog.Link.SendCommand(kCoarseDelay, coarse / 256, coarse % 256);
    m_prog.Link.SendCommand(kFineDelay, fine);
}

}  // namespace quarnix
