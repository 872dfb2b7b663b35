#pragma once

#include <array>
#include <cstdint>

#include "emulator/generator.h"
#include "emulator/signal_source.h"
#include "emulator/unit_profile.h"

namespace quarnix::emulator {

// What the simulated user has plugged into one input.
struct ProbeInput {
    SignalSource source = SignalSource::dc(0.0);
    double probeFactor = 1.0;  // 1 or 10
    bool connected = true;     // false: nothing attached (open input); an "open" source says the same
};

// The analog input stage of both channels: gain rows, coupling, offset DACs and what is attached,
// turned into converter readings at any instant.
class FrontEnd {
public:
    FrontEnd(UnitProfile unit, std::uint64_t seed, double noiseCodes, double probeCompensation);

    void attach(int channel, ProbeInput input);
    // The user switches the probe between 1:1 and 1:10 and leaves its tip where it is.
    void setProbeFactor(int channel, double factor) { m_inputs[channel - 1].probeFactor = factor; }
    const ProbeInput& input(int channel) const { return m_inputs[channel - 1]; }
    void setGainRow(int channel, int row);
    int gainRow(int channel) const { return m_gainRow[channel - 1]; }
    void setDcCoupling(int channel, bool dc) { m_dc[channel - 1] = dc; }
    bool dcCoupled(int channel) const { return m_dc[channel - 1]; }
    // The 16-bit word of command 54: bit 15 selects channel 2, bit 13 the DAC's 1x gain, bit 12 turns it on.
    void writeDacWord(std::uint16_t word);
    int dacCode(int channel) const { return m_dacWord[channel - 1] & 0x0FFF; }
    void setGenerator(const Generator& generator) { m_generator = generator; }
    const Generator& generator() const { return m_generator; }
    void setClockScale(double scale) { m_clockScale = scale; }
    const UnitProfile& unit() const { return m_unit; }

    InputCase inputCase(int channel) const;
    double tipVolts(int channel, double t) const;
    double bncVolts(int channel, double t) const;
    // Noiseless 10-bit reading (continuous, unclipped).
    double reading(int channel, double t) const;
    double noisyReading(int channel, double t) const;
    // A single 10-bit conversion, 0..1023.
    int reading10(int channel, double t) const;
    // A record sample, 0..255.
    int code8(int channel, double t) const;

private:
    double calTipVolts(int channel, double t) const;
    double effectiveDac(int channel) const;

    UnitProfile m_unit;
    std::uint64_t m_seed;
    double m_noiseCodes;
    double m_probeCompensation;
    std::array<ProbeInput, 2> m_inputs{};
    std::array<int, 2> m_gainRow{0, 0};
    std::array<bool, 2> m_dc{true, true};
    std::array<std::uint16_t, 2> m_dacWord{0x1000 + 1650, 0x1000 + 1650};
    Generator m_generator;
    double m_clockScale = 1.0;
};

}  // namespace quarnix::emulator
