/*
 * Checks the conversion between numbers and their text, and rounding of halves. Formatting follows
 * the decimal separator of the process locale, while parsing takes either a comma or a point, so
 * text written under one locale can be read back.
 */
#include "util/number_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

namespace quarnix {
namespace {

TEST(FormatEng, WorkedValuesAndThresholds) {
    struct Case {
        double value;
        const char* unit;
        const char* text;
    };
    // The sign does not affect the prefix: -0.0025 V reads -2.500 mV. Zero gets neither prefix nor
    // decimals.
    const Case cases[] = {
        {1234, "Hz", "1.234 kHz"}, {0.05, "V", "50.00 mV"},     {12, "s", "12.00 s"},     {1000, "Hz", "1000.0 Hz"},
        {0, "V", "0 V"},           {-0.0025, "V", "-2.500 mV"}, {1.05, "V", "1050.0 mV"}, {2e-9, "s", "2.000 ns"},
        {2e8, "Hz", "200.0 MHz"},  {1.5e6, "Hz", "1.500 MHz"},  {2e-12, "s", "0.002 ns"}, {106, "V", "106.0 V"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatEng(c.value, c.unit), c.text) << c.value;
}

TEST(FormatEng, UsesTheLocaleDecimalSeparator) {
    const char* saved = std::setlocale(LC_NUMERIC, nullptr);
    const std::string previous = saved ? saved : "C";
    // A failed call leaves the locale as it was, so skipping here needs no restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale installed";
    EXPECT_EQ(FormatEng(1234, "Hz"), "1,234 kHz");
    EXPECT_DOUBLE_EQ(ParseNumber(FormatFixed(0.99985, 5)), 0.99985);
    // The locale belongs to the whole process; left German, it would break later tests that expect
    // a point.
    std::setlocale(LC_NUMERIC, previous.c_str());
}

TEST(ParseNumber, ReadsTheLeadingNumber) {
    struct Case {
        const char* text;
        double value;
    };
    // Leading blanks are skipped and reading stops at the first unusable character: -3.25e2x gives
    // -3.25 * 100 = -325.
    const Case cases[] = {{"1,5", 1.5}, {"1.5", 1.5},  {"12 us", 12}, {"", 0},    {"abc", 0}, {"  -3.25e2x", -325},
                          {"+7", 7},    {".5", 0.5},   {"1e", 1},     {"2e+", 2}, {"-", 0},   {"0.99985", 0.99985},
                          {"5.", 5},    {"1.2.3", 1.2}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ParseNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(ParseNumber, BeyondTheRangeOfADouble) {
    // Too large must stay too large: callers refuse it rather than take 0.
    EXPECT_EQ(ParseNumber("1e999"), HUGE_VAL);
    EXPECT_EQ(ParseNumber("-2,5e400 V"), -HUGE_VAL);
    EXPECT_EQ(ParseNumber("0.001e312"), HUGE_VAL);
    // Too small a number becomes 0, unlike one too large.
    EXPECT_EQ(ParseNumber("1e-999"), 0);
    EXPECT_EQ(ParseNumber("-123e-400"), 0);
}

TEST(RoundHalfEven, HalvesGoToEven) {
    EXPECT_EQ(RoundHalfEven(473.5), 474);
    // 472.5 lies midway between 472 and 473, and the even one wins.
    EXPECT_EQ(RoundHalfEven(472.5), 472);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
}

}  // namespace
}  // namespace quarnix
