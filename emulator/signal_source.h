#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quarnix::emulator {

// One component of the voltage a simulated user applies to a probe tip.
struct SignalTerm {
    enum class Kind { Sine, Square, Triangle, Dc, Noise, Cal, Open };
    Kind kind = Kind::Dc;
    double frequency = 0.0;  // hertz
    double amplitude = 0.0;  // peak-to-peak volts; the level for Dc, the rms value for Noise
    double offset = 0.0;     // volts
    double duty = 0.5;       // fraction of the period a square wave spends high
};

// The signal at a probe tip: a sum of terms. CAL terms stand for the instrument's own generator
// output; their voltage depends on the generator and the probe, so the front end evaluates them.
// The source "open" is no signal at all: nothing is attached and the input floats (the front end
// reads it as an open input), so a command line or a bench script can pull the probe off.
class SignalSource {
public:
    SignalSource() = default;
    explicit SignalSource(std::vector<SignalTerm> terms) : m_terms(std::move(terms)) {}

    // SOURCE := sine:FREQ:VPP[:OFFSET] | square:FREQ:VPP[:OFFSET[:DUTY]] | triangle:FREQ:VPP[:OFFSET]
    //         | dc:VOLTS | noise:VRMS | cal | SOURCE+SOURCE   (FREQ takes k and M suffixes, DUTY in %)
    //         | open                                          (alone: nothing attached)
    static std::optional<SignalSource> parse(std::string_view text);

    static SignalSource sine(double frequency, double vpp, double offset = 0.0);
    static SignalSource square(double frequency, double vpp, double offset = 0.0, double duty = 0.5);
    static SignalSource dc(double volts);
    static SignalSource cal();
    static SignalSource open();

    SignalSource operator+(const SignalSource& other) const;

    // Volts of all terms except CAL at time t (seconds). The noise key makes noise a pure function
    // of time and channel, so the same instant always reads the same.
    double volts(double t, std::uint64_t noiseKey) const;
    // Mean of all terms except CAL.
    double mean() const;
    int calTermCount() const;
    bool isOpen() const { return m_terms.size() == 1 && m_terms[0].kind == SignalTerm::Kind::Open; }
    const std::vector<SignalTerm>& terms() const { return m_terms; }

private:
    std::vector<SignalTerm> m_terms;
};

}  // namespace quarnix::emulator
