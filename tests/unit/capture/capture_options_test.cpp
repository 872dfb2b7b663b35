/*
 * These tests feed command lines to ParseCaptureOptions and look at which alternative of the
 * returned variant comes back: the filled options or a usage error. The helper words splits a line
 * into arguments as a simple shell would. A refusal carries a text that names the offending part,
 * while a request for help comes back as the same error type with an empty text. The last test
 * checks the readers of time and voltage on their own, which return an empty optional for input
 * they refuse.
 */
#include "capture/capture_options.h"

#include <gtest/gtest.h>

namespace quarnix {
namespace {

// Splits at spaces and drops empty pieces, so "a  b" gives two words. There is no quoting: an
// argument with a space in it cannot be written this way.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> result;
    std::string word;
    // The added space ends the last word; without it "--output R.CSV" would lose R.CSV, as words
    // are stored only when a space follows.
    for (char c : line + " ") {
        if (c != ' ') {
            word += c;
        } else if (!word.empty()) {
            result.push_back(word);
            word.clear();
        }
    }
    return result;
}

TEST(CaptureOptions, ReadsEveryOptionOfAFullCommand) {
    const auto parsed =
        ParseCaptureOptions(words("--device /dev/pts/9 --setup a.qrx --ch1 200mV,ac,x10 --ch2 1 --timebase 0.1ms "
                                  "--trigger ch2,falling,-0.35 --average 20 --records 10 --output R.CSV"));
    // The streamed text is evaluated only when the assertion fails, which is when the variant
    // holds the error, so std::get does not throw here.
    ASSERT_TRUE(std::holds_alternative<CaptureOptions>(parsed)) << std::get<CaptureUsageError>(parsed).text;
    const auto& o = std::get<CaptureOptions>(parsed);
    EXPECT_EQ(o.device, "/dev/pts/9");
    EXPECT_EQ(o.setupFile, "a.qrx");
    // Both optionals are checked before they are dereferenced below. The index is the channel
    // number, 1 or 2.
    ASSERT_TRUE(o.channel[1] && o.channel[2]);
    EXPECT_DOUBLE_EQ(o.channel[1]->voltsPerDiv, 0.2);
    EXPECT_EQ(o.channel[1]->ac, true);
    EXPECT_EQ(o.channel[1]->probe10, true);
    // A bare number is taken as volts, so "1" means 1 V/div, just as 200mV above becomes 0.2.
    EXPECT_DOUBLE_EQ(o.channel[2]->voltsPerDiv, 1);
    EXPECT_FALSE(o.channel[2]->ac.has_value()) << "an unnamed coupling is left as it is";
    EXPECT_DOUBLE_EQ(*o.secondsPerDiv, 1e-4);
    ASSERT_TRUE(o.trigger);
    EXPECT_EQ(o.trigger->source, CaptureOptions::TriggerSource::Ch2);
    EXPECT_EQ(o.trigger->rising, false);
    EXPECT_DOUBLE_EQ(*o.trigger->levelVolts, -0.35);
    EXPECT_EQ(o.average, 20);
    EXPECT_EQ(o.records, 10);
    // The format follows from the ending of the output name, and capitals as in R.CSV count too.
    EXPECT_EQ(o.format, CaptureOptions::Format::Csv);

    const auto roll = std::get<CaptureOptions>(
        ParseCaptureOptions(words("--demo --roll --timebase 10ms --seconds 1min --output x.sr")));
    EXPECT_TRUE(roll.roll && roll.demo);
    EXPECT_DOUBLE_EQ(roll.seconds, 60);
    EXPECT_EQ(roll.format, CaptureOptions::Format::Sigrok);
    EXPECT_TRUE(std::get<CaptureOptions>(ParseCaptureOptions(words("--records 1 --output -"))).ToStandardOutput());
}

TEST(CaptureOptions, RefusesBadValuesNamingThem) {
    struct Case {
        const char* line;
        const char* named;
    };
    // Completes each line, so that the tested value and not a lacking output or length causes the
    // refusal. After a bare "--device" the next word is "--records", which must not be taken as
    // the device's name.
    const std::string tail = " --records 1 --output r.csv";
    for (const Case& c : {
             Case{"--ch1 abc", "--ch1 abc"},
             Case{"--ch1 -1", "--ch1 -1"},
             Case{"--ch1 1,xx", "'xx'"},
             Case{"--timebase fast", "--timebase fast"},
             Case{"--timebase 1parsec", "--timebase 1parsec"},
             Case{"--trigger ch3", "--trigger ch3"},
             Case{"--trigger ch1,up", "slope"},
             Case{"--trigger ch1,rising,high", "level"},
             Case{"--average 0", "--average 0"},
             Case{"--average 2.5", "--average 2.5"},
             Case{"--bogus 1", "unknown option --bogus"},
             Case{"--device", "--device needs a value"},
             Case{"stray", "unexpected stray"},
         }) {
        SCOPED_TRACE(c.line);
        const auto parsed = ParseCaptureOptions(words(std::string(c.line) + tail));
        ASSERT_TRUE(std::holds_alternative<CaptureUsageError>(parsed));
        // Searches for the named part instead of comparing the whole text, so the wording around
        // it may change.
        EXPECT_NE(std::get<CaptureUsageError>(parsed).text.find(c.named), std::string::npos)
            << std::get<CaptureUsageError>(parsed).text;
    }
}

TEST(CaptureOptions, RefusesCombinationsThatCannotBeCaptured) {
    for (const char* line : {
             "--records 1",                                    // no output
             "--records 1 --output r.txt",                     // unknown format
             "--output r.csv",                                 // nothing to capture
             "--records 2 --roll --seconds 1 --output r.csv",  // both
             "--roll --output r.csv",                          // roll without a length
             "--records 0 --output r.csv",
             "--records 3 --seconds 2 --output r.csv",
             "--roll --seconds 2 --spectrum --output r.csv",
             "--records 3 --spectrum --output r.sr",
             "--demo --device /dev/pts/1 --records 1 --output r.csv",
         }) {
        SCOPED_TRACE(line);
        const auto parsed = ParseCaptureOptions(words(line));
        ASSERT_TRUE(std::holds_alternative<CaptureUsageError>(parsed));
        // An empty text is how help is told apart, so a real refusal must always say something.
        EXPECT_FALSE(std::get<CaptureUsageError>(parsed).text.empty());
    }
    const auto help = ParseCaptureOptions({"--help"});
    ASSERT_TRUE(std::holds_alternative<CaptureUsageError>(help));
    EXPECT_TRUE(std::get<CaptureUsageError>(help).text.empty()) << "help is no error";
}

TEST(CaptureOptions, UnitsOfTimeAndVoltage) {
    EXPECT_DOUBLE_EQ(*ParseSeconds("0.2 us"), 2e-7);
    EXPECT_DOUBLE_EQ(*ParseSeconds("5ms/div"), 5e-3);
    EXPECT_DOUBLE_EQ(*ParseSeconds("1hr"), 3600);
    // Without a unit the number is in seconds.
    EXPECT_DOUBLE_EQ(*ParseSeconds("2"), 2);
    // A unit without a number gives no value, not zero.
    EXPECT_FALSE(ParseSeconds("ms"));
    EXPECT_FALSE(ParseSeconds("1,5ms")) << "a period is the decimal separator, whatever the locale";
    EXPECT_DOUBLE_EQ(*ParseVolts("50mV"), 0.05);
    EXPECT_DOUBLE_EQ(*ParseVolts("0.5 V/div"), 0.5);
    // The standard number readers such as strtod accept "nan" and "inf", so a reader of voltages
    // has to refuse them itself.
    EXPECT_FALSE(ParseVolts("nan"));
    EXPECT_FALSE(ParseVolts("inf"));
}

}  // namespace
}  // namespace quarnix
