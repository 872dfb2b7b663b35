#pragma once

#include <cstdint>
#include <optional>

#include "emulator/front_end.h"

namespace quarnix::emulator {

// The trigger comparator: compares the trigger channel on the 8-bit record scale with the level,
// with an optional hysteresis (noise reject) that the signal must leave before the next edge counts.
struct TriggerSetup {
    int channel = 1;
    bool rising = true;
    bool falling = false;
    double level = 128.0;     // 8-bit codes
    double hysteresis = 0.0;  // 8-bit codes
};

struct SampledTrigger {
    std::int64_t sample = 0;  // index of the first sample at or past the level
    double time = 0.0;
};

// Real-time sampling: the trigger fires on the first record sample (noise included) that completes
// an edge. Samples are at start + n * step for n = firstSample .. firstSample + maxSamples - 1.
std::optional<SampledTrigger> findSampledTrigger(const FrontEnd& frontEnd, const TriggerSetup& setup, double start,
                                                 double step, std::int64_t firstSample, std::int64_t maxSamples);

// Equivalent-time sampling rebuilds the waveform around the analog crossing, so the trigger time is the
// exact instant the noiseless signal crosses the level (searched on a grid, then bisected).
std::optional<double> findAnalogTrigger(const FrontEnd& frontEnd, const TriggerSetup& setup, double start,
                                        double gridStep, std::int64_t maxSteps);

}  // namespace quarnix::emulator
