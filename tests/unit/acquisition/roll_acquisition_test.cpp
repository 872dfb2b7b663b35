#include "acquisition/roll_acquisition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/panel_fixture.h"

namespace quarnix {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Roll mode against a scripted peer that acknowledges every command and, after command 63, sends
// the samples the test gives.
class RollSampleTest : public test::PanelTest {
protected:
    RollSampleTest() {
        mp.RollMode.Select();
        prog.Port.Open("/dev/ttyUSB0");
        prog.ComPortNo = 1;
        rig.scriptedPort()->SetResponder([this](const Bytes& frame) {
            if (frame[0] != 63) return Bytes{frame[0]};
            const Bytes& sent = restarts++ > 0 && !restartedStream.empty() ? restartedStream : stream;
            Bytes reply(1 + sent.size(), frame[0]);
            std::copy(sent.begin(), sent.end(), reply.begin() + 1);
            return reply;
        });
    }
    void run(double milliseconds = 100) {
        rig.events.PostAfter(milliseconds, [this] { mp.StopScan.Press(); });
        mp.RunScan.Press();
    }
    // Display units of a converter value, as the scope records are scaled.
    double units(int channel, double codes) {
        const int gain = mp.AmpGain[channel].ListIndex();
        const double zero = prog.ADCZeroTable(channel, gain, mp.FrontEnd.CouplingIndex[channel]);
        return (codes - zero) * (100 / 231.8181 / prog.GainCorrection) + 50;
    }

    Bytes stream;
    // What a stream started again sends, when not the same.
    Bytes restartedStream;
    int restarts = 0;
};

TEST_F(RollSampleTest, TheLowByteIsTheFractionOfACode) {
    // "10 Samples/min": a sample is the mean of 120 conversions, any fractional byte is possible.
    mp.TimeBase.setListIndex(11);
    stream = {128, 64, 0, 255};
    run();
    ASSERT_EQ(mp.RollAcquisition.SampleCounter, 1);
    const int R = prog.ViewPoints + 1;
    EXPECT_NEAR(prog.TraceData(R, 2), units(1, 128.25), 1e-9);
    EXPECT_NEAR(prog.TraceData(R, 4), units(2, 0.99609375), 1e-9);
    EXPECT_EQ(prog.TraceData(R - 1, 2), -1000);
}

TEST_F(RollSampleTest, APassTakesAtMostTwentySamplesBeforeItRedraws) {
    // Each redraw clears the surface first; a run without samples shows the redraws of starting and stopping.
    auto redrawsOfARun = [this] {
        surface.Reset();
        run();
        return surface.Filter(test::RecordingSurface::Op::Clear).size();
    };
    const std::size_t baseline = redrawsOfARun();
    for (int i = 0; i < 45; ++i) stream.insert(stream.end(), {static_cast<std::uint8_t>(100 + i), 0, 50, 0});
    EXPECT_EQ(redrawsOfARun(), baseline + 3) << "45 samples: 20 + 20 + 5";
    EXPECT_EQ(mp.RollAcquisition.SampleCounter, 45);
    const int R = prog.ViewPoints + 1;
    for (int k = 0; k < 45; ++k) EXPECT_NEAR(prog.TraceData(R - 44 + k, 2), units(1, 100 + k), 1e-9) << k;
}

TEST(RollSampleCheck, AFractionalByteMustBeAMeanOfTheSampleConversions) {
    auto passes = [](int decimation, std::uint8_t ch1Low, std::uint8_t ch2Low) {
        const std::uint8_t sample[] = {131, ch1Low, 77, ch2Low};
        return RollSampleCheck(decimation).Plausible(sample);
    };
    for (int low : {0, 64, 128, 192}) EXPECT_TRUE(passes(1, static_cast<std::uint8_t>(low), 0)) << low;
    for (int low : {1, 32, 63, 65, 255}) {
        EXPECT_FALSE(passes(1, static_cast<std::uint8_t>(low), 0)) << low;
        EXPECT_FALSE(passes(1, 0, static_cast<std::uint8_t>(low))) << low;
    }
    EXPECT_TRUE(passes(2, 32, 224));
    EXPECT_FALSE(passes(2, 16, 0));
    // Ten conversions: (sum mod 40) / 40 of a code, 6.4 fractional steps each.
    EXPECT_TRUE(passes(10, 6, 12));
    EXPECT_FALSE(passes(10, 7, 0));
    EXPECT_TRUE(RollSampleCheck(20).Discriminates());
    EXPECT_FALSE(RollSampleCheck(120).Discriminates());
    for (int low = 0; low < 256; ++low) EXPECT_TRUE(passes(120, static_cast<std::uint8_t>(low), 0)) << low;
}

TEST_F(RollSampleTest, ASampleTheInstrumentCannotSendRestartsTheStreamAndLeavesAGap) {
    // "1000 Samples/sec": one conversion a sample. Six good samples, one byte lost, good ones after.
    mp.TimeBase.setListIndex(0);
    for (int i = 0; i < 6; ++i) stream.insert(stream.end(), {100, 64, 50, 128});
    stream.insert(stream.end(), {100, 64, 50});
    for (int i = 0; i < 10; ++i) stream.insert(stream.end(), {100, 64, 50, 128});
    for (int i = 0; i < 16; ++i) restartedStream.insert(restartedStream.end(), {100, 64, 50, 128});
    run(100);
    // The two before the fault have four more after them that passed too, but the fault may lie in
    // any of those; the restarted stream's samples are all taken.
    EXPECT_EQ(restarts, 2);
    EXPECT_EQ(mp.RollAcquisition.SampleCounter, 2 + 16);
    // Newest last: 16 after the gap, the gap left empty, the two before it.
    const int R = prog.ViewPoints + 1;
    const std::string notice = mp.StatusBar.Notice();
    ASSERT_NE(notice.find(" samples lost at t = 0.002 s (line errors)"), std::string::npos) << notice;
    const int lost = std::stoi(notice);
    EXPECT_GT(lost, 4);
    EXPECT_NEAR(prog.TraceData(R, 2), units(1, 100.25), 1e-9);
    EXPECT_NEAR(prog.TraceData(R - 15, 2), units(1, 100.25), 1e-9);
    for (int r = R - 15 - lost; r < R - 15; ++r) EXPECT_EQ(prog.TraceData(r, 2), -1000) << r;
    EXPECT_NEAR(prog.TraceData(R - 16 - lost, 2), units(1, 100.25), 1e-9);
    EXPECT_NEAR(prog.TraceData(R - 16 - lost, 4), units(2, 50.5), 1e-9);
}

}  // namespace
}  // namespace quarnix
