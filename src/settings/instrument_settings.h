#pragma once

#include <array>
#include <optional>

namespace quarnix {

// One channel's input stage as the controls select it.
struct ChannelSettings {
    int gain = 0;      // AmpGain list index 0..6; -1 (no selection) has nothing to send
    int probe = 0;     // 0 "1:1", 1 "1:10"
    int coupling = 0;  // Coupling list index: 0 DC, 1 AC
    int offset = 0;    // the Offset bar's position
    // The offset DAC word for that position in the gain and probe row of the compensation tables.
    int offsetCode = 0;

    // The same bar position in the same table row (the row's tables may have changed meanwhile).
    bool SameOffsetPlace(const ChannelSettings& other) const {
        return gain == other.gain && probe == other.probe && coupling == other.coupling && offset == other.offset;
    }
    bool operator==(const ChannelSettings&) const = default;
};

struct TriggerSettings {
    int source = 0;  // 0 Auto, 1 CH1, 2 CH2
    // The slope buttons as bits: 1 Rising, 2 Falling, 4 Both.
    int slope = 1;
    int level = 0;      // the TriggerLevel bar's position
    int levelCode = 0;  // what goes out for it: the top of the bar is the highest level
    int noiseReject = 0;
    int holdoffMicroseconds = 0;

    bool operator==(const TriggerSettings&) const = default;
};

// How a record is taken and shown; a change sends the time base again.
struct RecordMode {
    int timeBase = 0;
    bool xy = false;
    bool spectrum = false;

    bool operator==(const RecordMode&) const = default;
};

struct TimingSettings {
    RecordMode mode;
    int prescaler = 0;
    int period = 0;
    int decimation = 1;  // roll mode: sample clock ticks per streamed sample
    int delay = 0;       // the Delay bar's position
    // The delay split for the time base: coarse steps and the fine remainder.
    int coarseDelay = 0;
    int fineDelay = 0;

    bool operator==(const TimingSettings&) const = default;
};

struct PreTriggerSettings {
    bool on = false;
    // Samples after the trigger: the record length less the pre-trigger position and 3.
    int postTriggerCount = 0;

    bool operator==(const PreTriggerSettings&) const = default;
};

struct GeneratorSettings {
    int frequency = 0;
    int duty = 0;

    bool operator==(const GeneratorSettings&) const = default;
};

// Every setting the instrument receives, as the controls select it now.
struct InstrumentSettings {
    std::array<ChannelSettings, 2> channels;
    TriggerSettings trigger;
    TimingSettings timing;
    PreTriggerSettings preTrigger;
    GeneratorSettings generator;

    const ChannelSettings& channel(int ch) const { return channels[static_cast<std::size_t>(ch - 1)]; }
    ChannelSettings& channel(int ch) { return channels[static_cast<std::size_t>(ch - 1)]; }
    bool operator==(const InstrumentSettings&) const = default;
};

// What the instrument was last sent, setting by setting; empty where nothing has gone out yet in
// this run, or where a change elsewhere makes a setting due again.
struct SentSettings {
    struct Channel {
        std::optional<int> gain;
        std::optional<int> coupling;
        // The channel as it was when its offset went out: another table row needs a new DAC word.
        std::optional<ChannelSettings> offsetFor;
    };
    std::array<Channel, 2> channels;
    std::optional<bool> preTriggerOn;
    std::optional<int> postTriggerCount;
    std::optional<int> prescaler;
    std::optional<int> period;
    std::optional<int> decimation;
    std::optional<RecordMode> recordMode;
    // The slope buttons as they read when the slope went out, before its rules moved them.
    std::optional<int> slope;
    std::optional<int> source;
    std::optional<int> level;
    std::optional<int> noiseReject;
    std::optional<int> holdoffMicroseconds;
    std::optional<int> delay;
    std::optional<GeneratorSettings> generator;

    const Channel& channel(int ch) const { return channels[static_cast<std::size_t>(ch - 1)]; }
    Channel& channel(int ch) { return channels[static_cast<std::size_t>(ch - 1)]; }
};

}  // namespace quarnix
