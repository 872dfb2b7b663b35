// The scripted capture on the whole program and the in-process instrument: what it writes is what
// the window shows and exports for the same settings.
#include "capture/capture_run.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "files/csv_export.h"
#include "files/sigrok_export.h"
#include "support/emulator_rig.h"
#include "support/memory_archive_writer.h"

namespace quarnix {
namespace {

namespace fs = std::filesystem;
using emulator::ProbeInput;
using emulator::SignalSource;

// The steady -0.3 on the second input gives the roll test a value it can check on every row,
// whatever the phase of the square wave on the first.
emulator::InstrumentConfig squareOnCh1() {
    emulator::InstrumentConfig config;
    config.inputs[0] = ProbeInput{SignalSource::square(2000, 2), 1.0, true};
    config.inputs[1] = ProbeInput{SignalSource::dc(-0.3), 1.0, true};
    return config;
}

// Binary mode keeps the line endings exactly as written. A file that cannot be opened reads as an
// empty string, so blocks() then finds no records.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The CSV blocks of a capture: each block's lines after its "record" line, without the blank one.
std::vector<std::vector<std::string>> blocks(const std::string& text) {
    std::vector<std::vector<std::string>> result;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // The carriage return has to go before the empty-line tests below, or the blank line
        // between records would count as a row.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("\"record\",", 0) == 0) {
            result.emplace_back();
        } else if (!line.empty() && !result.empty()) {
            // Lines ahead of the first "record" line have no block to join and are dropped.
            result.back().push_back(line);
        }
    }
    return result;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::stringstream in(text);
    // Without a carriage return, find() gives npos and substr() keeps the whole line. Blank lines
    // stay in the result here, unlike in blocks().
    for (std::string line; std::getline(in, line);) result.push_back(line.substr(0, line.find('\r')));
    return result;
}

// Words are split at white space with no quoting, so a path handed to an option must not contain a
// space.
CaptureOptions parse(const std::string& line) {
    std::vector<std::string> words;
    std::stringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
    const auto parsed = ParseCaptureOptions(words);
    // ADD_FAILURE only records the message. The std::get below then throws, which ends the test
    // before a run can start.
    if (const auto* error = std::get_if<CaptureUsageError>(&parsed)) ADD_FAILURE() << error->text;
    return std::get<CaptureOptions>(parsed);
}

