/*
 * Checks what a menu command does when it arrives in the middle of a continuous run against the
 * emulated instrument: saving or loading a setup ends the run, exporting data leaves it going. The
 * fixture watches the frames the program sends and counts arms and stops by their first byte. On
 * the third arm it posts the test's action into the event queue, and on the sixth it posts a press
 * of Stop, so a run that the action did not end still finishes. A test therefore sets its action
 * first, then calls the blocking run, and afterwards compares the counts with those the action
 * noted.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "files/setup_file.h"
#include "support/emulator_rig.h"
#include "support/program_rig.h"

namespace quarnix {
namespace {

using Bytes = std::vector<std::uint8_t>;
using emulator::ProbeInput;
using emulator::SignalSource;

std::string readFile(const std::filesystem::path& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A continuous run against the emulated unit showing a 1 kHz sine on CH1; a menu command is
// given while the loop waits for a record, as a user would between two records.
class FilesDuringRunTest : public ::testing::Test {
protected:
    FilesDuringRunTest() {
        emulator::InstrumentConfig config;
        config.inputs[0] = ProbeInput{SignalSource::sine(1e3, 2.0), 1.0, true};
        rig = std::make_unique<test::EmulatorRig>(std::move(config));
        prog = &rig->startUp();
        dir =
            std::filesystem::temp_directory_path() / ("quarnix-files-run-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // The actions are posted, not called here, because this callback is entered while the
        // program is still sending a frame. Frames other than arms and stops are ignored.
        rig->port.OnFrame = [this](const Bytes& frame) {
            if (frame[0] == 6) ++stops;
            if (frame[0] != 9) return;
            ++arms;
            if (arms == 3 && atThirdArm) rig->events.Post(atThirdArm);
            if (arms == 6) rig->events.Post([this] { prog->MainPanel.StopScan.Press(); });
        };
    }
    // Removal takes an error code so that it cannot throw out of a destructor. The dialog check
    // sits here so that it covers each test: a queued answer nobody asked for is a failure.
    ~FilesDuringRunTest() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        EXPECT_TRUE(rig->dialogs.AllUsed());
    }
    // The press returns only when the run is over, so whatever should happen during the run must
    // be set up before this call.
    void run() {
        prog->MainPanel.RunCont.Select();
        prog->MainPanel.RunScan.Press();
        EXPECT_FALSE(prog->MainPanel.ScanRunning);
    }

    std::unique_ptr<test::EmulatorRig> rig;
    Program* prog = nullptr;
    std::filesystem::path dir;
    // Read when the third arm is sent; left empty, the run simply goes on to the sixth arm.
    std::function<void()> atThirdArm;
    int arms = 0;
    int stops = 0;
};

// The time base is changed within the run and saved at once, so the file must hold the new value
// 10. The counts are noted before the save: equal arms afterwards prove that the sixth arm never
// came, so the save ended the run and not the fixture.
TEST_F(FilesDuringRunTest, SavingStopsTheRunFirst) {
    int armsAtSave = 0;
    int stopsAtSave = 0;
    atThirdArm = [&] {
        armsAtSave = arms;
        stopsAtSave = stops;
        prog->MainPanel.TimeBase.setListIndex(10);
        rig->dialogs.ExpectSaveFile(FileChoice{(dir / "run").string()});
        prog->MainPanel.MenuSaveSetup->Invoke();
        EXPECT_FALSE(prog->MainPanel.ScanRunning);
    };
    run();
    EXPECT_EQ(arms, armsAtSave) << "no record armed after the save";
    EXPECT_GT(stops, stopsAtSave) << "the instrument was stopped";
    const std::string saved = readFile(dir / "run.qrx");
    EXPECT_NE(saved.find("\"TimeBase.ListIndex\"\r\n10\r\n"), std::string::npos);
}

TEST_F(FilesDuringRunTest, LoadingStopsTheRunAndTheNextRunUsesTheSettings) {
    // A second program, not connected through start-up, supplies a setup file whose time base
    // differs on purpose from the one running.
    test::ProgramRig source;
    source.prog().MainPanel.Init();
    source.prog().MainPanel.TimeBase.setListIndex(11);
    {
        std::ofstream out(dir / "slow.qrx", std::ios::binary);
        out << SetupFile(source.prog()).SetupText();
    }
    int armsAtLoad = 0;
    atThirdArm = [&] {
        armsAtLoad = arms;
        rig->dialogs.ExpectOpenFile(FileChoice{(dir / "slow.qrx").string()});
        rig->dialogs.ExpectMessage("Setup " + (dir / "slow.qrx").string() + " successfully loaded!", MessageResult::Ok,
                                   "Load Setup");
        prog->MainPanel.MenuLoadSetup->Invoke();
        EXPECT_FALSE(prog->MainPanel.ScanRunning);
    };
    run();
    EXPECT_EQ(arms, armsAtLoad);
    EXPECT_EQ(prog->TimeBaseIndex, 11);
    // The next run sends the loaded time base (command 24) to the instrument.
    rig->port.Frames.clear();
    // Without this the second run would load the file again, with no dialog answers queued. The
    // zeroed count gives that run its full six arms.
    atThirdArm = {};
    arms = 0;
    run();
    bool sent = false;
    for (const Bytes& f : rig->port.Frames) sent = sent || (f.size() >= 2 && f[0] == 24 && f[1] == 11);
    EXPECT_TRUE(sent);
}

TEST_F(FilesDuringRunTest, ExportingDoesNotStopTheRun) {
    int armsAtExport = 0;
    std::vector<double> shown;
    atThirdArm = [&] {
        armsAtExport = arms;
        // Copied in the same event as the export, since later records overwrite the trace.
        for (int row = 1; row <= prog->ValidPoints - 2; ++row) shown.push_back(prog->TraceData(row, 2));
        rig->dialogs.ExpectSaveFile(FileChoice{(dir / "run.csv").string()});
        prog->MainPanel.MenuExportData->Invoke();
        EXPECT_TRUE(prog->MainPanel.ScanRunning);
    };
    run();
    EXPECT_GT(arms, armsAtExport) << "the run went on";
    const std::string text = readFile(dir / "run.csv");
    std::vector<double> ch1;
    // Skips the header, then takes the second column of each row: in "0.001,1.2,0.3" the commas
    // are at 5 and 9, so three characters from 6 give 1.2.
    std::size_t start = text.find("\r\n") + 2;
    while (start < text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::size_t second = text.find(',', comma + 1);
        ch1.push_back(std::stod(text.substr(comma + 1, second - comma - 1)));
        start = text.find("\r\n", start) + 2;
    }
    ASSERT_EQ(ch1.size(), shown.size());
    // "1 V/div": 0.2 V a display unit around the centred zero at 50.
    for (std::size_t i = 0; i < ch1.size(); i += 97) EXPECT_NEAR(ch1[i], 0.2 * (shown[i] - 50), 1e-12) << i;
    // The comparison alone would also pass for a flat trace at zero.
    EXPECT_GT(*std::max_element(ch1.begin(), ch1.end()), 0.5) << "the sine was exported";
}

}  // namespace
}  // namespace quarnix
