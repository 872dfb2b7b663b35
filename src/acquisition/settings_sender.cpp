#include "acquisition/settings_sender.h"

#include "link/command_codes.h"
#include "program.h"

namespace quarnix {

using namespace command;

// Every changed setting but the time base goes out after a stop of its own (the pre-trigger group
// shares one): the instrument has always been driven so, and its traffic is kept byte for byte.
bool SettingsSender::SendChanges(InstrumentSettings wanted, SentSettings& sent) {
    bool changed = sendPreTrigger(wanted, sent);
    changed = sendRecordMode(wanted, sent) || changed;
    for (int ch = 1; ch <= 2; ++ch) changed = sendChannel(ch, wanted.channel(ch), sent.channel(ch)) || changed;
    changed = sendTrigger(wanted, sent) || changed;
    changed = sendDelay(wanted.timing, sent) || changed;
    sendGenerator(wanted.generator, sent);
    return changed;
}

bool SettingsSender::sendPreTrigger(const InstrumentSettings& wanted, SentSettings& sent) {
    CommandLink& link = m_prog.Link;
    bool stopped = false;
    auto stopOnce = [&] {
        if (!stopped) link.SendCommand(kStop);
        stopped = true;
    };
    const PreTriggerSettings& pre = wanted.preTrigger;
    if (sent.preTriggerOn != pre.on) {
        stopOnce();
        link.SendCommand(kPreTriggerMode, pre.on ? 1 : 0);
        // The level counts from another reference in the other mode.
        sent.level.reset();
        // Switching it on resets the instrument's position and sample clock.
        if (pre.on) sent.postTriggerCount = sent.prescaler = sent.period = std::nullopt;
        sent.preTriggerOn = pre.on;
    }
    if (sent.postTriggerCount != pre.postTriggerCount) {
        stopOnce();
        const int c = pre.postTriggerCount;
        if (c >= 0) link.SendCommand(kTriggerPosition, c / 256, c % 256);
        // Noted even when it cannot be sent, so the run does not re-arm on every pass.
        sent.postTriggerCount = c;
    }
    const TimingSettings& t = wanted.timing;
    if (sent.prescaler != t.prescaler) {
        stopOnce();
        link.SendCommand(kPrescaler, t.prescaler);
        sent.prescaler = t.prescaler;
    }
    if (sent.period != t.period) {
        stopOnce();
        link.SendCommand(kPeriod, t.period / 256, t.period % 256);
        sent.period = t.period;
    }
    return stopped;
}

bool SettingsSender::sendRecordMode(InstrumentSettings& wanted, SentSettings& sent) {
    const RecordMode& mode = wanted.timing.mode;
    if (sent.recordMode == mode) return false;
    m_panel.SetTimeBase(mode.timeBase, wanted.trigger);
    sent.recordMode = mode;
    // The delay goes out again with the new base's divisors.
    sent.delay.reset();
    return true;
}

bool SettingsSender::sendChannel(int ch, const ChannelSettings& wanted, SentSettings::Channel& sent) {
    FrontEnd& fe = m_panel.FrontEnd;
    bool changed = false;
    if (sent.gain != wanted.gain && fe.SendGain(ch, wanted.gain)) {
        sent.gain = wanted.gain;
        changed = true;
    }
    if (sent.coupling != wanted.coupling) {
        fe.SendCoupling(ch, wanted.coupling);
        sent.coupling = wanted.coupling;
        changed = true;
    }
    // Another gain, probe or coupling row needs the DAC word again even where the bar did not move.
    if (!sent.offsetFor || !sent.offsetFor->SameOffsetPlace(wanted)) {
        fe.SendOffset(ch, wanted.offsetCode);
        sent.offsetFor = wanted;
        changed = true;
    }
    return changed;
}

bool SettingsSender::sendTrigger(InstrumentSettings& wanted, SentSettings& sent) {
    FrontEnd& fe = m_panel.FrontEnd;
    TriggerSettings& t = wanted.trigger;
    bool changed = false;
    if (sent.slope != t.slope) {
        // Noted as the buttons read before the slope's rules moved them, so a slope the rules
        // changed goes out once more, as the panel now shows it.
        sent.slope = t.slope;
        fe.SendTriggerSlope(t, wanted.timing.mode.timeBase);
        changed = true;
    }
    if (sent.source != t.source) {
        fe.SendTriggerSource(t.source);
        sent.source = t.source;
        changed = true;
    }
    if (sent.level != t.level) {
        fe.SendTriggerLevel(t.levelCode);
        sent.level = t.level;
        changed = true;
    }
    if (sent.noiseReject != t.noiseReject) {
        fe.SendNoiseReject(t.noiseReject);
        sent.noiseReject = t.noiseReject;
        changed = true;
    }
    if (sent.holdoffMicroseconds != t.holdoffMicroseconds) {
        // The instrument takes no holdoff; a change only restarts the acquisition.
        fe.Stop();
        sent.holdoffMicroseconds = t.holdoffMicroseconds;
        changed = true;
    }
    return changed;
}

bool SettingsSender::sendDelay(const TimingSettings& wanted, SentSettings& sent) {
    if (sent.delay == wanted.delay) return false;
    m_panel.FrontEnd.SendDelay(wanted.coarseDelay, wanted.fineDelay);
    sent.delay = wanted.delay;
    return true;
}

void SettingsSender::sendGenerator(const GeneratorSettings& wanted, SentSettings& sent) {
    if (sent.generator == wanted) return;
    // The generator holds back its commands during a run; the loop sends them between records.
    m_prog.SignalGen.UpdateFrequencyAndDuty(true);
    sent.generator = wanted;
}

}  // namespace quarnix
