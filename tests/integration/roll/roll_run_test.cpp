/*
 * Plays whole roll runs against an emulated instrument and compares three records of each: the
 * frames on the wire, the rows of the trace table and the lines of the log file. A test calls
 * start(), opens a log with logTo() if it needs one, and hooks port.OnFrame, where frame 63 marks
 * the start of the stream and so the zero for timed events. Pressing RunScan then plays the run to
 * its end before it returns, so hooks and expected dialogs have to be in place first and the
 * checks come after.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "display/panel_scales.h"
#include "support/emulator_rig.h"

namespace quarnix {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using emulator::ProbeInput;
using emulator::SignalSource;

constexpr char kOverrunText[] = "Could not sustain desired sample rate. Acquisition will be stopped.";
constexpr char kHeader[] = "\"time(s)\",\"CH1(V)\",\"CH2(V)\"";
// What CH1's column holds in a row that has no sample yet; filledRows() compares with it exactly.
constexpr double kEmpty = -1000;
// Roll list indices.
constexpr int k1000PerSecond = 0;
constexpr int k500PerSecond = 1;
constexpr int k10PerSecond = 6;

// Splits at CR LF, read in binary so that the line ends arrive unchanged. A last piece without CR
// LF is not returned but fails the check: "a\r\nb" gives one line and leaves start at 3 with a
// size of 4.
std::vector<std::string> readLines(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
    return lines;
}

// An empty field after the last comma is not returned: "0.1,," gives two fields, "0.1" and "". A
// gap line is therefore better compared as whole text.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, ',');) out.push_back(field);
    return out;
}

class RollRunTest : public ::testing::Test {
protected:
    // Both inputs on DC levels the test can recognise; roll mode at the given time base.
    Program& start(int timeBase, emulator::InstrumentConfig config = {}) {
        // The inputs of the config passed in are overwritten; its other settings, such as
        // nominalUnit and faults, are kept. The levels differ in sign and size, so swapped
        // channels or a stream read out of step would show.
        config.inputs[0] = ProbeInput{SignalSource::dc(0.4), 1.0, true};
        config.inputs[1] = ProbeInput{SignalSource::dc(-0.3), 1.0, true};
        m_rig = std::make_unique<test::EmulatorRig>(std::move(config));
        Program& prog = m_rig->startUp();
        EXPECT_NE(prog.ComPortNo, -1);
        panel().RollMode.Select();
        for (int ch = 1; ch <= 2; ++ch) panel().AmpGain[ch].setListIndex(2);
        panel().TimeBase.setListIndex(timeBase);
        m_logDir = fs::temp_directory_path() /
                   ("quarnix_roll_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_logDir);
        fs::create_directories(m_logDir);
        return prog;
    }
    // The folder is still unnamed if start() was never called. The rig is a member and is
    // destroyed only after this body has run.
    ~RollRunTest() override {
        if (!m_logDir.empty()) fs::remove_all(m_logDir);
    }
    test::EmulatorRig& rig() { return *m_rig; }
    Program& prog() { return m_rig->prog(); }
    MainPanel& panel() { return m_rig->prog().MainPanel; }
    // Rows count from 1 with the oldest on top, so this is the row of the newest sample.
    int R() const { return m_rig->prog().ViewPoints + 1; }

    // Turns a plotted height back into volts; CH1 is in column 2 and CH2 in column 4. Zero volts
    // lies at 100 - GetGndPos(): with a position of 40, y = 60 gives 0 V. The row must be filled,
    // as the empty marker would be scaled like any other value.
    double volts(int channel, int row) {
        const double y = prog().TraceData(row, 2 * channel);
        return VoltsPerUnit(prog(), channel) * (y - (100 - panel().GetGndPos(channel)));
    }
    // Looks at CH1's column alone and can't exceed R(), so it matches the sample counter only for
    // runs that do not fill the window.
    int filledRows() {
        int n = 0;
        for (int row = 1; row <= R(); ++row) n += prog().TraceData(row, 2) != kEmpty ? 1 : 0;
        return n;
    }
    // Call after start(), which makes the folder. The dialog's answer has to be queued before the
    // toggle that asks for it. The answer carries no extension, and the file's name ends in
    // ".csv".
    fs::path logTo(const std::string& name) {
        const fs::path path = m_logDir / name;
        rig().dialogs.ExpectSaveFile(FileChoice{(m_logDir / name).string(), 1});
        panel().LogToFile.Toggle();
        EXPECT_EQ(prog().LogFileName, (m_logDir / (name + ".csv")).string());
        return m_logDir / (name + ".csv");
    }
    // Runs until `ms` of virtual time after the stream started, then presses Stop.
    void runFor(double ms) {
        // The counter is copied into the mutable hook and counts stream starts there, so a stream
        // that restarts during the run does not post a second Stop. Each call installs a new hook
        // that counts from zero again.
        std::size_t stream = 0;
        rig().port.OnFrame = [this, ms, stream](const Bytes& frame) mutable {
            if (frame[0] == 63 && stream++ == 0) rig().events.PostAfter(ms, [this] { panel().StopScan.Press(); });
        };
        panel().RunScan.Press();
    }
    // The start is clamped to the number of frames, so an index past the end gives an empty list.
    std::vector<Bytes> framesFrom(std::size_t first) const {
        const auto& all = m_rig->port.Frames;
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(first, all.size())), all.end()};
    }
    static int count(const std::vector<Bytes>& frames, std::uint8_t code) {
        int n = 0;
        for (const Bytes& f : frames) n += f[0] == code ? 1 : 0;
        return n;
    }
    static bool contains(const std::vector<Bytes>& frames, const Bytes& frame) {
        return std::find(frames.begin(), frames.end(), frame) != frames.end();
    }
    // The state after a run that ended with the link intact. A lost link leaves RunScan disabled
    // and StopScan enabled, so that test checks its state itself.
    void expectIdle() {
        EXPECT_FALSE(panel().ScanRunning);
        EXPECT_TRUE(panel().RunScan.Enabled());
        EXPECT_FALSE(panel().StopScan.Enabled());
        EXPECT_TRUE(panel().ScopeMode.Enabled());
        EXPECT_FALSE(prog().Link.LinkLost());
    }

    std::unique_ptr<test::EmulatorRig> m_rig;
    fs::path m_logDir;
};

TEST_F(RollRunTest, SamplesScrollInFromTheRightAtTheStreamRateAndStopEndsTheRun) {
    start(k1000PerSecond);
    std::size_t stream = 0, stopAt = 0;
    rig().port.OnFrame = [&](const Bytes& frame) {
        if (frame[0] != 63 || stream++ > 0) return;
        // A step on CH1 100 ms into the stream, Stop 50 ms later.
        rig().events.PostAfter(100, [&] { rig().port.instrument().attach(1, ProbeInput{SignalSource::dc(-0.2)}); });
        rig().events.PostAfter(150, [&] {
            // Noted before the press, so that the frame Stop itself sends is among those compared
            // at the end.
            stopAt = rig().port.Frames.size();
            panel().StopScan.Press();
        });
    };
    panel().RunScan.Press();
    expectIdle();

    const std::vector<Bytes> frames = framesFrom(0);
    EXPECT_TRUE(contains(frames, Bytes{30, 0}));
    // High byte first: 195 * 256 + 80 = 50000.
    EXPECT_TRUE(contains(frames, Bytes{61, 195, 80})) << "period 50000";
    EXPECT_TRUE(contains(frames, Bytes{63, 0, 1})) << "decimation 1";
    // 1000 samples a second for 150 ms, less the bridge's 2 ms latency; the loop serves the window
    // once a frame (20 ms), so Stop may be seen that much later.
    const auto samples = panel().RollAcquisition.SampleCounter;
    EXPECT_GE(samples, 146);
    EXPECT_LE(samples, 170);
    EXPECT_EQ(filledRows(), samples) << "one row per sample, the older rows still empty";

    // Newest sample in the last row; one step, about 50 samples back (both the step and Stop are
    // seen within a frame). Single samples carry the converter's noise.
    int firstLow = R();
    while (firstLow > 1 && volts(1, firstLow - 1) < 0.1) --firstLow;
    // The walk back from the newest row goes on while the row before it reads below 0.1 V, the
    // middle between 0.4 V and -0.2 V, so the noise of one sample does not end it early. At one
    // row per millisecond, 50 rows are the 50 ms between step and Stop.
    EXPECT_NEAR(R() - firstLow, 50, 20);
    for (int row = firstLow; row <= R(); ++row) EXPECT_NEAR(volts(1, row), -0.2, 0.03) << row;
    // At least 146 samples have come in, so the 141 rows from R() - 140 on are all filled.
    for (int row = R() - 140; row < firstLow; ++row) EXPECT_NEAR(volts(1, row), 0.4, 0.03) << row;
    for (int row = R() - 140; row <= R(); ++row) EXPECT_NEAR(volts(2, row), -0.3, 0.03) << row;
    EXPECT_EQ(prog().TraceData(R() + 1, 2), prog().TraceData(R(), 2));
    EXPECT_EQ(prog().TraceData(R() + 1, 4), prog().TraceData(R(), 4));
    // Column 1 numbers the rows from 0: row 51 holds 50.
    for (int row = 1; row <= R(); row += 50) EXPECT_EQ(prog().TraceData(row, 1), row - 1);

    // Stop's command and the loop's own; the stream is not started again.
    const std::vector<Bytes> after = framesFrom(stopAt);
    EXPECT_EQ(after, (std::vector<Bytes>{{6}, {6}}));
    EXPECT_EQ(rig().port.Emulated().BytesWaiting(), 0u) << "nothing of the stream is left for the next command";
}

TEST_F(RollRunTest, TheLogGetsEverySampleInVoltsWithTimesFromZeroAndStaysOpenBetweenRuns) {
    emulator::InstrumentConfig config;
    config.nominalUnit = true;
    start(k10PerSecond, config);
    // The log's times are compared below as exact texts such as "0.1", which supposes a factor of
    // exactly 1.
    ASSERT_EQ(prog().LevelCompensation.TimebaseFactor.Text(), "1");
    const fs::path path = logTo("run1");

    // Stop falls midway between two samples: at 10 a second the fifth is due at 500 ms and the
    // sixth at 600 ms. The 350 ms of the second run give three in the same way.
    runFor(550);
    const auto first = panel().RollAcquisition.SampleCounter;
    EXPECT_EQ(first, 5) << "10 samples a second";
    EXPECT_TRUE(panel().RollAcquisition.LiveLogOpen());
    runFor(350);
    const auto second = panel().RollAcquisition.SampleCounter;
    EXPECT_EQ(second, 3);
    expectIdle();

    const std::vector<std::string> lines = readLines(path);
    // One header for both runs: 1 + 5 + 3 = 9 lines. The second run is appended to the open file,
    // and its times begin at 0 again.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(1 + first + second));
    EXPECT_EQ(lines[0], kHeader);
    const std::vector<std::string> times{"0", "0.1", "0.2", "0.3", "0.4", "0", "0.1", "0.2"};
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> f = fields(lines[i]);
        ASSERT_EQ(f.size(), 3u) << lines[i];
        EXPECT_EQ(f[0], times[i - 1]);
        EXPECT_NEAR(std::stod(f[1]), 0.4, 0.02) << lines[i];
        EXPECT_NEAR(std::stod(f[2]), -0.3, 0.02) << lines[i];
    }

    panel().LogToFile.Toggle();
    EXPECT_FALSE(panel().RollAcquisition.LiveLogOpen());
    EXPECT_EQ(prog().LogFileName, "");
    // Closing the log adds no line.
    EXPECT_EQ(readLines(path).size(), lines.size());
}

TEST_F(RollRunTest, AGainChangeRestartsTheStreamAndKeepsTheTraceATimeBaseChangeClearsIt) {
    start(k1000PerSecond);
    std::size_t stream = 0, changeAt = 0;
    rig().port.OnFrame = [&](const Bytes& frame) {
        if (frame[0] != 63 || stream++ > 0) return;
        rig().events.PostAfter(60, [&] {
            // Noted before the change, so the list taken from here holds the frames the change
            // causes and not those of the run's start.
            changeAt = rig().port.Frames.size();
            panel().AmpGain[1].setListIndex(3);
        });
        rig().events.PostAfter(120, [&] { panel().StopScan.Press(); });
    };
    panel().RunScan.Press();
    std::vector<Bytes> after = framesFrom(changeAt);
    EXPECT_TRUE(contains(after, Bytes{52, 1, 3}));
    EXPECT_FALSE(contains(after, Bytes{52, 2, 2})) << "CH2's gain did not change";
    EXPECT_EQ(count(after, 54), 2) << "both offsets go out again";
    EXPECT_EQ(count(after, 66), 0);
    // A single restart covers the gain and both offsets.
    EXPECT_EQ(count(after, 63), 1);
    // Restarting takes about 50 ms (the stream settles, eight commands go out), so ~70 samples in all.
    const auto samples = panel().RollAcquisition.SampleCounter;
    EXPECT_GE(samples, 60);
    EXPECT_EQ(filledRows(), samples) << "the samples from before the change stay";
    // The restarted stream is read in step: no byte of the stopped one is left in front of it.
    for (int row = R() - 4; row <= R(); ++row) {
        EXPECT_NEAR(volts(1, row), 0.4, 0.03) << row;
        EXPECT_NEAR(volts(2, row), -0.3, 0.03) << row;
    }

    // The new hook shares this counter with the old one; left as it was, the second run's first
    // frame 63 would be taken for a restart and no event would be posted.
    stream = 0;
    std::int64_t samplesAtChange = 0;
    rig().port.OnFrame = [&](const Bytes& frame) {
        if (frame[0] != 63 || stream++ > 0) return;
        rig().events.PostAfter(60, [&] {
            changeAt = rig().port.Frames.size();
            panel().TimeBase.setListIndex(k500PerSecond);
        });
        rig().events.PostAfter(200, [&] { panel().StopScan.Press(); });
    };
    // Counted when the stopped stream is over: samples that had arrived before the change are
    // still taken after it.
    rig().port.OnFrame = [&, first = rig().port.OnFrame](const Bytes& frame) {
        // The init-capture copies the earlier hook before this one replaces it, so the call below
        // does not recurse. A counter reading of 0 is not final: it is taken again at the next
        // frame 30.
        if (frame[0] == 30 && changeAt > 0 && samplesAtChange == 0)
            samplesAtChange = panel().RollAcquisition.SampleCounter;
        first(frame);
    };
    panel().RunScan.Press();
    after = framesFrom(changeAt);
    EXPECT_TRUE(contains(after, Bytes{30, 1}));
    // 48 * 256 + 212 = 12500.
    EXPECT_TRUE(contains(after, Bytes{61, 48, 212})) << "period 12500";
    EXPECT_EQ(count(after, 63), 1);
    EXPECT_GE(samplesAtChange, 50);
    // Only what came after the change, at 500 a second.
    const auto since = panel().RollAcquisition.SampleCounter - samplesAtChange;
    // From 60 ms to 200 ms, less about 50 ms for the restart, leaves 90 ms or some 45 samples at
    // 500 a second.
    EXPECT_GE(since, 30);
    // The counter runs on across the change while the trace is cleared, so only the difference
    // matches the rows.
    EXPECT_EQ(filledRows(), since);
    expectIdle();
}

TEST_F(RollRunTest, TheLogTimesGoOnAtTheNewRateAfterATimeBaseChange) {
    emulator::InstrumentConfig config;
    config.nominalUnit = true;
    start(k1000PerSecond, config);
    const fs::path path = logTo("change");
    std::size_t stream = 0;
    rig().port.OnFrame = [&](const Bytes& frame) {
        if (frame[0] != 63 || stream++ > 0) return;
        rig().events.PostAfter(60, [&] { panel().TimeBase.setListIndex(k500PerSecond); });
        rig().events.PostAfter(200, [&] { panel().StopScan.Press(); });
    };
    panel().RunScan.Press();
    const std::vector<std::string> lines = readLines(path);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(panel().RollAcquisition.SampleCounter + 1));
    std::vector<double> times;
    for (std::size_t i = 1; i < lines.size(); ++i) times.push_back(std::stod(fields(lines[i])[0]));
    int fast = 0, slow = 0;
    for (std::size_t i = 1; i < times.size(); ++i) {
        const double step = times[i] - times[i - 1];
        // The tolerance takes up the rounding of times read back from decimal text.
        fast += std::abs(step - 0.001) < 1e-9 ? 1 : 0;
        slow += std::abs(step - 0.002) < 1e-9 ? 1 : 0;
    }
    // Every step is one sample at the rate it was taken at: the times never jump back.
    EXPECT_EQ(fast + slow, static_cast<int>(times.size()) - 1);
    EXPECT_GE(fast, 50);
    EXPECT_GE(slow, 30);
}

TEST_F(RollRunTest, StopWhileASettingGoesOutEndsTheRunWithoutRestartingTheStream) {
    start(k1000PerSecond);
    std::size_t stream = 0, stopAt = 0;
    rig().port.OnFrame = [&](const Bytes& frame) {
        if (frame[0] == 63 && stream++ == 0) rig().events.PostAfter(30, [&] { panel().AmpGain[2].setListIndex(4); });
        // Stop comes while the instrument is still to answer the new gain.
        if (frame[0] == 52 && frame[1] == 2 && stream == 1) {
            stopAt = rig().port.Frames.size();
            // Posted rather than pressed here, because the hook runs while the frame is being
            // sent. The test for stream == 1 above passes over the gain commands sent before the
            // stream has started.
            rig().events.Post([&] { panel().StopScan.Press(); });
        }
    };
    panel().RunScan.Press();
    expectIdle();
    ASSERT_GT(stopAt, 0u);
    const std::vector<Bytes> after = framesFrom(stopAt);
    EXPECT_EQ(count(after, 63), 0);
    EXPECT_EQ(after.back(), Bytes{6});
    EXPECT_EQ(rig().port.Emulated().BytesWaiting(), 0u);
}

TEST_F(RollRunTest, ALogThatCannotBeWrittenAnyMoreIsReportedOnceAndKeepsWhatWasWritten) {
    start(k1000PerSecond);
    const fs::path path = logTo("full");
    // The disk fills up: the file cannot grow beyond 400 bytes.
    std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write beyond the limit fails with an error instead of ending the
    // process. Only the soft limit is lowered, so the old one can be set again without special
    // rights.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 400;
    setrlimit(RLIMIT_FSIZE, &small);
    rig().dialogs.ExpectMessage("Could not write to the log file " + path.string() +
                                    ". Logging has been switched off.\nReason: the file is too large.",
                                MessageResult::Ok, "Could not write file!");
    runFor(100);
    // The limit holds for the whole process, so it is lifted before the checks, whose output may
    // go to a file too.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_TRUE(rig().dialogs.AllUsed());
    EXPECT_FALSE(panel().LogToFile.Checked());
    EXPECT_EQ(prog().LogFileName, "");
    expectIdle();
    EXPECT_GE(panel().RollAcquisition.SampleCounter, 90) << "the run goes on without the log";
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The write that meets the limit still stores the part that fits, so the last line may be cut
    // off anywhere. That is why the text is read here without readLines(), which insists on a
    // closing CR LF.
    ASSERT_EQ(text.size(), 400u);
    EXPECT_EQ(text.substr(0, text.find("\r\n")), kHeader);
    EXPECT_EQ(text.substr(text.find("\r\n") + 2, 2), "0,") << "the first sample is kept";
}

TEST_F(RollRunTest, AStreamFasterThanTheProgramReadsStopsWithOneMessage) {
    emulator::InstrumentConfig config;
    config.faults.rollSpeedup = 10;
    start(k1000PerSecond, config);
    const fs::path path = logTo("fast");
    std::size_t stream = 0;
    rig().port.OnFrame = [&](const Bytes& frame) {
        // The program is held up for a second (a window dragged, say) while 40 kB arrive.
        if (frame[0] == 63 && stream++ == 0) rig().events.PostAfter(50, [&] { rig().clock.Advance(1'000'000'000); });
    };
    rig().dialogs.ExpectMessage(kOverrunText, MessageResult::Ok, "Acquisition Problem");
    panel().RunScan.Press();
    expectIdle();
    EXPECT_TRUE(rig().dialogs.AllUsed());
    const auto samples = panel().RollAcquisition.SampleCounter;
    // 50 ms at ten samples a millisecond are about 500; the 10000 that arrive during the hold-up
    // must not be counted.
    EXPECT_GT(samples, 400) << "the 50 ms before the hold-up, at ten times the rate";
    EXPECT_LT(samples, 600);
    EXPECT_EQ(rig().port.Frames.back(), Bytes{6});
    EXPECT_EQ(rig().port.Emulated().BytesWaiting(), 0u) << "the backlog is thrown away";
    EXPECT_EQ(readLines(path).size(), static_cast<std::size_t>(samples + 1)) << "every sample taken is logged";
}

TEST_F(RollRunTest, ALostLinkEndsTheRunWithoutABoxAndMarksTheGapInTheLog) {
    emulator::InstrumentConfig config;
    // Start-up takes about 300 bytes; then about 100 samples get through.
    config.faults.dieAfterBytes = 700;
    start(k1000PerSecond, config);
    const fs::path path = logTo("lost");
    panel().RunScan.Press();
    EXPECT_TRUE(rig().dialogs.AllUsed());
    EXPECT_EQ(rig().dialogs.History().size(), 1u) << "only the log's file dialog";
    EXPECT_TRUE(panel().ConnectionBanner.Visible());
    EXPECT_FALSE(panel().ScanRunning);
    EXPECT_EQ(prog().ComPortNo, -1);
    EXPECT_FALSE(panel().RunScan.Enabled());
    // Stop is there to call off the run that starts again on reconnection.
    EXPECT_TRUE(panel().StopScan.Enabled());
    EXPECT_TRUE(panel().RollMode.Enabled());
    const auto samples = panel().RollAcquisition.SampleCounter;
    EXPECT_GT(samples, 20);
    EXPECT_LT(samples, 110);
    EXPECT_EQ(filledRows(), samples);
    // Every sample, then the gap line: the time the next sample was due, both channels empty.
    const std::vector<std::string> lines = readLines(path);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(samples + 2));
    // Times start at 0, so after n samples the next is due at n periods: 100 samples at 1 ms end
    // at 0.099 and put the gap line at 0.1. The line count above is the header, the samples and
    // this line.
    EXPECT_EQ(lines.back(), LiveLog::FormatNumber(static_cast<double>(samples) * prog().SecondsPerSample) + ",,");
}

}  // namespace
}  // namespace quarnix
