#pragma once

#include <cstdint>
#include <string>

namespace quarnix {

// Reading and writing numbers as the windows show them: the locale-tolerant number reader, the
// engineering-notation formatter and the fixed and shortest decimal texts.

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

}  // namespace quarnix
