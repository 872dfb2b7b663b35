#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "display/panel_scales.h"
#include "support/emulator_rig.h"

namespace quarnix {
namespace {

using Bytes = std::vector<std::uint8_t>;
using emulator::ProbeInput;
using emulator::SignalSource;

constexpr double kCh1Volts = 0.4;
constexpr double kCh2Volts = -0.3;

// Continuous scope records of two DC levels the test can tell apart; one fault on the line in
// the third record. A record that reached the traces is checked as the next one is armed.
class RecordLineErrorTest : public ::testing::Test {
protected:
    void start() {
        emulator::InstrumentConfig config;
        config.nominalUnit = true;
        config.inputs[0] = ProbeInput{SignalSource::dc(kCh1Volts), 1.0, true};
        config.inputs[1] = ProbeInput{SignalSource::dc(kCh2Volts), 1.0, true};
        m_rig = std::make_unique<test::EmulatorRig>(std::move(config));
        ASSERT_NE(m_rig->startUp().ComPortNo, -1);
        for (int ch = 1; ch <= 2; ++ch) panel().AmpGain[ch].setListIndex(2);
        panel().RunCont.Select();
    }
    MainPanel& panel() { return m_rig->prog().MainPanel; }
    double volts(int channel, int row) {
        Program& prog = m_rig->prog();
        const double y = prog.TraceData(row, 2 * channel);
        return VoltsPerUnit(panel().AmpGain[channel].ListIndex(), prog.ProbeFactor[channel]) *
               (y - (100 - panel().GetGndPos(channel)));
    }
    // How many records after the first arm showed both levels right, and whether any showed
    // them wrong.
    void checkTraces() {
        for (int row = 1; row <= m_rig->prog().ValidPoints - 2; ++row) {
            if (std::abs(volts(1, row) - kCh1Volts) > 0.05 || std::abs(volts(2, row) - kCh2Volts) > 0.05) {
                if (wrong++ == 0)
                    ADD_FAILURE() << "row " << row << ": " << volts(1, row) << " " << volts(2, row) << " of "
                                  << m_rig->prog().RecordPoints << " valid " << m_rig->prog().ValidPoints;
                return;
            }
        }
        ++right;
    }

    std::unique_ptr<test::EmulatorRig> m_rig;
    int right = 0;
    int wrong = 0;
};

TEST_F(RecordLineErrorTest, ARecordWhoseBytesAreNotAsExpectedIsDroppedAndTheRunGoesOn) {
    struct Case {
        const char* name;
        int atFrame;  // the fault goes on the reply to this command of the third record
        std::int64_t afterBytes;
        int drop;
        Bytes insert;
    };
    const Case cases[] = {
        {"poll reply garbled", 23, 0, 1, {7}},
        {"block request's reply garbled", 34, 0, 1, {0x99}},
        {"a byte lost in a block", 35, 1 + 20, 1, {}},
        {"a byte added in a block", 34, 1 + 33, 0, {0x55}},
        {"a byte lost in the last block", 36, 1 + 5, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        right = wrong = 0;
        start();
        int arms = 0;
        bool injected = false;
        m_rig->port.OnFrame = [&](const Bytes& frame) {
            if (frame[0] == 9) {
                if (arms++ > 0) checkTraces();
                if (arms == 8) panel().StopScan.Press();
            }
            // The third record's last poll is the one answered with a record; a fault on an
            // earlier poll of it is a line error all the same.
            if (arms == 3 && !injected && frame[0] == c.atFrame) {
                injected = true;
                m_rig->port.instrument().injectAfterMoreBytes(c.afterBytes, c.drop, c.insert);
            }
        };
        panel().RunScan.Press();
        ASSERT_TRUE(injected);
        EXPECT_FALSE(m_rig->prog().Link.LinkLost());
        EXPECT_EQ(wrong, 0);
        EXPECT_GE(right, 5) << "the run goes on";
        EXPECT_EQ(panel().StatusBar.Notice(), "1 record dropped (line errors)");
    }
}

}  // namespace
}  // namespace quarnix
