/*
 * Checks number text, scale tables, decibels, rounding and waiting against inputs with known
 * results. Most tests call free functions with plain values; the panel test starts a whole Program
 * on a fake instrument, because those overloads read their list indexes from its controls. The
 * locale test changes state of the whole process and has to put it back.
 */
#include "link/global_functions.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "program.h"
#include "support/fake_instrument.h"
#include "support/program_rig.h"
#include "support/scripted_event_queue.h"
#include "support/virtual_clock.h"

namespace quarnix {
namespace {

TEST(FormatEng, WorkedValuesAndThresholds) {
    struct Case {
        double value;
        const char* unit;
        const char* text;
    };
    // A value moves up a prefix only some way past the round number: 1000 Hz stays 1000.0 Hz and
    // 1.05 V reads 1050.0 mV. Decimals shrink as the figure grows, as in 1.234, 12.00 and 106.0.
    const Case cases[] = {
        {1234, "Hz", "1.234 kHz"}, {0.05, "V", "50.00 mV"},     {12, "s", "12.00 s"},     {1000, "Hz", "1000.0 Hz"},
        {0, "V", "0 V"},           {-0.0025, "V", "-2.500 mV"}, {1.05, "V", "1050.0 mV"}, {2e-9, "s", "2.000 ns"},
        {2e8, "Hz", "200.0 MHz"},  {1.5e6, "Hz", "1.500 MHz"},  {2e-12, "s", "0.002 ns"}, {106, "V", "106.0 V"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatEng(c.value, c.unit), c.text) << c.value;
}

TEST(FormatEng, UsesTheLocaleDecimalSeparator) {
    const char* saved = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because the next setlocale call may overwrite the string returned here.
    const std::string previous = saved ? saved : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale installed";
    EXPECT_EQ(FormatEng(1234, "Hz"), "1,234 kHz");
    EXPECT_DOUBLE_EQ(ParseNumber(FormatFixed(0.99985, 5)), 0.99985);
    std::setlocale(LC_NUMERIC, previous.c_str());
}

TEST(ParseNumber, ReadsTheLeadingNumber) {
    struct Case {
        const char* text;
        double value;
    };
    // An exponent without digits is dropped, so 2e+ reads as 2, and a second separator ends the
    // number.
    const Case cases[] = {{"1,5", 1.5}, {"1.5", 1.5},  {"12 us", 12}, {"", 0},    {"abc", 0}, {"  -3.25e2x", -325},
                          {"+7", 7},    {".5", 0.5},   {"1e", 1},     {"2e+", 2}, {"-", 0},   {"0.99985", 0.99985},
                          {"5.", 5},    {"1.2.3", 1.2}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ParseNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(ParseNumber, BeyondTheRangeOfADouble) {
    // Too large must stay too large: callers refuse it rather than take 0.
    EXPECT_EQ(ParseNumber("1e999"), HUGE_VAL);
    EXPECT_EQ(ParseNumber("-2,5e400 V"), -HUGE_VAL);
    // This is 1e309, past the largest double of about 1.8e308, though the mantissa alone is small.
    EXPECT_EQ(ParseNumber("0.001e312"), HUGE_VAL);
    EXPECT_EQ(ParseNumber("1e-999"), 0);
    EXPECT_EQ(ParseNumber("-123e-400"), 0);
}

TEST(ScaleTables, VoltsSecondsAndHertz) {
    EXPECT_DOUBLE_EQ(VoltsPerUnit(0, 1), 0.2);
    // Entry 6 is 0.002, multiplied here by the factor 10; an index outside the table gives 0.
    EXPECT_DOUBLE_EQ(VoltsPerUnit(6, 10), 0.02);
    EXPECT_DOUBLE_EQ(VoltsPerUnit(-1, 1), 0);
    EXPECT_DOUBLE_EQ(VoltsPerUnit(7, 1), 0);
    EXPECT_DOUBLE_EQ(SecondsPerDiv(0, false), 0.2e-6);
    EXPECT_DOUBLE_EQ(SecondsPerDiv(20, false), 1);
    EXPECT_DOUBLE_EQ(SecondsPerDiv(16, true), 3600);
    EXPECT_DOUBLE_EQ(SecondsPerDiv(17, true), 0);
    EXPECT_DOUBLE_EQ(SecondsPerDiv(-1, false), 0);
    EXPECT_DOUBLE_EQ(FFTHzPerDiv(8), 2e3);
    EXPECT_DOUBLE_EQ(FFTHzPerDiv(21), 0);
}

TEST(ScaleTables, ReadTheMainPanel) {
    test::ProgramRig rig;
    test::FakeInstrument unit;
    unit.attach(*rig.scriptedPort());
    rig.devices.AddDevice({"/dev/pts/3", 100, false}, std::nullopt);
    Program& prog = rig.startUp();
    prog.MainPanel.AmpGain[1].setListIndex(4);
    prog.MainPanel.AmpGain[2].setListIndex(-1);
    EXPECT_DOUBLE_EQ(VoltsPerUnit(prog, 1), 0.01 * prog.ProbeFactor[1]);
    EXPECT_DOUBLE_EQ(VoltsPerUnit(prog, 2), 0);
    prog.MainPanel.TimeBase.setListIndex(8);
    EXPECT_DOUBLE_EQ(SecondsPerDiv(prog), 0.1e-3);
    EXPECT_DOUBLE_EQ(FFTHzPerDiv(prog), 2e3);
    prog.MainPanel.RollMode.setValue(true);
    // The same index 8 meant 0.1 ms before; with roll mode on it reads as 5 s.
    prog.MainPanel.TimeBase.setListIndex(8);
    EXPECT_DOUBLE_EQ(SecondsPerDiv(prog), 5);
}

TEST(ToDecibel, FloorsAtMinusOne) {
    EXPECT_DOUBLE_EQ(ToDecibel(1), 0);
    EXPECT_DOUBLE_EQ(ToDecibel(10), 20);
    EXPECT_DOUBLE_EQ(ToDecibel(0), -1);
    // The logarithm would give -620 here, but such tiny inputs share the -1 result of zero and
    // negatives.
    EXPECT_DOUBLE_EQ(ToDecibel(1e-31), -1);
    EXPECT_DOUBLE_EQ(ToDecibel(-5), -1);
}

TEST(RoundHalfEven, HalvesGoToEven) {
    EXPECT_EQ(RoundHalfEven(473.5), 474);
    EXPECT_EQ(RoundHalfEven(472.5), 472);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
}

TEST(PreciseWait, WaitsAtLeastTheTimeOnAVirtualClock) {
    test::VirtualClock clock;
    test::ScriptedEventQueue events(clock);
    const auto start = clock.NowNanoseconds();
    PreciseWait(clock, events, 100);
    // The 100 is in microseconds, hence 100,000 ns; a longer wait also passes.
    EXPECT_GE(clock.NowNanoseconds() - start, 100'000);
    EXPECT_GE(events.Yields(), 1);
}

}  // namespace
}  // namespace quarnix
