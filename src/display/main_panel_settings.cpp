#include <algorithm>

#include "display/main_panel.h"
#include "program.h"

namespace quarnix {

// The one place that reads the instrument's settings off the controls.
InstrumentSettings MainPanel::CurrentSettings() const {
    InstrumentSettings s;
    for (int ch = 1; ch <= 2; ++ch) {
        ChannelSettings& c = s.channel(ch);
        c.gain = AmpGain[ch].ListIndex();
        c.probe = Attenuation[ch].ListIndex() == 1 ? 1 : 0;
        c.coupling = Coupling[ch].ListIndex();
        c.offset = Offset[ch].Value();
        c.offsetCode = FrontEnd.OffsetDACCode(ch, c.gain, c.probe, c.offset);
    }
    s.trigger = CurrentTrigger();

    TimingSettings& t = s.timing;
    t.mode = {m_prog.TimeBaseIndex, ModeXY.Value() == 1, DoFFT.Value() == 1};
    t.prescaler = TimerPrescaler;
    t.period = TimerPeriod;
    t.decimation = RollDecimation;
    t.delay = Delay.Value();
    // Before the divisors are known the delay goes out as its coarse part.
    const quarnix::TimeBase::DelayDivisors split = quarnix::TimeBase::DelayDivisorsFor(m_prog.TimeBaseIndex);
    t.coarseDelay = t.delay / std::max(split.coarseDiv, 1);
    t.fineDelay = split.fineMod > 0 ? (t.delay % split.fineMod) * split.fineMul : 0;

    s.preTrigger.on = PreTriggerMode.Value() == 1;
    s.preTrigger.postTriggerCount = m_prog.RecordPoints - (s.preTrigger.on ? t.delay : 0) - 3;
    s.generator = {m_prog.SignalGen.FreqVal, m_prog.SignalGen.DutyVal};
    return s;
}

TriggerSettings MainPanel::CurrentTrigger() const {
    TriggerSettings t;
    t.source = TriggerCH1.Value() ? 1 : TriggerCH2.Value() ? 2 : 0;
    t.slope = (TriggerRising.Value() ? 1 : 0) + (TriggerFalling.Value() ? 2 : 0) + (TriggerBoth.Value() ? 4 : 0);
    t.level = TriggerLevel.Value();
    // The top of the bar is its minimum and the highest level.
    t.levelCode = std::max(TriggerLevel.Max() - TriggerLevel.Value(), 0);
    t.noiseReject = NoiseReject.Value();
    t.holdoffMicroseconds = FrontEnd.HoldoffMicroseconds();
    return t;
}

}  // namespace quarnix
