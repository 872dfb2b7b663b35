// `quarnix capture` as a script runs it: the real binary with no display and no Qt platform plugin
// against the real emulator on a pseudo-terminal; exit status, standard error and the files it
// leaves, and a round trip of its sigrok session through sigrok-cli where that is installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/emulator_process.h"
#include "support/quarnix_command.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs the capture command as a child process against an emulated instrument and judges it by its
// exit status, its standard error and the files it leaves. Each test works in a folder of its own,
// made before its body and removed after it. CSV output is checked as text, while a sigrok session
// is unpacked into floats that are then compared with what sigrok-cli prints. Two tests step in
// while the command runs, one with a signal and one with an unplug order given through the
// emulator's control file.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CaptureCommand : public ::testing::Test {
protected:
    CaptureCommand() {
        // The process id and the test's name together keep test processes that run side by side
        // out of each other's folders.
        m_dir = fs::temp_directory_path() / ("quarnix_capture_e2e_" + std::to_string(getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier process with the same id may have left; a folder that does not
        // exist is no error here.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    // Runs after the test body's locals are destroyed, also when an ASSERT left the body early, so
    // the emulator and command objects are gone before their folder is.
    ~CaptureCommand() override { fs::remove_all(m_dir); }

    fs::path m_dir;
};

// The analog members of a session, by name, as floats.
std::map<std::string, std::vector<float>> sessionSamples(const fs::path& file, std::string& metadata) {
    std::map<std::string, std::vector<float>> members;
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY, &error);
    // A session that does not open gives an empty map and leaves the metadata as it was, so the
    // failure shows in the caller's checks.
    if (!archive) return members;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, i, 0, &stat);
        std::string bytes(stat.size, '\0');
        zip_file_t* member = zip_fopen_index(archive, i, 0);
        zip_fread(member, bytes.data(), stat.size);
        zip_fclose(member);
        if (std::string(stat.name) == "metadata") metadata = bytes;
        if (std::string(stat.name).rfind("analog-", 0) != 0) continue;
        // Four bytes make one sample, in the host's byte order; a remainder would be dropped, so
        // 10 bytes give 2 values.
        std::vector<float> values(bytes.size() / 4);
        std::memcpy(values.data(), bytes.data(), values.size() * 4);
        members[stat.name] = values;
    }
    zip_close(archive);
    return members;
}

TEST_F(CaptureCommand, RecordsToCsvAndToASigrokSessionThatSigrokReadsBack) {
    quarnix::test::EmulatorProcess emulator(QUARNIX_EMULATOR_PATH, {"--ch1", "square:1k:2"});
    ASSERT_FALSE(emulator.device().empty());
    const fs::path csv = m_dir / "r.csv";
    {
        quarnix::test::QuarnixCommand capture({"capture", "--device", emulator.device(), "--ch1", "1,dc", "--timebase",
                                               "0.1ms", "--records", "10", "--output", csv.string()},
                                              m_dir);
        ASSERT_EQ(capture.wait(), 0) << capture.errors();
    }
    const std::string text = readFile(csv);
    std::size_t records = 0;
    // Stepping one past each match keeps find from returning the same one again.
    for (std::size_t at = 0; (at = text.find("\"record\",", at)) != std::string::npos; ++at) ++records;
    EXPECT_EQ(records, 10u);
    EXPECT_NE(text.find("\"time(s)\",\"CH1(V)\",\"REF1(V)\",\"CH2(V)\",\"REF2(V)\"\r\n"), std::string::npos);

    const fs::path sr = m_dir / "r.sr";
    {
        quarnix::test::QuarnixCommand capture({"capture", "--device", emulator.device(), "--ch1", "1,dc", "--timebase",
                                               "0.1ms", "--records", "2", "--output", sr.string()},
                                              m_dir);
        ASSERT_EQ(capture.wait(), 0) << capture.errors();
    }
    std::string metadata;
    const auto members = sessionSamples(sr, metadata);
    // At 0.1 ms/div, 100 kHz is one sample every 10 us, or 10 samples per division.
    EXPECT_NE(metadata.find("samplerate=100 kHz"), std::string::npos) << metadata;
    // Each count is 0 or 1, so the sum is 2 only with both members there; at() below would throw
    // on a missing one.
    ASSERT_EQ(members.count("analog-1-1-1") + members.count("analog-1-1-2"), 2u);
    const std::vector<float>& first = members.at("analog-1-1-1");
    // Checking the two extremes bounds every sample: none may lie outside -1.15 to 1.15 V.
    const auto [low, high] = std::minmax_element(first.begin(), first.end());
    EXPECT_NEAR(*low, -1, 0.15) << "a 2 V square about zero";
    EXPECT_NEAR(*high, 1, 0.15);

    // The checks above have already run by now; the skip leaves out only the comparison with
    // sigrok-cli's print.
    if (system("command -v sigrok-cli >/dev/null 2>&1") != 0) GTEST_SKIP() << "sigrok-cli is not installed";
    const fs::path printed = m_dir / "analog.txt";
    // Debian's sigrok-cli 0.7 ends with status 1 after reading any session, its own demo's too (a
    // reference-count assertion at exit), so what it printed is the verdict.
    [[maybe_unused]] const int status =
        system(("sigrok-cli -i '" + sr.string() + "' -O analog > '" + printed.string() + "' 2>/dev/null").c_str());
    // "CH1: 0.09 V DC", two decimals: each printed value is the stored one, rounded.
    std::vector<float> stream = first;
    // The printed values are matched by position, so the second record's samples must follow the
    // first's.
    stream.insert(stream.end(), members.at("analog-1-1-2").begin(), members.at("analog-1-1-2").end());
    std::stringstream lines(readFile(printed));
    std::size_t ch1 = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("CH1: ", 0) != 0) continue;
        ASSERT_LT(ch1, stream.size());
        // stod stops at the unit, so the scale is taken from the text: "CH1: 90.00 mV" gives 90 *
        // 1e-3 = 0.09.
        const double volts = std::stod(line.substr(5)) * (line.find(" mV") != std::string::npos ? 1e-3 : 1);
        // Rounding to two decimals moves a value by at most 0.005; the last 0.0001 is room for
        // float error.
        ASSERT_NEAR(volts, stream[ch1], 0.0051) << "sample " << ch1 << ": " << line;
        ++ch1;
    }
    // Without this, a print with no CH1 lines at all would pass the loop.
    EXPECT_EQ(ch1, stream.size());
}

