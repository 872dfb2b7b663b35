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

struct TriggerHit {
    std::int64_t sample = 0;  // grid index of the first point at or past the level
    double time = 0.0;        // its time; the exact crossing for an analog search
};

// Looks for the trigger as time goes by: like the instrument, it waits for as long as it takes,
// and only ever looks at instants that have already happened.
//
// Sampled (real-time bases): the trigger fires on the first record sample, noise included, that
// completes an edge. Analog (equivalent-time bases, which rebuild the waveform around the crossing):
// the noiseless signal is watched on a grid and the crossing is then bisected to the instant.
class TriggerSearch {
public:
    TriggerSearch() = default;
    TriggerSearch(TriggerSetup setup, double start, double step, std::int64_t firstSample, bool analog);

    // Examines the grid points up to `until`; the hit once there is one.
    std::optional<TriggerHit> advance(const FrontEnd& frontEnd, double until);

private:
    bool feed(double value, bool& rising);
    double value(const FrontEnd& frontEnd, double t) const;
    double bisect(const FrontEnd& frontEnd, double lo, double hi, bool rising) const;

    TriggerSetup m_setup;
    double m_start = 0.0;
    double m_step = 1.0;
    std::int64_t m_next = 0;
    bool m_analog = false;
    bool m_armedRising = false;
    bool m_armedFalling = false;
    std::optional<TriggerHit> m_hit;
};

}  // namespace quarnix::emulator
