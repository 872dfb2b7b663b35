/*
 * Tests the arithmetic and the DAC searches of the compensation procedure without hardware. The
 * fixture answers the serial frames itself: a DAC frame stores a code, and an ADC frame returns a
 * reading computed from that code. A search under test therefore sees a closed loop, in which the
 * code it sets decides the reading it gets next. Tests shape the loop by replacing the reading
 * function, or the whole responder when they need exact words.
 */
#include "calibration/comp_procedure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "calibration/level_compensation.h"
#include "support/program_rig.h"
#include "util/number_format.h"

namespace quarnix {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(CompProcedureGain, WorkedValues) {
    struct Case {
        int difference;
        const char* shown;
    };
    const Case cases[] = {{720, "1.00982"}, {713, "1.00000"}, {700, "0.98177"}, {0, "0.00000"}};
    for (const Case& c : cases)
        EXPECT_EQ(FormatFixed(CompProcedure::GainFromDifference(c.difference), 5), c.shown) << c.difference;
    // The mean of 1.00982 and 1 is 1.00491. Times 20000 that is 20098.2, stored as the whole
    // number 20098, so the value read back is 1.0049 and not the exact mean.
    const double average = CompProcedure::StoredAverageGain(CompProcedure::GainFromDifference(720),
                                                            CompProcedure::GainFromDifference(713));
    EXPECT_DOUBLE_EQ(average, 20098 / 20000.0);
    EXPECT_EQ(FormatFixed(average, 5), "1.00490");
    // The divisor is 713 counts (712.99...), so a difference of 713 is a gain of 1 to five places.
    EXPECT_NEAR(CompProcedure::kExpectedGainStep, 713, 0.01);
}

// A front end reduced to a line: the reading falls by `slope` counts per DAC code and is `target`
// at `centre`, clipped to the converter's range.
class SearchTest : public ::testing::Test {
protected:
    SearchTest() {
        port.Open("/dev/ttyUSB0");
        // The simulated reading has no noise, so one sample per average is enough.
        comp.AvgCount = 1;
        port.SetResponder([this](const Bytes& frame) -> Bytes {
            if (frame[0] == 54) {
                // The 12-bit code is split over two bytes: its upper four bits sit in the low
                // nibble of the first. The rest of that byte is ignored, so both channels share
                // one simulated DAC.
                const int code = (frame[1] & 0x0F) * 256 + frame[2];
                maxCodeSent = std::max(maxCodeSent, code);
                ++dacWrites;
                dac = code;
            }
            if (frame[0] != 7) return {frame[0]};
            const int r = reading(dac);
            // A 10-bit reading is sent left-justified in 16 bits: 512 becomes 32768, bytes 128 and
            // 0. Both channels get the same word.
            const int word = std::clamp(r, 0, 1023) * 64;
            const auto hi = static_cast<std::uint8_t>(word / 256), lo = static_cast<std::uint8_t>(word % 256);
            return {7, hi, lo, hi, lo};
        });
    }
    // 512 is built in as the value at the centre, so the searches must be given the target 512 to
    // end there.
    void line(double centre, double slope) {
        reading = [centre, slope](int code) { return static_cast<int>(std::lround(512 + slope * (centre - code))); };
    }

    // Keep the rig first: members are initialised in order of declaration, and the references
    // below are taken from it.
    test::ProgramRig rig;
    test::ScriptedPort& port = *rig.scriptedPort();
    Program& prog = rig.prog();
    LevelCompensation& comp = prog.LevelCompensation;
    CompProcedure& proc = comp.Procedure();
    std::function<int(int)> reading = [](int) { return 512; };
    int dac = 0;
    int dacWrites = 0;
    int maxCodeSent = 0;
};

TEST_F(SearchTest, BinarySearchFindsTheCodeNearestTheTarget) {
    // At centre 1435.2, code 1435 reads 513 and 1436 reads 509, so 1435 is nearer to 512. At
    // 1626.7 the upper neighbour 1627 wins, with 511 against 514.
    for (double centre : {1435.2, 1626.7, 100.4, 3999.6}) {
        line(centre, 3.5);
        EXPECT_EQ(proc.FindDACBinary(1, 512), std::lround(centre)) << centre;
        EXPECT_EQ(dac, std::lround(centre)) << "the result is left set";
    }
}

TEST_F(SearchTest, BinarySearchWithEveryReadingAboveTheTargetStopsAtTheLargestCode) {
    reading = [](int) { return 1023; };
    EXPECT_EQ(proc.FindDACBinary(2, 512), 4095);
    EXPECT_EQ(maxCodeSent, 4095) << "no code beyond the DAC's range goes out";
}

TEST_F(SearchTest, StepwiseSearch) {
    struct Case {
        const char* name;
        double centre;
        double slope;
        int start;
        int expected;
    };
    // The reading falls as the code rises, so one above 512 means stepping up. From 1490 the first
    // reading is 548; 1500 gives 513 and 1501 gives 509, so 1500 is kept. The last two centres lie
    // outside 0 to 4095, and there the end of the range has to stop the search.
    const Case cases[] = {
        {"steps up to the centre", 1500.2, 3.5, 1490, 1500},
        {"steps down to the centre", 1500.8, 3.5, 1512, 1501},
        {"stops at the top code", 9000, 3.5, 4090, 4095},
        {"stops at code 0", -50, 3.5, 5, 0},
    };
    for (const Case& c : cases) {
        line(c.centre, c.slope);
        EXPECT_EQ(proc.StepDACToTarget(1, 512, c.start), c.expected) << c.name;
        EXPECT_LE(maxCodeSent, 4095) << c.name;
    }
}

TEST_F(SearchTest, StepwiseSearchStartingOnTheTargetSetsOnce) {
    reading = [](int) { return 512; };
    EXPECT_EQ(proc.StepDACToTarget(1, 512, 1234), 1234);
    EXPECT_EQ(dacWrites, 2) << "one setting: the same code to both DACs";
}

TEST_F(SearchTest, SetDACBothPacksTheCodeForBothChannels) {
    ASSERT_TRUE(proc.SetDACBoth(2048, 50));
    std::vector<Bytes> frames;
    for (const auto& f : port.Frames()) frames.push_back(f.bytes);
    ASSERT_EQ(frames.size(), 2u);
    // In 24 the low nibble is 8, and 8 x 256 = 2048. The second frame, 152, differs only by the
    // added 128.
    EXPECT_EQ(frames[0], (Bytes{54, 24, 0}));
    EXPECT_EQ(frames[1], (Bytes{54, 152, 0}));
}

TEST_F(SearchTest, ReadADCAveragesLeftJustifiedWords) {
    // Readings 100 and 103 (x 64) alternate: the average 101.5 rounds to the even 102.
    int n = 0;
    // Replaces the fixture's responder. CH1 alternates between two words, while CH2 stays at
    // 0xFFC0, which is 1023 x 64, the largest reading.
    port.SetResponder([&n](const Bytes& frame) -> Bytes {
        if (frame[0] != 7) return {frame[0]};
        const int word = (n++ % 2 ? 103 : 100) * 64;
        return {7, static_cast<std::uint8_t>(word / 256), static_cast<std::uint8_t>(word % 256), 0xFF, 0xC0};
    });
    int adc1 = 0, adc2 = 0;
    ASSERT_TRUE(proc.ReadADCs(4, adc1, adc2));
    EXPECT_EQ(adc1, 102);
    EXPECT_EQ(adc2, 1023);
    // There is no channel 3; the answer is -1, which no real reading can be.
    EXPECT_EQ(proc.ReadADC(3, 1), -1);
}

}  // namespace
}  // namespace quarnix
