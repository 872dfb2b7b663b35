#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/emulator_rig.h"

namespace quarnix {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using emulator::ProbeInput;
using emulator::SignalSource;

constexpr double kInterval = 0.001;  // "1000 Samples/sec"
constexpr double kSineHz = 5;
constexpr double kDcVolts = 0.5;
// Quantisation, noise and the sine's slope over a sample's conversion time.
constexpr double kTolerance = 0.06;
constexpr std::size_t kFirstStreamByte = 1;  // after command 63's reply

struct LogLine {
    double t, ch1, ch2;
};

std::vector<LogLine> readLog(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<LogLine> lines;
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        LogLine l{};
        char comma1 = 0, comma2 = 0;
        std::istringstream fields(line);
        fields >> l.t >> comma1 >> l.ch1 >> comma2 >> l.ch2;
        EXPECT_TRUE(fields && comma1 == ',' && comma2 == ',') << line;
        lines.push_back(l);
    }
    return lines;
}

// Roll mode at 1000 samples a second with "Log to file" on a nominal emulated unit: a sine of
// ±1 V on CH1, 0.5 V DC on CH2. One fault is put on the line inside the stream's sample `sample`.
class RollLineErrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        emulator::InstrumentConfig config;
        config.nominalUnit = true;
        config.inputs[0] = ProbeInput{SignalSource::sine(kSineHz, 2.0), 1.0, true};
        config.inputs[1] = ProbeInput{SignalSource::dc(kDcVolts), 1.0, true};
        m_rig = std::make_unique<test::EmulatorRig>(std::move(config));
        Program& prog = m_rig->startUp();
        ASSERT_NE(prog.ComPortNo, -1);
        panel().RollMode.Select();
        for (int ch = 1; ch <= 2; ++ch) panel().AmpGain[ch].setListIndex(2);
        panel().TimeBase.setListIndex(0);
        m_dir = fs::temp_directory_path() /
                ("quarnix_line_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_rig->dialogs.ExpectSaveFile(FileChoice{(m_dir / "log").string(), 1});
        panel().LogToFile.Toggle();
        ASSERT_TRUE(panel().LogToFile.Checked());
    }
    void TearDown() override { fs::remove_all(m_dir); }
    MainPanel& panel() { return m_rig->prog().MainPanel; }

    // Runs 400 ms of stream; the fault is injected at the first start. The emulator's time of
    // every start of the stream is kept.
    void runWithFault(std::int64_t streamByte, int drop, Bytes insert) {
        m_rig->port.OnFrame = [=, this](const Bytes& frame) {
            if (frame[0] != 63) return;
            m_starts.push_back(static_cast<double>(m_rig->clock.NowNanoseconds()) * 1e-9);
            if (m_starts.size() != 1) return;
            m_rig->port.instrument().injectAfterMoreBytes(streamByte, drop, insert);
            m_rig->events.PostAfter(400, [this] { panel().StopScan.Press(); });
        };
        panel().RunScan.Press();
        panel().LogToFile.setChecked(false);
    }
    // What the inputs carried when the emulator took the stream's sample n after a start.
    static double trueCh1(double start, std::int64_t n) {
        const double t = start + static_cast<double>(n + 1) * kInterval;
        return std::sin(2 * M_PI * kSineHz * t);
    }

    std::unique_ptr<test::EmulatorRig> m_rig;
    std::vector<double> m_starts;
    fs::path m_dir;
};

TEST_F(RollLineErrorTest, ALostOrAddedByteOrGarbageIsAGapWithTrueValuesOnBothSides) {
    struct Case {
        const char* name;
        std::int64_t sample;
        int offset;  // byte of the sample where the fault begins
        int drop;
        Bytes insert;
    };
    const Bytes burst = {0x13, 0xA7, 0x5C, 0xE1, 0x2B, 0x90, 0x77};
    const Case cases[] = {
        {"drop CH1 high", 100, 0, 1, {}},
        {"drop CH1 low", 100, 1, 1, {}},
        {"drop CH2 high", 150, 2, 1, {}},
        {"drop CH2 low", 150, 3, 1, {}},
        {"add before CH1", 120, 0, 0, {7}},
        {"add after CH1 high", 120, 1, 0, {200}},
        {"add in CH2", 90, 3, 0, {64}},
        {"burst of 7", 110, 2, 0, burst},
        {"burst of 8", 110, 0, 0, {0x13, 0xA7, 0x5C, 0xE1, 0x2B, 0x90, 0x77, 0x01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        runWithFault(kFirstStreamByte + 4 * c.sample + c.offset, c.drop, c.insert);
        const std::vector<LogLine> log = readLog(m_dir / "log.csv");
        ASSERT_EQ(m_starts.size(), 2u) << "one restart of the stream";
        ASSERT_GT(log.size(), 300u);
        // The gap: the one jump in the log's times.
        std::size_t after = 0;
        for (std::size_t i = 1; i < log.size(); ++i) {
            if (log[i].t - log[i - 1].t > 1.5 * kInterval) {
                EXPECT_EQ(after, 0u) << "a second gap at " << log[i].t;
                after = i;
            }
        }
        ASSERT_GT(after, 0u);
        const double faultAt = static_cast<double>(c.sample) * kInterval;
        EXPECT_LE(log[after - 1].t, faultAt);
        EXPECT_LE(log[after].t, faultAt + 50 * kInterval) << "true values again within 50 samples";
        // Every logged sample is what the inputs carried: before the gap from the first start,
        // after it from the restart.
        for (std::size_t i = 0; i < log.size(); ++i) {
            const bool restarted = i >= after;
            const double start = m_starts[restarted ? 1 : 0];
            const auto n =
                static_cast<std::int64_t>(std::llround((log[i].t - (restarted ? log[after].t : 0)) / kInterval));
            ASSERT_NEAR(log[i].ch1, trueCh1(start, n), kTolerance) << "line " << i + 2 << " t " << log[i].t;
            ASSERT_NEAR(log[i].ch2, kDcVolts, kTolerance) << "line " << i + 2 << " t " << log[i].t;
        }
        // The log's time jump is the time the stream was away, to a sample or two.
        const double away = m_starts[1] - m_starts[0];
        EXPECT_NEAR(log[after].t, away, 2.5 * kInterval);
        const std::int64_t lost = std::llround((log[after].t - log[after - 1].t) / kInterval) - 1;
        const std::string notice = panel().StatusBar.Notice();
        EXPECT_EQ(notice.substr(0, notice.find(' ')), std::to_string(lost)) << notice;
        std::ostringstream at;
        at.precision(3);
        at << std::fixed << log[after - 1].t + kInterval;
        EXPECT_EQ(notice, std::to_string(lost) + " samples lost at t = " + at.str() + " s (line errors)");
        TearDown();
        m_starts.clear();
    }
}

}  // namespace
}  // namespace quarnix