class CaptureRunTest : public ::testing::Test {
protected:
    CaptureRunTest() {
        // A directory named after the test keeps tests from sharing output files, and removing it
        // first clears what an aborted run left behind.
        m_dir = fs::temp_directory_path() /
                ("quarnix_capture_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    ~CaptureRunTest() override { fs::remove_all(m_dir); }

    Program& start(emulator::InstrumentConfig config = squareOnCh1()) {
        m_rig = std::make_unique<test::EmulatorRig>(std::move(config));
        m_rig->archives = &m_archives;
        return m_rig->startUp();
    }
    // start() must have been called, since m_rig is null until then. The call returns only when
    // the run has ended, so anything meant to happen during it has to be queued beforehand.
    CaptureRun::Result capture(const std::string& options) {
        CaptureRun run(m_rig->prog(), parse(options));
        return run.Run();
    }
    std::string path(const std::string& name) const { return (m_dir / name).string(); }

    std::unique_ptr<test::EmulatorRig> m_rig;
    test::MemoryArchiveWriter m_archives;
    fs::path m_dir;
};

TEST_F(CaptureRunTest, RecordsAreWhatTheWindowExportsForTheSameSettings) {
    start();
    const auto result =
        capture("--ch1 0.5,dc --timebase 0.1ms --trigger ch1,rising,0 --records 3 --output " + path("r.csv"));
    ASSERT_EQ(result.status, CaptureRun::Status::Done) << result.message;
    EXPECT_EQ(result.taken, 3);
    const auto captured = blocks(readFile(path("r.csv")));
    ASSERT_EQ(captured.size(), 3u);

    // The same settings by hand in a second program on the same instrument, one record, Export Data.
    test::EmulatorRig byHand(squareOnCh1());
    Program& prog = byHand.startUp();
    MainPanel& mp = prog.MainPanel;
    mp.AmpGain[1].setListIndex(1);
    // Checking the text pins down what the list position means: a reordered list fails here and
    // not later as a puzzling data mismatch.
    ASSERT_EQ(mp.AmpGain[1].Text(), "0.5 V/div");
    mp.TimeBase.setListIndex(8);
    ASSERT_EQ(mp.TimeBase.Text(), "0.1 ms/div");
    mp.TriggerCH1.Select();
    mp.TriggerRising.Select();
    mp.RunSingle.Select();
    mp.RunScan.Press();
    const auto exported = lines(CsvExport(prog).ExportText());
    ASSERT_EQ(captured[0].size(), exported.size());
    EXPECT_EQ(captured[0], exported);
}

TEST_F(CaptureRunTest, ASigrokSessionHoldsTheShownChannelsInVoltsOneChunkPerRecord) {
    Program& prog = start();
    // With CH2 hidden, each record adds one entry: version, metadata and two chunks of CH1 make
    // the four expected below.
    prog.MainPanel.ShowChan[2].setChecked(false);
    const auto result = capture("--ch1 1 --timebase 0.1ms --records 2 --output " + path("r.sr"));
    ASSERT_EQ(result.status, CaptureRun::Status::Done) << result.message;
    const auto& entries = m_archives.Entries;
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_NE(entries[1].data.find("samplerate=100 kHz\ntotal analog=1\nanalog1=CH1\n"), std::string::npos)
        << entries[1].data;
    // The last number in the name counts the chunks, so this is the second record. The number
    // before it is the channel.
    EXPECT_EQ(entries[3].name, "analog-1-1-2");
    // The last record's samples are the CSV export's CH1 column.
    const auto exported = lines(CsvExport(prog).ExportText());
    // Each sample is a four-byte float, and the CSV's heading line is not a sample.
    ASSERT_EQ(entries[3].data.size(), 4 * (exported.size() - 1));
    for (std::size_t i = 1; i < exported.size(); ++i) {
        const double csv = std::stod(exported[i].substr(exported[i].find(',') + 1));
        std::uint32_t bits = 0;
        // The bytes sit in a string with no alignment promise, so they are copied out. Row i pairs
        // with sample i - 1 because row 0 is the heading.
        std::memcpy(&bits, entries[3].data.data() + 4 * (i - 1), 4);
        ASSERT_NEAR(std::bit_cast<float>(bits), csv, 1e-6) << "row " << i;
    }
    EXPECT_TRUE(fs::exists(path("r.sr")));
}

TEST_F(CaptureRunTest, ARollStreamKeepsEverySampleAtTheStreamsTimes) {
    start();
    const auto result = capture("--roll --timebase 10ms --ch1 1 --ch2 1 --seconds 0.5 --output " + path("roll.csv"));
    ASSERT_EQ(result.status, CaptureRun::Status::Done) << result.message;
    const auto rows = lines(readFile(path("roll.csv")));
    ASSERT_EQ(rows.front(), "\"time(s)\",\"CH1(V)\",\"CH2(V)\"");
    // Read after the capture, because the step follows from the time base the options select.
    const double step = m_rig->prog().SecondsPerSample;
    // Rounded, not truncated: a quotient landing just under a whole number would otherwise lose a
    // sample.
    const auto wanted = std::llround(0.5 / step);
    ASSERT_EQ(static_cast<long long>(rows.size()) - 1, wanted);
    EXPECT_EQ(result.taken, wanted);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        // std::stod stops at the first comma and so yields the time column. Row 1 must be at zero
        // and row 11 at ten steps.
        ASSERT_NEAR(std::stod(rows[i]), static_cast<double>(i - 1) * step, 1e-9) << "no sample missing at row " << i;
        const double ch2 = std::stod(rows[i].substr(rows[i].rfind(',') + 1));
        ASSERT_NEAR(ch2, -0.3, 0.1) << "row " << i;
    }
}

TEST_F(CaptureRunTest, ALostLinkEndsWithAFailureAndKeepsWhatCame) {
    start();
    // Queued before the capture starts; it must strike after the first record and before the
    // thousandth for the bounds below to hold.
    m_rig->events.PostAfter(200, [this] { m_rig->port.Emulated().Unplug(); });
    const auto result = capture("--timebase 1ms --records 1000 --output " + path("r.csv"));
    EXPECT_EQ(result.status, CaptureRun::Status::Failed);
    EXPECT_GT(result.taken, 0);
    EXPECT_LT(result.taken, 1000);
    EXPECT_NE(result.message.find(std::to_string(result.taken) + " of 1000 records"), std::string::npos)
        << result.message;
    // The file must hold exactly as many records as the result reports.
    EXPECT_EQ(blocks(readFile(path("r.csv"))).size(), static_cast<std::size_t>(result.taken));
}

TEST_F(CaptureRunTest, SettingsTheInstrumentDoesNotHaveAreUsageErrorsAndNothingIsWritten) {
    start();
    struct Case {
        std::string options;
        CaptureRun::Status status;
        const char* named;
    };
    // These options all parse, so the refusal comes from the run itself. At 0.1 V/div a trigger
    // level of 5 V lies 50 divisions from zero. A setup file that is not there counts as a
    // failure, not as wrong usage.
    for (const Case& c : {
             Case{"--ch1 0.3", CaptureRun::Status::Usage, "--ch1"},
             Case{"--ch2 10,x1", CaptureRun::Status::Usage, "0.5 V/div"},
             Case{"--timebase 3ms", CaptureRun::Status::Usage, "--timebase"},
             Case{"--average 3", CaptureRun::Status::Usage, "--average 3"},
             Case{"--ch1 0.1 --trigger ch1,rising,5", CaptureRun::Status::Usage, "outside the screen"},
             Case{"--setup " + path("missing.qrx"), CaptureRun::Status::Failed, "missing.qrx"},
         }) {
        SCOPED_TRACE(c.options);
        const auto result = capture(c.options + " --records 1 --output " + path("bad.csv"));
        EXPECT_EQ(result.status, c.status);
        EXPECT_NE(result.message.find(c.named), std::string::npos) << result.message;
        EXPECT_FALSE(fs::exists(path("bad.csv")));
    }
}

TEST_F(CaptureRunTest, TheWindowExportsTheRecordOnDisplayAsASigrokSession) {
    Program& prog = start();
    MainPanel& mp = prog.MainPanel;
    mp.RunSingle.Select();
    mp.RunScan.Press();
    // The answer must be scripted before the menu entry is invoked. The chosen name has no
    // extension, and the check below expects the export to add ".sr".
    m_rig->dialogs.ExpectSaveFile(FileChoice{path("shown"), 1});
    mp.MenuExportSigrok->Invoke();
    ASSERT_TRUE(fs::exists(path("shown.sr")));
    ASSERT_EQ(m_archives.Entries.size(), 4u) << "version, metadata and both shown channels";
    EXPECT_EQ(m_archives.Entries[3].name, "analog-1-2-1");
    // Two of the valid points are left out of the export: 1002 points would give 1000 samples, or
    // 4000 bytes.
    EXPECT_EQ(m_archives.Entries[3].data.size(), 4u * static_cast<std::size_t>(prog.ValidPoints - 2));

    // With the spectrum on, the export is expected to answer with a message, so no second file
    // choice is scripted.
    mp.DoFFT.setChecked(true);
    m_rig->dialogs.ExpectMessage(SigrokExport::kSpectrumText);
    mp.MenuExportSigrok->Invoke();
}

}  // namespace
}  // namespace quarnix
