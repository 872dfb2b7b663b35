#include "emulator/acquisition.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "emulator/trigger.h"

namespace quarnix::emulator {
namespace {

constexpr double kClockHz = 50e6;
constexpr std::array<int, 4> kPrescale{1, 8, 64, 256};
// Record sample spacing of the internally clocked bases 0..5.
constexpr std::array<double, 6> kFixedSampleSeconds{20e-9, 40e-9, 100e-9, 200e-9, 500e-9, 1e-6};
// The equivalent-time bases interleave passes of a 2 MS/s converter.
constexpr double kEquivalentTimeBaseSeconds = 500e-9;
// Split of the sweep delay per time base: coarse units and fine multiplier.
constexpr std::array<int, 5> kCoarseUnit{25, 25, 5, 5, 1};
constexpr std::array<int, 5> kFineMultiplier{1, 2, 5, 10, 25};
// Pipeline depth of the converter: samples stored ahead of the trigger point.
constexpr std::array<int, 5> kBaseLeadOld{75, 25, 10, 5, 2};
constexpr int kBaseLeadNew = 2;
// Noise reject holds the comparator off for half a division (2.5 display units) around the level.
constexpr double kGoldenRatio = 1.6180339887;
constexpr double kNoiseRejectCodes = 2.5 * kCodesPerScreen / 100.0;
}  // namespace

Acquisition::Acquisition(const FrontEnd& frontEnd, int firmwareVersion, double clockError)
    : m_frontEnd(frontEnd), m_firmwareVersion(firmwareVersion), m_clockError(clockError) {}

double Acquisition::clockScale() const {
    // The unit's error is given at the factory trim ("-1"); each tuning step is about 0.1 %.
    return (1.0 + m_clockError) * (1.0 + 0.001 * (m_settings.oscTune + 1));
}

double Acquisition::sampleClockSeconds() const {
    int ticks = std::max(m_settings.period, 1);
    // The sampling routine cannot keep up below 100 ticks and takes one more.
    if (ticks < 100) ticks += 1;
    return ticks * kPrescale[std::clamp(m_settings.prescalerCode, 0, 3)] / kClockHz / clockScale();
}

double Acquisition::sampleSeconds() const {
    int index = m_settings.timeBaseIndex;
    if (index < 6) return kFixedSampleSeconds[index] / clockScale();
    return sampleClockSeconds();
}

int Acquisition::leadSamples(int channel) const {
    int index = m_settings.timeBaseIndex;
    bool old = m_firmwareVersion < 107;
    int base = old ? kBaseLeadOld[std::min(index, 4)] : kBaseLeadNew;
    if (channel != 1) return base;
    // CH1 is converted a little later than CH2 at the fastest bases.
    if (index == 0) return base + (old ? 3 : 2);
    if (index == 1) return base + 1;
    if (index == 2) return base + (old ? 1 : 0);
    return base;
}

int Acquisition::delaySamples() const {
    int index = std::min(m_settings.timeBaseIndex, 4);
    if (m_settings.timeBaseIndex > 4) return m_settings.coarseDelay;
    int unit = kCoarseUnit[index];
    return m_settings.coarseDelay * unit + (m_settings.fineDelay / kFineMultiplier[index]) % unit;
}

RecordPlan Acquisition::arm(double now, bool spectrum, int spectrumChannel) const {
    RecordPlan plan;
    plan.spectrum = spectrum;
    plan.spectrumChannel = spectrumChannel == 2 ? 2 : 1;
    plan.preTrigger = m_settings.preTrigger && !spectrum;
    plan.armTime = now;
    plan.sampleSeconds = sampleSeconds();
    if (plan.preTrigger)
        armPreTrigger(plan);
    else
        armNormal(plan);
    update(plan, now);
    return plan;
}

TriggerSetup Acquisition::triggerSetup() const {
    TriggerSetup setup;
    setup.channel = m_settings.triggerSource;
    setup.level = (m_settings.level & 0x3FF) / 4.0;
    setup.hysteresis = m_settings.noiseReject ? kNoiseRejectCodes : 0.0;
    bool both = m_settings.edgeMode == 1;
    setup.rising = both || m_settings.slope == 0;
    setup.falling = both || m_settings.slope != 0;
    return setup;
}

void Acquisition::armNormal(RecordPlan& plan) const {
    plan.samples = plan.spectrum ? 8 * blockLength() : recordPoints();
    plan.lead = leadSamples(1);
    plan.delaySamples = delaySamples();
    if (m_settings.triggerSource == 0) {
        complete(plan, plan.armTime, 0);  // auto: free-running
        return;
    }
    plan.searching = true;
    if (equivalentTime()) {
        // The comparator is continuous; watch it on a grid finer than the samples and not commensurate
        // with them, so that no repetitive signal can slip between the grid points.
        plan.search = TriggerSearch(triggerSetup(), plan.armTime, plan.sampleSeconds * kGoldenRatio, 0, true);
    } else {
        // The converter has already taken the lead samples when the first trigger is looked for.
        plan.search = TriggerSearch(triggerSetup(), plan.armTime, plan.sampleSeconds, plan.lead, false);
    }
}

void Acquisition::armPreTrigger(RecordPlan& plan) const {
    int points = recordPoints();
    plan.samples = points;
    plan.postTriggerCount = std::clamp(m_settings.postTriggerCount, 0, points - 1);
    // The circular buffer must hold a full record of this arming before a trigger is accepted.
    std::int64_t prefill = points - 1 - plan.postTriggerCount;
    if (m_settings.triggerSource == 0) {
        complete(plan, plan.armTime + static_cast<double>(prefill) * plan.sampleSeconds, prefill);
        return;
    }
    plan.searching = true;
    plan.search = TriggerSearch(triggerSetup(), plan.armTime, plan.sampleSeconds, prefill, false);
}

void Acquisition::update(RecordPlan& plan, double now) const {
    if (!plan.searching) return;
    if (auto hit = plan.search.advance(m_frontEnd, now)) {
        plan.searching = false;
        complete(plan, hit->time, hit->sample);
    }
}

void Acquisition::complete(RecordPlan& plan, double triggerTime, std::int64_t triggerSample) const {
    plan.triggered = true;
    plan.triggerTime = triggerTime;
    plan.triggerSample = triggerSample;
    double step = plan.sampleSeconds;
    if (plan.preTrigger) {
        plan.readyTime = triggerTime + (plan.postTriggerCount + 1) * step;
        return;
    }
    double lastSample = triggerTime + (plan.samples - plan.lead + plan.delaySamples) * step;
    plan.readyTime = lastSample;
    if (equivalentTime()) {
        // Every equivalent-time sample needs its own pass of the repetitive signal at 2 MS/s.
        double passes = kEquivalentTimeBaseSeconds / kFixedSampleSeconds[m_settings.timeBaseIndex];
        double rebuild = (plan.samples + plan.delaySamples) * kEquivalentTimeBaseSeconds * passes / clockScale();
        plan.readyTime = std::max(lastSample, triggerTime + rebuild);
    }
}

std::vector<std::uint8_t> Acquisition::recordBytes(const RecordPlan& plan) const {
    int points = recordPoints();
    std::vector<std::uint8_t> bytes;
    bytes.reserve(2 * static_cast<std::size_t>(points));
    double step = plan.sampleSeconds;
    if (plan.spectrum) {
        // One channel, 8 * BlockLength consecutive samples, all aligned by the CH1 lead.
        int lead = leadSamples(1);
        for (int j = 0; j < 2 * points; ++j) {
            double t = plan.triggerTime + (j - lead + plan.delaySamples) * step;
            bytes.push_back(static_cast<std::uint8_t>(m_frontEnd.code8(plan.spectrumChannel, t)));
        }
        return bytes;
    }
    std::int64_t lastSample = plan.triggerSample + plan.postTriggerCount;
    std::array<int, 2> lead{leadSamples(1), leadSamples(2)};
    for (int j = 0; j < points; ++j) {
        for (int ch = 1; ch <= 2; ++ch) {
            double t;
            if (plan.preTrigger) {
                // Buffer slot j holds the newest sample n with n = j modulo the record length.
                std::int64_t n = lastSample - ((lastSample - j) % points + points) % points;
                t = plan.armTime + static_cast<double>(n) * step;
            } else {
                t = plan.triggerTime + (j - lead[ch - 1] + plan.delaySamples) * step;
            }
            bytes.push_back(static_cast<std::uint8_t>(m_frontEnd.code8(ch, t)));
        }
    }
    return bytes;
}

std::uint16_t Acquisition::positionWord(const RecordPlan& plan) const {
    if (!plan.preTrigger) return 0;
    // The word counts bytes of the interleaved two-channel buffer: twice the sample slot.
    return static_cast<std::uint16_t>(2 * (plan.triggerSample % recordPoints()));
}

}  // namespace quarnix::emulator
