#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "emulator/instrument.h"
#include "support/program_rig.h"
#include "support/recording_surface.h"

namespace quarnix {
namespace {

using Bytes = std::vector<std::uint8_t>;
using emulator::ProbeInput;
using emulator::SignalSource;

// What the user sees of the CAL square wave on CH1: its period in samples, and the level just
// after each rising edge against the settled level late in the high half, as a fraction of the step.
struct SquareReading {
    double periodSamples = 0;
    double edgeExcess = 0;
    int risingEdges = 0;
};

SquareReading readSquare(const Program& prog, int rows) {
    std::vector<double> y;
    for (int row = 1; row <= rows; ++row) y.push_back(prog.TraceData(row, 2));
    const auto [lo, hi] = std::minmax_element(y.begin(), y.end());
    const double mid = (*lo + *hi) / 2;
    std::vector<std::size_t> rises;
    for (std::size_t i = 1; i < y.size(); ++i)
        if (y[i - 1] < mid && y[i] >= mid) rises.push_back(i);
    SquareReading reading;
    reading.risingEdges = static_cast<int>(rises.size());
    if (rises.size() < 3) return reading;
    reading.periodSamples = static_cast<double>(rises.back() - rises.front()) / static_cast<double>(rises.size() - 1);
    // 2 kHz at 200 kSamples/sec: 100 samples a period, the high half 50; the probe error decays
    // over about ten samples, so 2 after the edge is early and 40 after it is settled.
    double excess = 0;
    int counted = 0;
    for (std::size_t rise : rises) {
        if (rise < 45 || rise + 45 >= y.size()) continue;
        const double settledHigh = y[rise + 40];
        const double settledLow = y[rise - 10];
        excess += (y[rise + 2] - settledHigh) / (settledHigh - settledLow);
        ++counted;
    }
    reading.edgeExcess = counted ? excess / counted : 0;
    return reading;
}

class ProbeCompensationTest : public ::testing::Test {
protected:
    Program& start(double probeCompensation) {
        emulator::InstrumentConfig config;
        config.inputs[0] = ProbeInput{SignalSource::cal(), 10.0, true};
        config.inputs[1] = ProbeInput{SignalSource::dc(0.0), 1.0, true};
        config.probeCompensation = probeCompensation;
        m_rig = std::make_unique<test::ProgramRig>(config);
        Program& prog = m_rig->startUp();
        EXPECT_NE(prog.ComPortNo, -1);
        prog.MainPanel.Attenuation[1].setListIndex(1);
        return prog;
    }
    // Opens the mode from the menu (which runs until Stop) and presses Stop once `records`
    // records have been shown.
    void openAndRecord(Program& prog, int records) {
        MainPanel& panel = prog.MainPanel;
        m_watch = [this, &panel, records] {
            // The last of a record's four blocks has been asked for: the record has arrived once
            // the next arm goes out.
            const auto& writes = m_rig->emulatedPort()->Writes();
            int arms = 0;
            for (const auto& w : writes) arms += !w.bytes.empty() && w.bytes[0] == 9 ? 1 : 0;
            if (panel.ScanRunning && arms > records) {
                panel.StopScan.Press();
                return;
            }
            m_rig->events.PostAfter(1, m_watch);
        };
        m_rig->events.PostAfter(1, m_watch);
        panel.MenuProbeCompensation->Invoke();
    }
    std::vector<Bytes> frames() const { return m_rig->emulatedPort()->Frames(); }

