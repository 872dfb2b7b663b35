#include "emulator/trigger.h"

namespace quarnix::emulator {
namespace {

// Edge detector state machine shared by both searches.
class EdgeDetector {
public:
    explicit EdgeDetector(const TriggerSetup& setup) : m_setup(setup) {}

    // Feeds one value; true when it completes an edge. `risingEdge` tells which one.
    bool feed(double value, bool& risingEdge) {
        if (m_setup.rising) {
            if (m_armedRising && value >= m_setup.level) {
                risingEdge = true;
                return true;
            }
            if (value < m_setup.level - m_setup.hysteresis) m_armedRising = true;
        }
        if (m_setup.falling) {
            if (m_armedFalling && value <= m_setup.level) {
                risingEdge = false;
                return true;
            }
            if (value > m_setup.level + m_setup.hysteresis) m_armedFalling = true;
        }
        return false;
    }

private:
    const TriggerSetup& m_setup;
    bool m_armedRising = false;
    bool m_armedFalling = false;
};

}  // namespace

std::optional<SampledTrigger> findSampledTrigger(const FrontEnd& frontEnd, const TriggerSetup& setup, double start,
                                                 double step, std::int64_t firstSample, std::int64_t maxSamples) {
    EdgeDetector detector(setup);
    bool rising = true;
    for (std::int64_t n = firstSample; n < firstSample + maxSamples; ++n) {
        double t = start + static_cast<double>(n) * step;
        if (detector.feed(frontEnd.code8(setup.channel, t), rising)) return SampledTrigger{n, t};
    }
    return std::nullopt;
}

std::optional<double> findAnalogTrigger(const FrontEnd& frontEnd, const TriggerSetup& setup, double start,
                                        double gridStep, std::int64_t maxSteps) {
    EdgeDetector detector(setup);
    auto value = [&](double t) { return frontEnd.reading(setup.channel, t) / 4.0 - setup.level; };
    bool rising = true;
    for (std::int64_t n = 0; n < maxSteps; ++n) {
        double t = start + static_cast<double>(n) * gridStep;
        if (!detector.feed(value(t) + setup.level, rising)) continue;
        if (n == 0) return t;
        // The previous grid point lies on the other side of the level: bisect the crossing.
        double lo = t - gridStep;
        double hi = t;
        for (int i = 0; i < 48 && hi - lo > 1e-12; ++i) {
            double mid = 0.5 * (lo + hi);
            bool past = rising ? value(mid) >= 0.0 : value(mid) <= 0.0;
            (past ? hi : lo) = mid;
        }
        return hi;
    }
    return std::nullopt;
}

}  // namespace quarnix::emulator
