/*
 * Checks how the generator window turns a frequency and a duty cycle into counter values, and what
 * it sends over the link. The fixture opens a scripted port that answers each frame with the
 * frame's own first byte, then loads the window, which already sends its starting values. After
 * that, tests press presets and spinners and read the result from FreqVal and DutyVal, the digit
 * texts and the recorded frames. An update is three frames long: the prescaler, the period and the
 * on-time.
 */
#include "generator/signal_gen.h"

#include <gtest/gtest.h>

#include "support/program_rig.h"

namespace quarnix {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SignalGenCounts, WorkedValues) {
    struct Case {
        int freq, duty, k, period, onTime;
    };
    // The prescaler halves the count rate at each step, and the smallest one that keeps the period
    // within 16 bits is expected. At 15 kHz the period is 63131 and fits; at 14 kHz it would be
    // about 67640, above 65535, so prescaler 1 halves it to 33820. On-times are rounded: half of
    // 947 is 473.5 and gives 474, and 1 % of 473 gives 5.
    const Case cases[] = {
        {2000, 50, 3, 59186, 29593},   {250, 50, 6, 59186, 29593}, {100'000, 50, 0, 9470, 4735},
        {1'000'000, 50, 0, 947, 474},  {2'000'000, 1, 0, 473, 5},  {14'000, 50, 1, 33820, 16910},
        {15'000, 50, 0, 63131, 31566},
    };
    for (const Case& c : cases) {
        const SignalGen::Counts counts = SignalGen::ComputeCounts(c.freq, c.duty);
        EXPECT_EQ(counts.prescaler, c.k) << c.freq;
        EXPECT_EQ(counts.period, c.period) << c.freq;
        EXPECT_EQ(counts.duty, c.onTime) << c.freq;
    }
}

class SignalGenTest : public ::testing::Test {
protected:
    SignalGenTest() {
        port.Open("/dev/ttyUSB0");
        port.SetResponder([](const Bytes& f) { return Bytes{f[0]}; });
        gen.Load();
    }
    Bytes lastThreeFramesFlat() const {
        Bytes out;
        const auto& frames = port.Frames();
        // Needs at least three recorded frames, as the unsigned subtraction would wrap below that.
        for (std::size_t i = frames.size() - 3; i < frames.size(); ++i)
            out.insert(out.end(), frames[i].bytes.begin(), frames[i].bytes.end());
        return out;
    }
    std::string digits() const {
        std::string s;
        // Index 6 is the millions digit, so counting down gives the usual reading order.
        for (int i = 6; i >= 0; --i) s += gen.Digit[i].Text();
        return s;
    }
    // The members below refer to this one and to each other, so their order matters.
    test::ProgramRig rig;
    test::ScriptedPort& port = *rig.scriptedPort();
    Program& prog = rig.prog();
    SignalGen& gen = prog.SignalGen;
};

TEST_F(SignalGenTest, LoadSends2000HzAnd50Percent) {
    // Words go high byte first: 231 * 256 + 50 is the period 59186, and 115 * 256 + 153 is the
    // on-time 29593.
    EXPECT_EQ(lastThreeFramesFlat(), (Bytes{38, 3, 64, 231, 50, 65, 115, 153}));
    EXPECT_EQ(digits(), "0002000");
    EXPECT_EQ(gen.Duty[1].Text() + gen.Duty[0].Text(), "50");
}

TEST_F(SignalGenTest, SpinnersAndPresets) {
    struct Step {
        const char* what;
        std::function<void(SignalGen&)> act;
        int freq;
        int duty;
    };
    auto up = [](int i) { return [i](SignalGen& g) { g.DigitUp[i].Up(); }; };
    auto down = [](int i) { return [i](SignalGen& g) { g.DigitDown[i].Down(); }; };
    // The steps build on each other, so each expected pair assumes all steps before it. A step
    // that would leave 250 Hz to 2 MHz or 1 to 99 % changes nothing. From 2950 Hz one hundreds
    // step has to carry into the thousands, giving 3050.
    const Step steps[] = {
        {"2 MHz preset", [](SignalGen& g) { g.MHz_x1[2].Press(); }, 2'000'000, 50},
        {"units up at 2 MHz refused", up(0), 2'000'000, 50},
        {"millions up at 2 MHz refused", up(6), 2'000'000, 50},
        {"900 kHz preset", [](SignalGen& g) { g.kHz_x100[9].Press(); }, 900'000, 50},
        {"millions up", up(6), 1'900'000, 50},
        // Both spinners of a digit show two arrows; each arrow goes its own way.
        {"lowering arrow of the up spinner", [](SignalGen& g) { g.DigitUp[5].Down(); }, 1'800'000, 50},
        {"raising arrow of the down spinner", [](SignalGen& g) { g.DigitDown[5].Up(); }, 1'900'000, 50},
        {"300 Hz preset", [](SignalGen& g) { g.Hz_x100[3].Press(); }, 300, 50},
        {"tens down", down(1), 290, 50},
        {"tens down", down(1), 280, 50},
        {"tens down three times ends at 250",
         [&](SignalGen& g) {
             for (int i = 0; i < 3; ++i) g.DigitDown[1].Down();
         },
         250, 50},
        {"units down at 250 refused", down(0), 250, 50},
        {"2950 Hz plus one hundreds step",
         [&](SignalGen& g) {
             g.FreqVal = 2950;
             g.UpdateFrequencyAndDuty(false);
             g.DigitUp[2].Up();
         },
         3050, 50},
        {"90 % preset", [](SignalGen& g) { g.Duty_x10[9].Press(); }, 3050, 90},
        {"duty tens up to 100 refused", [](SignalGen& g) { g.DutyUp[1].Up(); }, 3050, 90},
        {"duty lowering arrow of the tens up spinner", [](SignalGen& g) { g.DutyUp[1].Down(); }, 3050, 80},
        {"90 % again", [](SignalGen& g) { g.Duty_x10[9].Press(); }, 3050, 90},
        {"duty units up",
         [](SignalGen& g) {
             for (int i = 0; i < 9; ++i) g.DutyUp[0].Up();
         },
         3050, 99},
        {"duty units up at 99 refused", [](SignalGen& g) { g.DutyUp[0].Up(); }, 3050, 99},
        {"10 % preset, then down to 1",
         [](SignalGen& g) {
             g.Duty_x10[1].Press();
             for (int i = 0; i < 9; ++i) g.DutyDown[0].Down();
         },
         3050, 1},
        {"duty units down at 1 refused", [](SignalGen& g) { g.DutyDown[0].Down(); }, 3050, 1},
    };
    for (const Step& step : steps) {
        step.act(gen);
        EXPECT_EQ(gen.FreqVal, step.freq) << step.what;
        EXPECT_EQ(gen.DutyVal, step.duty) << step.what;
        // The spinners sit on their digits again after every step.
        for (int i = 0; i <= 6; ++i) {
            // Matters most after a refused step, when the spinner has moved but the digit has not.
            EXPECT_EQ(gen.DigitUp[i].Value(), std::stoi(gen.Digit[i].Text())) << step.what;
            EXPECT_EQ(gen.DigitDown[i].Value(), std::stoi(gen.Digit[i].Text())) << step.what;
        }
    }
    EXPECT_EQ(digits(), "0003050");
}

TEST_F(SignalGenTest, DefersSendingWhileAScanRuns) {
    const std::size_t before = port.Frames().size();
    prog.MainPanel.ScanRunning = true;
    // The digits change at once although no frame goes out; the update called with true below
    // sends even though the scan flag is still set.
    gen.kHz_x1[1].Press();
    EXPECT_EQ(port.Frames().size(), before);
    EXPECT_EQ(digits(), "0001000");
    gen.UpdateFrequencyAndDuty(true);
    ASSERT_EQ(port.Frames().size(), before + 3);
    // 1000 Hz is half of the 2000 Hz sent at loading, so the period stays 59186 and the prescaler
    // goes from 3 to 4.
    const auto counts = SignalGen::ComputeCounts(1000, 50);
    EXPECT_EQ(port.Frames()[before].bytes, (Bytes{38, static_cast<std::uint8_t>(counts.prescaler)}));
}

TEST_F(SignalGenTest, ClosingHidesAndKeepsTheValues) {
    gen.kHz_x10[5].Press();
    gen.Show();
    // False means the window was not really closed, only hidden, which is why its values are still
    // there when it is shown again.
    EXPECT_FALSE(gen.RequestClose());
    EXPECT_FALSE(gen.Visible());
    gen.Show();
    EXPECT_EQ(gen.FreqVal, 50'000);
}

}  // namespace
}  // namespace quarnix
