#pragma once

namespace quarnix::emulator {

// The square-wave generator behind the CAL output: 0 V or 2 V, one period of
// period * 2^prescalerExponent ticks of 1.056 ns, high for the first `duty` of them.
struct Generator {
    static constexpr double kTickSeconds = 1.056e-9;
    static constexpr double kHighVolts = 2.0;

    int prescalerExponent = 3;
    int period = 59186;  // 2000 Hz, 50 %, what the unit powers up with
    int duty = 29593;

    // The generator runs from the unit's oscillator, so its timing shares the clock error.
    double periodSeconds(double clockScale) const;
    double dutyFraction() const;
    double frequency(double clockScale) const { return 1.0 / periodSeconds(clockScale); }
};

}  // namespace quarnix::emulator
