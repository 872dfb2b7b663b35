/*
 * Steps along a fixed time grid and reports the first point that completes an edge. The grid
 * position, armed flags and hit persist between calls, so repeated calls continue one search, and
 * a found hit is returned unchanged from then on.
 */
#include "emulator/trigger.h"

namespace quarnix::emulator {
namespace {

// Bounds the work of one call; a longer backlog is examined on the next calls.
constexpr std::int64_t kMaxStepsPerCall = std::int64_t{1} << 16;

}  // namespace

TriggerSearch::TriggerSearch(TriggerSetup setup, double start, double step, std::int64_t firstSample, bool analog)
    : m_setup(setup), m_start(start), m_step(step), m_next(firstSample), m_analog(analog) {}

// The level is tested before arming, so one value cannot do both. With level 128 and hysteresis 4,
// a rising edge needs a value below 124, then a later one at 128 or more.
bool TriggerSearch::feed(double v, bool& rising) {
    if (m_setup.rising) {
        if (m_armedRising && v >= m_setup.level) {
            rising = true;
            return true;
        }
        if (v < m_setup.level - m_setup.hysteresis) m_armedRising = true;
    }
    if (m_setup.falling) {
        if (m_armedFalling && v <= m_setup.level) {
            rising = false;
            return true;
        }
        if (v > m_setup.level + m_setup.hysteresis) m_armedFalling = true;
    }
    return false;
}

double TriggerSearch::value(const FrontEnd& frontEnd, double t) const {
    // Quarters the 10-bit reading to the 8-bit scale of the level: 512 becomes 128.
    if (m_analog) return frontEnd.reading(m_setup.channel, t) / 4.0;
    return frontEnd.code8(m_setup.channel, t);
}

// Needs lo before the level and hi at or past it; each halving keeps that, so hi is returned.
double TriggerSearch::bisect(const FrontEnd& frontEnd, double lo, double hi, bool rising) const {
    for (int i = 0; i < 48 && hi - lo > 1e-12; ++i) {
        double mid = 0.5 * (lo + hi);
        double v = value(frontEnd, mid);
        bool past = rising ? v >= m_setup.level : v <= m_setup.level;
        (past ? hi : lo) = mid;
    }
    return hi;
}

std::optional<TriggerHit> TriggerSearch::advance(const FrontEnd& frontEnd, double until) {
    for (std::int64_t steps = 0; !m_hit && steps < kMaxStepsPerCall; ++steps) {
        double t = m_start + static_cast<double>(m_next) * m_step;
        if (t > until) break;
        bool rising = true;
        if (feed(value(frontEnd, t), rising)) {
            // An analog hit lies between the previous grid point (before the level) and this one.
            double time = m_analog && steps + m_next > 0 ? bisect(frontEnd, t - m_step, t, rising) : t;
            m_hit = TriggerHit{m_next, time};
        }
        ++m_next;
    }
    return m_hit;
}

}  // namespace quarnix::emulator
