#include "acquisition/roll_acquisition.h"

#include <gtest/gtest.h>

#include <algorithm>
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
            Bytes reply(1 + stream.size(), frame[0]);
            std::copy(stream.begin(), stream.end(), reply.begin() + 1);
            return reply;
        });
    }
    void run() {
        rig.events.PostAfter(100, [this] { mp.StopScan.Press(); });
        mp.RunScan.Press();
    }
    // Display units of a converter value, as the scope records are scaled.
    double units(int channel, double codes) {
        const int gain = mp.AmpGain[channel].ListIndex();
        const double zero = prog.ADCZeroTable(channel, gain, mp.FrontEnd.CouplingIndex[channel]);
        return (codes - zero) * (100 / 231.8181 / prog.GainCorrection) + 50;
    }

    Bytes stream;
};

TEST_F(RollSampleTest, TheLowByteIsTheFractionOfACode) {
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

}  // namespace
}  // namespace quarnix