    std::unique_ptr<test::ProgramRig> m_rig;
    std::function<void()> m_watch;
};

TEST_F(ProbeCompensationTest, TheRecordShowsTheProbesEdgeAsTheTrimmerLeavesIt) {
    struct Case {
        double probeCompensation;
        double lowest, highest;  // edge excess, fraction of the step
    };
    // The 1:10 probe passes an edge with the compensation factor times its height and settles with
    // a 50 us time constant: about (factor - 1) * exp(-10 us / 50 us) just after it.
    const Case cases[] = {{1.3, 0.18, 0.30}, {1.0, -0.04, 0.04}, {0.8, -0.20, -0.12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.probeCompensation);
        Program& prog = start(c.probeCompensation);
        openAndRecord(prog, 4);
        EXPECT_TRUE(prog.ProbeCalibration.Visible());
        EXPECT_FALSE(prog.MainPanel.ScanRunning);
        const SquareReading square = readSquare(prog, 800);
        EXPECT_GE(square.risingEdges, 7);
        EXPECT_NEAR(square.periodSamples, 100, 2) << "2 kHz at 200 kSamples/sec";
        EXPECT_GE(square.edgeExcess, c.lowest);
        EXPECT_LE(square.edgeExcess, c.highest);
        EXPECT_TRUE(m_rig->dialogs.AllUsed());
    }
}

TEST_F(ProbeCompensationTest, OpeningSendsTheTwoKilohertzBeforeTheFirstArmAndKeepsTheDuty) {
    Program& prog = start(1.0);
    prog.SignalGen.kHz_x1[5].Click();
    prog.SignalGen.Duty_x10[3].Click();
    m_rig->emulatedPort()->ClearWrites();
    openAndRecord(prog, 1);

    const std::vector<Bytes> sent = frames();
    const auto firstArm = std::find_if(sent.begin(), sent.end(), [](const Bytes& f) { return f[0] == 9; });
    ASSERT_NE(firstArm, sent.end()) << "the Run action started a record";
    auto findFrame = [&](std::uint8_t code) {
        return std::find_if(sent.begin(), firstArm, [code](const Bytes& f) { return f[0] == code; });
    };
    // 2000 Hz: prescaler 3, period 59186; 30 % of it is 17755.8, so 17756.
    ASSERT_NE(findFrame(38), firstArm);
    EXPECT_EQ((*findFrame(38))[1], 3);
    ASSERT_NE(findFrame(64), firstArm);
    EXPECT_EQ((*findFrame(64))[1], 231);
    EXPECT_EQ((*findFrame(64))[2], 50);
    ASSERT_NE(findFrame(65), firstArm);
    EXPECT_EQ((*findFrame(65))[1], 69);
    EXPECT_EQ((*findFrame(65))[2], 92);
    EXPECT_EQ(prog.SignalGen.DutyVal, 30);

    // Closed: the set-up stays, ready for the next run.
    ASSERT_TRUE(prog.ProbeCalibration.RequestClose());
    EXPECT_EQ(prog.MainPanel.TimeBase.ListIndex(), 7);
    EXPECT_EQ(prog.MainPanel.Coupling[1].ListIndex(), 1);
    EXPECT_TRUE(prog.MainPanel.TriggerAuto.Value());
}

TEST_F(ProbeCompensationTest, ChosenDuringARunItTakesOverTheRunWithoutLosingTheLink) {
    // At these moments the running loop is in the middle of an exchange or between records; the
    // window's Stop and the menu's Run start a new run inside the old one, which must then leave
    // cleanly once the user stops.
    for (double atMs : {3.0, 7.5, 12.0, 21.0, 33.0}) {
        SCOPED_TRACE(atMs);
        Program& prog = start(1.3);
        MainPanel& panel = prog.MainPanel;
        panel.RunCont.Select();
        m_rig->events.PostAfter(atMs, [&panel] { panel.MenuProbeCompensation->Invoke(); });
        // The user presses Stop until the acquisition has stopped.
        m_watch = [this, &panel] {
            if (panel.ScanRunning) panel.StopScan.Press();
            m_rig->events.PostAfter(50, m_watch);
        };
        m_rig->events.PostAfter(atMs + 200, m_watch);
        panel.RunScan.Press();
        EXPECT_FALSE(panel.ScanRunning);
        EXPECT_FALSE(prog.Link.LinkLost());
        EXPECT_NE(prog.ComPortNo, -1);
        EXPECT_TRUE(m_rig->dialogs.AllUsed());
        EXPECT_EQ(panel.TimeBase.ListIndex(), 7);
        EXPECT_NEAR(readSquare(prog, 800).periodSamples, 100, 2);
    }
}

}  // namespace
}  // namespace quarnix
