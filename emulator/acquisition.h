#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "emulator/front_end.h"
#include "emulator/trigger.h"

namespace quarnix::emulator {

// Sampling and trigger settings as the commands left them.
struct AcquisitionSettings {
    int timeBaseIndex = 8;     // command 24
    int prescalerCode = 0;     // command 30: 50 MHz / 1, 8, 64, 256
    int period = 500;          // command 61, sample clock ticks
    int triggerSource = 0;     // command 21: 0 auto, 1 CH1, 2 CH2
    int slope = 0;             // command 22: 0 rising, 1 falling (or both)
    int edgeMode = 3;          // command 41: 5 equivalent time, 1 both edges, 3 single edge
    int level = 512;           // command 51, 10-bit
    bool noiseReject = true;   // command 25
    int coarseDelay = 0;       // command 59
    int fineDelay = 0;         // command 26
    bool preTrigger = false;   // command 29
    int postTriggerCount = 0;  // command 62
    int oscTune = 0;           // command 42, signed 6-bit
};

// What arming decided: when the trigger came and when the record is complete.
struct RecordPlan {
    bool spectrum = false;
    int spectrumChannel = 1;
    bool preTrigger = false;
    bool triggered = false;
    double armTime = 0.0;
    double triggerTime = 0.0;
    double readyTime = std::numeric_limits<double>::infinity();
    double sampleSeconds = 0.0;
    std::int64_t triggerSample = 0;  // pre-trigger mode: samples since arming
    int delaySamples = 0;
    int postTriggerCount = 0;
    int samples = 0;  // per channel (twice as many in a spectrum record)
    int lead = 0;
    bool searching = false;
    TriggerSearch search;
};

// Time bases, the sample clock, the trigger and the record memory.
class Acquisition {
public:
    Acquisition(const FrontEnd& frontEnd, int firmwareVersion, double clockError);

    AcquisitionSettings& settings() { return m_settings; }
    const AcquisitionSettings& settings() const { return m_settings; }
    int blockLength() const { return m_firmwareVersion < 107 ? 220 : 205; }
    int recordPoints() const { return 4 * blockLength(); }

    // Oscillator speed relative to nominal: the unit's error and the trim of command 42.
    double clockScale() const;
    // Seconds between record samples at the current time base.
    double sampleSeconds() const;
    // Seconds per sample-clock period (roll mode and the slow time bases).
    double sampleClockSeconds() const;
    // Samples a record carries before the trigger point; the program drops exactly these.
    int leadSamples(int channel) const;
    // Sweep delay in samples from its coarse and fine parts.
    int delaySamples() const;

    RecordPlan arm(double now, bool spectrum, int spectrumChannel) const;
    // Lets the trigger search catch up with the time; afterwards a triggered plan knows its ready time.
    void update(RecordPlan& plan, double now) const;
    // The four blocks of a finished record, back to back.
    std::vector<std::uint8_t> recordBytes(const RecordPlan& plan) const;
    std::uint16_t positionWord(const RecordPlan& plan) const;

private:
    TriggerSetup triggerSetup() const;
    void armNormal(RecordPlan& plan) const;
    void armPreTrigger(RecordPlan& plan) const;
    void complete(RecordPlan& plan, double triggerTime, std::int64_t triggerSample) const;
    bool equivalentTime() const { return m_settings.timeBaseIndex < 4; }

    const FrontEnd& m_frontEnd;
    int m_firmwareVersion;
    double m_clockError;
    AcquisitionSettings m_settings;
};

}  // namespace quarnix::emulator
