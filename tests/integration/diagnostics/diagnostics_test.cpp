// The diagnostic report and the wire recording on the whole program and the in-process instrument,
// reached through their menu entries as a user reaches them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "diagnostics/diagnostic_actions.h"
#include "diagnostics/diagnostic_report.h"
#include "support/emulator_rig.h"

namespace quarnix {
namespace {

namespace fs = std::filesystem;

// Stream buffer iterators copy the file character by character, so whitespace and line ends
// survive. A file that cannot be opened gives an empty string, so a missing output shows up as a
// failed expectation in the test.
std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DiagnosticsTest : public ::testing::Test {
protected:
    DiagnosticsTest() {
        // The process id and the test name together keep tests that run side by side out of each
        // other's folder.
        m_dir = fs::temp_directory_path() / ("quarnix_diag_" + std::to_string(getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Creates m_dir as the parent too. The rule file and the dev, lock and proc folders named
        // in start() are not made, hence "not there" for the rule in the expected report.
        fs::create_directories(m_dir / "sys");
        std::ofstream(m_dir / "os-release") << "NAME=Test\nPRETTY_NAME=\"Test OS 1\"\n";
    }
    // The body runs before the members are destroyed, so the folder goes while m_rig still exists.
    ~DiagnosticsTest() override { fs::remove_all(m_dir); }

    // Points the report at the test's own folder instead of the machine's files, so call it before
    // building a report. The returned program belongs to m_rig.
    Program& start() {
        Program& prog = m_rig.startUp();
        ReportContext& context = prog.DiagnosticContext;
        context.programVersion = "9.9";
        context.toolkitVersion = "test";
        context.osRelease = (m_dir / "os-release").string();
        context.ruleLocations = {(m_dir / "70-quarnix.rules").string()};
        context.folders = {(m_dir / "sys").string(), (m_dir / "dev").string(), (m_dir / "lock").string(),
                           (m_dir / "proc").string()};
        return prog;
    }

    test::EmulatorRig m_rig;
    fs::path m_dir;
};

TEST_F(DiagnosticsTest, TheReportTellsTheSystemTheInstrumentItsRecordAndWhatHappened) {
    Program& prog = start();
    const std::string report = BuildDiagnosticReport(prog, prog.DiagnosticContext);
    for (const char* expected : {
             "Quarnix II diagnostic report\n",
             "quarnix 9.9\ntoolkit: Qt test\n",
             "os: Test OS 1\n",
             "[serial devices]\n(none)\n",
             "70-quarnix.rules: not there\n",
             "the rule is not installed",
             "device: /dev/pts/7\nidentification: QUARNIX\nScope Firmware Version",
             "compensation record (128 words, hex): valid marker\n",
             "probe /dev/pts/7: answered 7 bytes (the instrument)",
             "connected on /dev/pts/7",
         })
        EXPECT_NE(report.find(expected), std::string::npos) << expected << "\n---\n" << report;
    // Eight rows of sixteen words; the marker 12345 (0x3039) last.
    EXPECT_NE(report.find(" 3039\n\n[events"), std::string::npos) << report;
    // Passing a null pointer to find is undefined, so an unset HOME is replaced by a path the
    // report does not hold.
    EXPECT_EQ(report.find(getenv("HOME") ? getenv("HOME") : "/nonexistent-home"), std::string::npos)
        << "no home folder in a report";

    // Unplugging comes first, so that the scan is what meets the dead link; the second report must
    // then show both the new state and the event.
    m_rig.port.Emulated().Unplug();
    prog.MainPanel.RunScan.Press();
    const std::string after = BuildDiagnosticReport(prog, prog.DiagnosticContext);
    EXPECT_NE(after.find("[instrument]\nnot connected\n"), std::string::npos) << after;
    EXPECT_NE(after.find("link lost on /dev/pts/7"), std::string::npos) << after;
}

TEST_F(DiagnosticsTest, TheMenusRecordTheWireAndSaveTheReport) {
    Program& prog = start();
    MainPanel& mp = prog.MainPanel;
    // The answer has to be queued before the menu entry asks for it. The name has no extension,
    // yet wire.txt is read back below, so the added extension is covered too.
    m_rig.dialogs.ExpectSaveFile(FileChoice{(m_dir / "wire").string(), 1});
    mp.MenuRecordWire->Invoke();
    EXPECT_TRUE(mp.MenuRecordWire->Checked());
    EXPECT_EQ(mp.StatusBar.PermanentText(), DiagnosticActions::kRecordingText);
    // One scan while recording supplies the traffic in both directions that the " > " and " < "
    // checks look for.
    mp.RunSingle.Select();
    mp.RunScan.Press();
    // The same entry stops the recording, and the file is read only afterwards because its closing
    // line is expected.
    mp.MenuRecordWire->Invoke();
    EXPECT_FALSE(mp.MenuRecordWire->Checked());
    EXPECT_EQ(mp.StatusBar.PermanentText(), "");
    const std::string wire = readFile(m_dir / "wire.txt");
    // Searching backwards from position 0 can match only at the very start, so 0 means that the
    // file begins with this header.
    EXPECT_EQ(wire.rfind("# quarnix wire recording, format 1\n# program Version", 0), 0u) << wire;
    EXPECT_NE(wire.find("# device /dev/pts/7"), std::string::npos);
    EXPECT_NE(wire.find("# firmware 1.7 block"), std::string::npos);
    EXPECT_NE(wire.find(" > "), std::string::npos);
    EXPECT_NE(wire.find(" < "), std::string::npos);
    EXPECT_NE(wire.find("# end of recording\n"), std::string::npos);

    // Saved after the recording and with the link still up, so the report must hold the
    // recording's start event and the connected device.
    m_rig.dialogs.ExpectSaveFile(FileChoice{(m_dir / "report").string(), 1});
    mp.MenuDiagnosticReport->Invoke();
    const std::string report = readFile(m_dir / "report.txt");
    EXPECT_NE(report.find("wire recording started"), std::string::npos) << report;
    EXPECT_NE(report.find("[instrument]\ndevice: /dev/pts/7"), std::string::npos);
}

}  // namespace
}  // namespace quarnix
