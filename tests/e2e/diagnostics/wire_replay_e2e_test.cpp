// A wire recording made against the emulator becomes a test: replayed by quarnix-emulator
// --replay into a second run of the program, it must give the same records. And the diagnostic
// report on a machine without a display or an instrument.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/emulator_process.h"
#include "support/quarnix_command.h"

namespace {

namespace fs = std::filesystem;
using quarnix::test::EmulatorProcess;
using quarnix::test::QuarnixCommand;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The capture's output without its record lines, which carry the wall-clock time.
std::string withoutRecordLines(const std::string& text) {
    std::stringstream in(text);
    std::string kept;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("\"record\",", 0) != 0) kept += line + "\n";
    return kept;
}

class WireReplayE2E : public ::testing::Test {
protected:
    WireReplayE2E() {
        m_dir = fs::temp_directory_path() / ("quarnix_replay_" + std::to_string(getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    ~WireReplayE2E() override { fs::remove_all(m_dir); }

    // A capture on the device with these settings into the output; its exit status.
    int capture(const std::string& device, std::vector<std::string> settings, const fs::path& output,
                const std::string& recording = {}) {
        std::vector<std::string> arguments{"capture", "--device", device};
        arguments.insert(arguments.end(), settings.begin(), settings.end());
        arguments.insert(arguments.end(), {"--output", output.string()});
        if (!recording.empty()) arguments.insert(arguments.end(), {"--record-wire", recording});
        QuarnixCommand run(arguments, m_dir);
        const int status = run.wait();
        EXPECT_EQ(status, 0) << run.errors();
        return status;
    }

    fs::path m_dir;
};

TEST_F(WireReplayE2E, ARecordedSessionReplaysIntoTheSameRecords) {
    struct Case {
        const char* name;
        std::vector<std::string> settings;
    };
    for (const Case& c :
         {Case{"records at 0.1 ms/div", {"--ch1", "1,dc", "--timebase", "0.1ms", "--records", "3"}},
          Case{"records at 2 ms/div", {"--timebase", "2ms", "--trigger", "ch1,falling", "--records", "2"}},
          Case{"a roll stretch", {"--roll", "--timebase", "10ms", "--seconds", "0.5"}}}) {
        SCOPED_TRACE(c.name);
        const fs::path recording = m_dir / "wire.txt";
        {
            EmulatorProcess emulator(QUARNIX_EMULATOR_PATH, {"--ch1", "square:1k:2", "--ch2", "sine:300:1"});
            ASSERT_FALSE(emulator.device().empty());
            ASSERT_EQ(capture(emulator.device(), c.settings, m_dir / "first.csv", recording.string()), 0);
        }
        const std::string wire = readFile(recording);
        // Start-up's probe and the compensation record's read are in it, under the header.
        EXPECT_NE(wire.find("> 04\n"), std::string::npos);
        EXPECT_NE(wire.find("# firmware 1.7 block"), std::string::npos);
        // As fast as the host goes: a replay at the recorded times is timed in the replay's own
        // tests, since a machine under load cannot keep a real-time schedule to the millisecond.
        {
            EmulatorProcess replay(QUARNIX_EMULATOR_PATH, {"--replay", recording.string(), "--replay-fast"});
            ASSERT_FALSE(replay.device().empty());
            ASSERT_EQ(capture(replay.device(), c.settings, m_dir / "again.csv"), 0);
            EXPECT_EQ(withoutRecordLines(readFile(m_dir / "again.csv")),
                      withoutRecordLines(readFile(m_dir / "first.csv")));
        }
    }
}

TEST_F(WireReplayE2E, TheReplayTellsWhereTheHostDeparts) {
    const fs::path recording = m_dir / "wire.txt";
    {
        EmulatorProcess emulator(QUARNIX_EMULATOR_PATH);
        ASSERT_EQ(
            capture(emulator.device(), {"--timebase", "0.1ms", "--records", "1"}, m_dir / "a.csv", recording.string()),
            0);
    }
    const fs::path errors = m_dir / "replay-errors.txt";
    const pid_t replay = fork();
    if (replay == 0) {
        freopen(errors.c_str(), "w", stderr);
        freopen((m_dir / "replay-out.txt").c_str(), "w", stdout);
        execl(QUARNIX_EMULATOR_PATH, QUARNIX_EMULATOR_PATH, "--replay", recording.c_str(), "--replay-fast",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string device;
    for (int i = 0; i < 200 && device.empty(); ++i) {
        usleep(10'000);
        const std::string banner = readFile(m_dir / "replay-out.txt");
        const std::string prefix = "quarnix-emulator: serving on ";
        if (banner.rfind(prefix, 0) == 0 && banner.find('\n') != std::string::npos)
            device = banner.substr(prefix.size(), banner.find('\n') - prefix.size());
    }
    ASSERT_FALSE(device.empty());
    // Another time base than recorded: the host's settings frames differ.
    QuarnixCommand run(
        {"capture", "--device", device, "--timebase", "1ms", "--records", "1", "--output", (m_dir / "b.csv").string()},
        m_dir);
    run.wait(std::chrono::seconds(20));
    kill(replay, SIGTERM);
    waitpid(replay, nullptr, 0);
    const std::string said = readFile(errors);
    EXPECT_NE(said.find("quarnix-emulator: the host departs from the recording at its byte "), std::string::npos)
        << said;
    EXPECT_NE(said.find("expected "), std::string::npos);
}

TEST_F(WireReplayE2E, DiagnoseReportsWithoutADisplayOrAnInstrument) {
    // A small system of its own: the machine's real folders stay out of the test.
    const fs::path root = m_dir / "root";
    fs::create_directories(root / "etc");
    fs::create_directories(root / "sys/class/tty");
    std::ofstream(root / "etc/os-release") << "PRETTY_NAME=\"Bench OS 3\"\n";
    setenv("QUARNIX_SYSTEM_ROOT", root.c_str(), 1);
    QuarnixCommand toTerminal({"--diagnose"}, m_dir);
    unsetenv("QUARNIX_SYSTEM_ROOT");
    ASSERT_EQ(toTerminal.wait(), 0) << toTerminal.errors();
    const std::string report = toTerminal.output();
    for (const char* section : {"Quarnix II diagnostic report", "[program]", "toolkit: Qt ", "os: Bench OS 3\n",
                                "kernel: ", "groups of this user: ", "[serial devices]\n(none)", "[udev rule]",
                                "[instrument]\nnot connected", "[events (latest last)]"})
        EXPECT_NE(report.find(section), std::string::npos) << section << "\n" << report;
    EXPECT_TRUE(toTerminal.errors().empty()) << toTerminal.errors();

    setenv("QUARNIX_SYSTEM_ROOT", root.c_str(), 1);
    QuarnixCommand toFile({"--diagnose", (m_dir / "report.txt").string()}, m_dir);
    unsetenv("QUARNIX_SYSTEM_ROOT");
    ASSERT_EQ(toFile.wait(), 0) << toFile.errors();
    EXPECT_EQ(readFile(m_dir / "report.txt").rfind("Quarnix II diagnostic report\n", 0), 0u);
}

}  // namespace