TEST_F(CaptureCommand, BadOptionsAreUsageErrorsNamingTheValue) {
    struct Case {
        std::vector<std::string> arguments;
        const char* named;
    };
    for (const Case& c : {
             Case{{"--ch1", "lots", "--records", "1", "--output", "r.csv"}, "--ch1 lots"},
             Case{{"--timebase", "0.1parsec", "--records", "1", "--output", "r.csv"}, "0.1parsec"},
             Case{{"--records", "1", "--output", "r.wav"}, "r.wav"},
             Case{{"--records", "1"}, "--output"},
         }) {
        std::vector<std::string> arguments{"capture"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        quarnix::test::QuarnixCommand capture(arguments, m_dir);
        // Status 2 is for a command line that cannot be used; a valid one whose run fails ends
        // with 1, as below.
        EXPECT_EQ(capture.wait(), 2) << c.named;
        EXPECT_NE(capture.errors().find(c.named), std::string::npos) << capture.errors();
        EXPECT_NE(capture.errors().find("Usage: quarnix capture"), std::string::npos);
    }
    quarnix::test::QuarnixCommand missing(
        {"capture", "--device", (m_dir / "nothing-here").string(), "--records", "1", "--output", "r.csv"}, m_dir);
    EXPECT_EQ(missing.wait(), 1);
    EXPECT_NE(missing.errors().find("nothing-here does not exist"), std::string::npos) << missing.errors();
}

// Counts line ends, so a row still being written is left out, and a file not yet created counts as
// 0.
std::size_t lineCount(const fs::path& file) {
    const std::string text = readFile(file);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST_F(CaptureCommand, SigintEndsARollCaptureWithEverySampleSoFarWritten) {
    quarnix::test::EmulatorProcess emulator(QUARNIX_EMULATOR_PATH, {"--ch2", "dc:0.5"});
    ASSERT_FALSE(emulator.device().empty());
    const fs::path log = m_dir / "roll.csv";
    quarnix::test::QuarnixCommand capture({"capture", "--device", emulator.device(), "--roll", "--timebase", "10ms",
                                           "--seconds", "60", "--output", log.string()},
                                          m_dir);
    // Waits at least 10 s (500 * 20 ms) for the rows before giving up, and goes on as soon as 400
    // lines are there.
    for (int i = 0; i < 500 && lineCount(log) < 400; ++i) std::this_thread::sleep_for(20ms);
    ASSERT_GE(lineCount(log), 400u) << capture.errors();
    capture.signal(SIGINT);
    // The limit is far below the 60 s asked for, so only a capture ended by the signal can meet
    // it.
    ASSERT_EQ(capture.wait(10s), 0) << capture.errors();
    const std::string text = readFile(log);
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << "the last line is whole";
    std::stringstream rows(text);
    std::string row;
    std::getline(rows, row);
    double previous = -1, step = 0;
    std::size_t samples = 0;
    for (; std::getline(rows, row); ++samples) {
        const double t = std::stod(row);
        // The spacing is learned from the first two rows; every later pair must repeat it, so one
        // lost sample would show as a double step.
        if (samples == 1) step = t - previous;
        if (samples > 1) {
            ASSERT_NEAR(t - previous, step, 1e-9) << "no sample missing before row " << samples;
        }
        // The text after the last comma is the row's last column, here CH2 at its steady 0.5 V.
        ASSERT_NEAR(std::stod(row.substr(row.rfind(',') + 1)), 0.5, 0.2) << "a few codes of noise at 1 V/div";
        previous = t;
    }
    // The 400 lines waited for are the heading and 399 samples.
    EXPECT_GE(samples, 399u);
}

TEST_F(CaptureCommand, APulledCableEndsWithStatusOneAndKeepsTheRecordsThatCame) {
    const fs::path control = m_dir / "control";
    quarnix::test::EmulatorProcess emulator(QUARNIX_EMULATOR_PATH, {"--control", control.string()});
    ASSERT_FALSE(emulator.device().empty());
    const fs::path csv = m_dir / "r.csv";
    quarnix::test::QuarnixCommand capture({"capture", "--device", emulator.device(), "--timebase", "1ms", "--records",
                                           "100000", "--output", csv.string()},
                                          m_dir);
    // Gives the command time to connect and write its first record, which the last check looks
    // for.
    std::this_thread::sleep_for(1500ms);
    // The temporary stream closes at the end of this statement, so the order is in the file before
    // the wait begins.
    std::ofstream(control) << "unplug\n";
    ASSERT_EQ(capture.wait(20s), 1) << capture.errors();
    // The number before " of " is left open, since it depends on how many records came before the
    // unplug.
    EXPECT_NE(capture.errors().find(" of 100000 records"), std::string::npos) << capture.errors();
    EXPECT_NE(readFile(csv).find("\"record\",1,"), std::string::npos);
}

}  // namespace
