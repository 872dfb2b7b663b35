/*
 * Converts numbers to text and back. ParseNumber takes a comma or a point whatever the locale,
 * lets numberEnd find how far the number reaches and passes that stretch to from_chars. The
 * formatters use to_chars, which writes a point in any locale, and then swap in the locale's
 * separator. FormatEng picks scale, decimals and prefix from a table and leaves the digits to
 * FormatFixed.
 */
#include "util/number_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>

namespace quarnix {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t skipDigits(const std::string& s, std::size_t i) {
    while (i < s.size() && isDigit(s[i])) ++i;
    return i;
}

// The longest prefix of s (from i) that forms a decimal number; returns its end or i when none.
std::size_t numberEnd(const std::string& s, std::size_t i) {
    std::size_t p = i;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
    const std::size_t intStart = p;
    p = skipDigits(s, p);
    bool digits = p > intStart;
    if (p < s.size() && s[p] == '.') {
        const std::size_t fracEnd = skipDigits(s, p + 1);
        digits = digits || fracEnd > p + 1;
        p = fracEnd;
    }
    // A lone sign or point is no number, so "-." returns i.
    if (!digits) return i;
    if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
        std::size_t e = p + 1;
        if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
        const std::size_t expEnd = skipDigits(s, e);
        // An exponent mark without digits stays outside the number, so "5em" ends after the 5.
        if (expEnd > e) p = expEnd;
    }
    return p;
}

// The power of ten of a number's leading significant digit ("123.4" gives 2, "0.05e3" gives 1);
// for a number the double cannot hold, it tells overflow from underflow.
long decimalExponent(const std::string& number) {
    const std::size_t mark = number.find_first_of("eE");
    const std::string mantissa = number.substr(0, mark);
    // Without a point, find returns npos and min turns that into the mantissa's length, as if the
    // point stood at its end.
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t firstSignificant = mantissa.find_first_of("123456789");
    if (firstSignificant == std::string::npos) return 0;
    // In "0.05e3" the point is at 1 and the 5 at 3, giving -2; the exponent then brings it to 1.
    long exponent = firstSignificant < point ? static_cast<long>(point - firstSignificant) - 1
                                             : -static_cast<long>(firstSignificant - point);
    if (mark != std::string::npos) exponent += std::strtol(number.c_str() + mark + 1, nullptr, 10);
    return exponent;
}

struct EngRow {
    double above;
    double scale;
    int decimals;
    const char* prefix;
};

// Ordered from the largest threshold down, because FormatEng takes the first row exceeded. The
// limits lie 5% above a power of ten, so 1000 prints as "1000.0 " and 1200 as "1.200 k", each
// followed by the unit.
constexpr std::array<EngRow, 17> kEngRows{{
    {1.05e8, 1e-6, 1, " M"},
    {1.05e7, 1e-6, 2, " M"},
    {1.05e6, 1e-6, 3, " M"},
    {105000, 1e-3, 1, " k"},
    {10500, 1e-3, 2, " k"},
    {1050, 1e-3, 3, " k"},
    {105, 1, 1, " "},
    {10.5, 1, 2, " "},
    {1.05, 1, 3, " "},
    {0.105, 1e3, 1, " m"},
    {0.0105, 1e3, 2, " m"},
    {0.00105, 1e3, 3, " m"},
    {0.000105, 1e6, 1, " u"},
    {1.05e-5, 1e6, 2, " u"},
    {1.05e-6, 1e6, 3, " u"},
    {1.05e-7, 1e9, 1, " n"},
    {1.05e-8, 1e9, 2, " n"},
}};

}  // namespace

double ParseNumber(const std::string& text) {
    std::string s = text;
    for (char& c : s)
        if (c == ',') c = '.';
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    const std::size_t end = numberEnd(s, i);
    // Text without a leading number reads as 0, just like a real zero.
    if (end == i) return 0;
    // from_chars takes no leading plus sign.
    if (s[i] == '+') ++i;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(s.data() + i, s.data() + end, value);
    if (ec == std::errc::result_out_of_range) {
        // Too large stays too large, so that callers refuse it ("1e999" fits no record word); too
        // small is 0.
        if (decimalExponent(s.substr(i, static_cast<std::size_t>(ptr - (s.data() + i)))) < 0) return 0;
        // from_chars leaves value untouched on a range error, so the sign comes from the text.
        return s[i] == '-' ? -HUGE_VAL : HUGE_VAL;
    }
    return value;
}

char DecimalSeparator() {
    const std::lconv* conv = std::localeconv();
    if (conv && conv->decimal_point && conv->decimal_point[0]) return conv->decimal_point[0];
    return '.';
}

std::string FormatFixed(double value, int decimals) {
    std::array<char, 64> buffer{};
    auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    std::string text(buffer.data(), result.ptr);
    const char separator = DecimalSeparator();
    for (char& c : text)
        if (c == '.') c = separator;
    return text;
}

// Without a precision, to_chars writes the fewest digits that read back as the same double.
std::string FormatShortest(double value) {
    std::array<char, 64> buffer{};
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    std::string text(buffer.data(), result.ptr);
    const char separator = DecimalSeparator();
    for (char& c : text)
        if (c == '.') c = separator;
    return text;
}

std::string FormatEng(double value, const std::string& unit) {
    // Zero exceeds no threshold and would otherwise come out as "0.000 n".
    if (value == 0) return "0 " + unit;
    // Rows are chosen by magnitude while the signed value is printed: -0.02 gives "-20.00 m".
    const double a = std::fabs(value);
    for (const EngRow& row : kEngRows)
        if (a > row.above) return FormatFixed(value * row.scale, row.decimals) + row.prefix + unit;
    return FormatFixed(value * 1e9, 3) + " n" + unit;
}

// nearbyint follows the current rounding mode; in the default one, 2.5 gives 2 and 3.5 gives 4.
std::int64_t RoundHalfEven(double value) { return static_cast<std::int64_t>(std::nearbyint(value)); }

}  // namespace quarnix
