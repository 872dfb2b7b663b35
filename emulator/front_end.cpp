/*
 * Models the path from a probe tip to a converter code. A reading starts with the attached source,
 * adds the CAL square wave if the source contains it, divides by the probe factor, and then goes
 * through the unit's DC or AC transfer. Rounding and clipping come last, after noise keyed by
 * seed, channel and time, so asking twice for the same instant under unchanged settings gives the
 * same code. Channels are numbered from 1, the arrays from 0.
 */
#include "emulator/front_end.h"

#include <algorithm>
#include <cmath>

#include "emulator/hash_noise.h"

namespace quarnix::emulator {
namespace {

// Time constant of a 1:10 probe's compensation error as seen on a square wave.
constexpr double kProbeTau = 50e-6;

}  // namespace

double Generator::periodSeconds(double clockScale) const {
    int ticks = std::max(period, 1);
    return kTickSeconds * ticks * std::ldexp(1.0, prescalerExponent) / clockScale;
}

// A period of 0 has no high part, although periodSeconds counts it as one tick to avoid a division
// by zero.
double Generator::dutyFraction() const {
    if (period <= 0) return 0.0;
    return std::clamp(static_cast<double>(duty) / period, 0.0, 1.0);
}

FrontEnd::FrontEnd(UnitProfile unit, std::uint64_t seed, double noiseCodes, double probeCompensation)
    : m_unit(unit), m_seed(seed), m_noiseCodes(noiseCodes), m_probeCompensation(probeCompensation) {}

// An open source also clears the connected flag, so the later checks need to look at that flag
// alone.
void FrontEnd::attach(int channel, ProbeInput input) {
    if (input.source.isOpen()) input.connected = false;
    m_inputs[channel - 1] = std::move(input);
}

void FrontEnd::setGainRow(int channel, int row) { m_gainRow[channel - 1] = std::clamp(row, 0, kGainRows - 1); }

void FrontEnd::writeDacWord(std::uint16_t word) { m_dacWord[(word & 0x8000) ? 1 : 0] = word; }

double FrontEnd::effectiveDac(int channel) const {
    std::uint16_t word = m_dacWord[channel - 1];
    if (!(word & 0x1000)) return 0.0;  // shut down: a code above 4095 spilled into the control bits
    double code = word & 0x0FFF;
    // With bit 13 set the DAC has half the output, so code 1650 acts like 825 on the 2x scale that
    // dcReading is given.
    return (word & 0x2000) ? code / 2.0 : code;
}

InputCase FrontEnd::inputCase(int channel) const {
    const ProbeInput& in = input(channel);
    if (!in.connected) return InputCase::Open;
    return in.probeFactor > 1.0 ? InputCase::ShortedX10 : InputCase::ShortedX1;
}

double FrontEnd::calTipVolts(int channel, double t) const {
    double period = m_generator.periodSeconds(m_clockScale);
    double duty = m_generator.dutyFraction();
    double phase = t - std::floor(t / period) * period;
    double high = duty * period;
    double volts = phase < high ? Generator::kHighVolts : 0.0;
    if (input(channel).probeFactor <= 1.0 || m_probeCompensation == 1.0 || duty <= 0.0 || duty >= 1.0) return volts;
    // A mis-compensated divider passes each edge with `factor` times its height and then settles
    // to the true level: the sum of the decaying errors of all past edges of the periodic wave.
    double cycle = 1.0 - std::exp(-period / kProbeTau);
    double sinceRise = std::exp(-phase / kProbeTau) / cycle;
    // While the wave is high, its last fall lies in the previous period. With a 500 us period,
    // high for 250 us, phase 100 us is 350 us after that fall, and phase 300 us is 50 us after the
    // latest one.
    double sinceFall = std::exp(-(phase < high ? phase - high + period : phase - high) / kProbeTau) / cycle;
    return volts + (m_probeCompensation - 1.0) * Generator::kHighVolts * (sinceRise - sinceFall);
}

double FrontEnd::tipVolts(int channel, double t) const {
    const ProbeInput& in = input(channel);
    if (!in.connected) return 0.0;
    double volts = in.source.volts(t, noiseKey(m_seed, static_cast<std::uint64_t>(channel), t));
    int cal = in.source.calTermCount();
    if (cal > 0) volts += cal * calTipVolts(channel, t);
    return volts;
}

double FrontEnd::bncVolts(int channel, double t) const { return tipVolts(channel, t) / input(channel).probeFactor; }

double FrontEnd::reading(int channel, double t) const {
    int row = gainRow(channel);
    if (!dcCoupled(channel)) {
        const ProbeInput& in = input(channel);
        // AC coupling removes the mean. One CAL term at 50 % duty averages 1 V at the tip, so the
        // wave swings 1 V either way before the probe divides it.
        double mean = in.connected ? in.source.mean() +
                                         in.source.calTermCount() * Generator::kHighVolts * m_generator.dutyFraction()
                                   : 0.0;
        return m_unit.acReading(channel, row, bncVolts(channel, t) - mean / in.probeFactor);
    }
    return m_unit.dcReading(channel, inputCase(channel), row, effectiveDac(channel), bncVolts(channel, t));
}

double FrontEnd::noisyReading(int channel, double t) const {
    double noise =
        m_noiseCodes <= 0.0
            ? 0.0
            : 4.0 * m_noiseCodes * gaussianFromKey(noiseKey(m_seed, 16 + static_cast<std::uint64_t>(channel), t));
    return reading(channel, t) + noise;
}

int FrontEnd::reading10(int channel, double t) const {
    return static_cast<int>(std::clamp(std::nearbyint(noisyReading(channel, t)), 0.0, 1023.0));
}

int FrontEnd::code8(int channel, double t) const {
    // Clipping follows rounding, because 1023 / 4 rounds to 256.
    return static_cast<int>(std::clamp(std::nearbyint(noisyReading(channel, t) / 4.0), 0.0, 255.0));
}

}  // namespace quarnix::emulator
