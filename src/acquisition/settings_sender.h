#pragma once

#include "settings/instrument_settings.h"

namespace quarnix {

class Program;
class MainPanel;

// Hands the scope loop's settings to the instrument: what differs from what was last sent goes
// out, in the instrument's order (pre-trigger and sample clock, time base, each channel's gain,
// coupling and offset, the trigger, the delay, the generator), and is noted as sent.
class SettingsSender {
public:
    SettingsSender(Program& prog, MainPanel& panel) : m_prog(prog), m_panel(panel) {}

    // True when a setting the record depends on changed: the loop then clears its averages and
    // arms again. `wanted` follows the panel rules that sending the trigger slope applies.
    bool SendChanges(InstrumentSettings wanted, SentSettings& sent);

private:
    bool sendPreTrigger(const InstrumentSettings& wanted, SentSettings& sent);
    bool sendRecordMode(InstrumentSettings& wanted, SentSettings& sent);
    bool sendChannel(int ch, const ChannelSettings& wanted, SentSettings::Channel& sent);
    bool sendTrigger(InstrumentSettings& wanted, SentSettings& sent);
    bool sendDelay(const TimingSettings& wanted, SentSettings& sent);
    void sendGenerator(const GeneratorSettings& wanted, SentSettings& sent);

    Program& m_prog;
    MainPanel& m_panel;
};

}  // namespace quarnix
