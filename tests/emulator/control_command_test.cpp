/*
 * Checks how one text line of the control channel becomes a command, and how single options are
 * applied to the emulator's settings. The first test runs a table of lines through
 * parseControlLine and compares kind, option and value. The second calls applyOption directly with
 * names such as --ch1, the same form a set line is parsed into.
 */
#include "emulator/control_command.h"

#include <gtest/gtest.h>

#include "emulator/options.h"

namespace quarnix::emulator {
namespace {

using Kind = ControlCommand::Kind;

TEST(ControlCommand, LinesOfTheControlChannel) {
    struct Case {
        const char* line;
        Kind kind;
        const char* option;
        const char* value;
    };
    const Case cases[] = {
        {"unplug", Kind::Unplug, "", ""},
        {"  replug  ", Kind::Replug, "", ""},
        {"", Kind::Empty, "", ""},
        {"set ch1 square:2k:1", Kind::Set, "--ch1", "square:2k:1"},
        {"set ch2 sine:1k:2+noise:0.1", Kind::Set, "--ch2", "sine:1k:2+noise:0.1"},
        {"set probe2 10", Kind::Set, "--probe2", "10"},
        {"unplug now", Kind::Invalid, "", ""},
        {"set ch3 dc:1", Kind::Invalid, "", ""},
        {"set ch1", Kind::Invalid, "", ""},
        {"set ch1 dc:1 dc:2", Kind::Invalid, "", ""},
        {"pull", Kind::Invalid, "", ""},
        {"line 1 1", Kind::Line, "", ""},
        {"line 1", Kind::Invalid, "", ""},
        {"line 1 1001", Kind::Invalid, "", ""},
        {"line -1 0", Kind::Invalid, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const ControlCommand command = parseControlLine(c.line);
        EXPECT_EQ(command.kind, c.kind);
        EXPECT_EQ(command.option, c.option);
        EXPECT_EQ(command.value, c.value);
        // Error text goes with Invalid alone: a blank line is Empty and carries none.
        EXPECT_EQ(command.error.empty(), c.kind != Kind::Invalid);
    }
    // Garbage comes first and drop second; unequal numbers would expose a swap.
    const ControlCommand noisy = parseControlLine("line 3 2");
    EXPECT_EQ(noisy.garbagePerMille, 3);
    EXPECT_EQ(noisy.dropPerMille, 2);
}

TEST(ControlCommand, SetTakesTheCommandLineGrammar) {
    EmulatorOptions options;
    // An empty string means success, anything else is the error text. Channel 1 is inputs[0].
    EXPECT_EQ(applyOption("--ch1", "dc:1.5", options), "");
    ASSERT_EQ(options.instrument.inputs[0].source.terms().size(), 1u);
    EXPECT_DOUBLE_EQ(options.instrument.inputs[0].source.mean(), 1.5);
    EXPECT_EQ(applyOption("--probe2", "10", options), "");
    EXPECT_DOUBLE_EQ(options.instrument.inputs[1].probeFactor, 10.0);
    EXPECT_NE(applyOption("--ch2", "sawtooth:1k", options), "");
    EXPECT_NE(applyOption("--probe1", "5", options), "");
}

}  // namespace
}  // namespace quarnix::emulator
