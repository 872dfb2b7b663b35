#pragma once

#include <cstdint>
#include <string>

namespace quarnix {

class Clock;
class EventQueue;
class Program;

// The shared numeric helpers every window uses: the locale-tolerant number reader, the
// engineering-notation formatter, the nominal scale tables, the decibel conversion, the precise
// pacing wait and the system timer resolution.

// Reads the leading decimal number of the text; a comma counts as the decimal point. No number gives 0.
double ParseNumber(const std::string& text);

// The value with an engineering prefix (" M", " k", " ", " m", " u", " n"), a fixed number of decimals
// and the unit: FormatEng(1234, "Hz") is "1.234 kHz". Uses the locale's decimal separator.
std::string FormatEng(double value, const std::string& unit);

// Formats with exactly `decimals` decimals (the patterns "0", "0.0", "0.00"...) and the locale's
// decimal separator; halves follow the binary value of the double.
std::string FormatFixed(double value, int decimals);
// The shortest decimal text that reads back as the same double ("0.99985", "1"), with the
// locale's decimal separator.
std::string FormatShortest(double value);
// The decimal separator of the user's locale, as the C library reports it.
char DecimalSeparator();

// Rounds half to even, as every conversion of a double to an integer does.
std::int64_t RoundHalfEven(double value);

// Volts per display unit for a gain-list index and probe factor; an index outside 0..6 gives 0.
double VoltsPerUnit(int ampGainListIndex, double probeFactor);

// Nominal seconds per division for a time-base list index; 0 outside the table.
double SecondsPerDiv(int timeBaseListIndex, bool rollMode);
// Nominal spectrum hertz per division for a time-base list index 0..20; 0 outside the table.
double FFTHzPerDiv(int timeBaseListIndex);

// The same read from the main panel: the channel's (1 or 2) AmpGain list index and ProbeFactor,
// the TimeBase list index and the RollMode option.
double VoltsPerUnit(const Program& prog, int channel);
double SecondsPerDiv(const Program& prog);
double FFTHzPerDiv(const Program& prog);

// 20 log10(x) above 1e-30, exactly -1 otherwise.
double ToDecibel(double x);

// Waits the given microseconds on the clock, yielding to the event queue meanwhile. It spins: it
// is meant for the 100 us pacing between commands only.
void PreciseWait(Clock& clock, EventQueue& events, double microseconds);

// System timer resolution in units of 100 ns. Start-up asks for the finest one the system
// supports. On this platform timers already run at the monotonic clock's resolution, so there is
// nothing to request and the resolution in force is the clock's.
std::int64_t GetFinestTimerResolution(Clock& clock);
void SetTimerResolution(Clock& clock, std::int64_t value100ns);
std::int64_t GetTimerResolution(Clock& clock);

}  // namespace quarnix
