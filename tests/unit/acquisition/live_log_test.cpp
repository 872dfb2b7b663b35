/*
 * Checks a CSV log of two-channel samples at two levels: the log class writing straight to disk,
 * and the main window's log option in roll mode, where a scripted save dialog supplies the path.
 * Fixture tests queue the dialog's answers first and then toggle the option, since a dialog nobody
 * expected fails the test. The option's tick, the program's log file name and the acquisition's
 * open state have to agree after a toggle, and the bytes read back from disk confirm them.
 */
#include "acquisition/live_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "acquisition/roll_acquisition.h"
#include "support/panel_fixture.h"

namespace quarnix {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    // Binary mode keeps each CR LF as two bytes on platforms that would translate it. A file that
    // cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh directory per test, removed afterwards.
class TempDir {
public:
    TempDir() {
        // The test info exists only while a test runs, so this object belongs in a test body or
        // fixture. The suite's name is not part of the path, so test names must differ between
        // suites that use it.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_path = fs::temp_directory_path() / ("quarnix_live_log_" + std::string(info->name()));
        // Clears what an interrupted run may have left; a path that does not exist is no error
        // here.
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~TempDir() { fs::remove_all(m_path); }
    fs::path operator/(const std::string& name) const { return m_path / name; }

private:
    fs::path m_path;
};

TEST(LiveLogTest, WritesTheHeaderAndOneCommaSeparatedLinePerSampleWithCrLf) {
    // Locals are destroyed in reverse order, so the log goes before the directory that holds its
    // file.
    TempDir dir;
    LiveLog log;
    ASSERT_TRUE(log.Open((dir / "run1.csv").string()));
    EXPECT_TRUE(log.IsOpen());
    EXPECT_TRUE(log.Append(0, 0.5, -0.25));
    // In doubles 0.1 * 3 is slightly more than 0.3, so the expected "0.3" also proves that the
    // last digits are rounded away.
    EXPECT_TRUE(log.Append(0.1 * 3, 1.25, 0));
    // The file holds every line while it is still open.
    EXPECT_EQ(readFile(dir / "run1.csv"),
              "\"time(s)\",\"CH1(V)\",\"CH2(V)\"\r\n"
              "0,0.5,-0.25\r\n"
              "0.3,1.25,0\r\n");
    log.Close();
    EXPECT_FALSE(log.IsOpen());
}

TEST(LiveLogTest, NumbersUseAPeriodAndStayShort) {
    struct Case {
        double value;
        const char* text;
    };
    // Negative zero loses its sign, and 0.2 / 1.01 is cut to 15 significant digits. 2592000 must
    // stay in plain form, where a six-digit format would give 2.592e+06, while 1e-5 does take an
    // exponent.
    for (const Case& c : {Case{0, "0"}, Case{-0.0, "0"}, Case{128.25, "128.25"}, Case{0.99609375, "0.99609375"},
                          Case{2 * 0.1 / 1.01, "0.198019801980198"}, Case{-12.5, "-12.5"}, Case{1e-5, "1e-05"},
                          Case{7200 * 360.0, "2592000"}})
        EXPECT_EQ(LiveLog::FormatNumber(c.value), c.text) << c.value;
}

TEST(LiveLogTest, APathThatCannotBeWrittenOpensNothing) {
    TempDir dir;
    LiveLog log;
    EXPECT_FALSE(log.Open((dir / "missing" / "run1.csv").string()));
    EXPECT_FALSE(log.IsOpen());
    // A device that accepts the open but refuses every byte.
    fs::create_symlink("/dev/full", dir / "full.csv");
    // Opening the device succeeds and only writing fails, so Open can return false here only if it
    // gets the header out before it reports success.
    EXPECT_FALSE(log.Open((dir / "full.csv").string()));
    EXPECT_FALSE(log.IsOpen());
}

// "Log to file" in roll mode, without an instrument.
class LogToFileTest : public test::PanelTest {
protected:
    // Scope mode disables the log option, so roll mode has to be chosen before a test can toggle
    // it.
    LogToFileTest() { mp.RollMode.Select(); }
    // Queues a single answer: call it before each toggle that switches logging on. Switching off
    // asks for no file.
    void choose(const fs::path& path) { rig.dialogs.ExpectSaveFile(FileChoice{path.string(), 1}); }

    TempDir dir;
    RollAcquisition& roll = mp.RollAcquisition;
};

constexpr char kHeader[] = "\"time(s)\",\"CH1(V)\",\"CH2(V)\"\r\n";

TEST_F(LogToFileTest, AddsTheCsvExtensionUnlessTheNameHasItInAnyCase) {
    struct Case {
        const char* chosen;
        const char* created;
    };
    // The extension is compared without regard to case and the chosen spelling is kept. Another
    // extension is not replaced: run4.txt becomes run4.txt.csv.
    for (const Case& c : {Case{"run1", "run1.csv"}, Case{"RUN2.CSV", "RUN2.CSV"}, Case{"run3.Csv", "run3.Csv"},
                          Case{"run4.txt", "run4.txt.csv"}}) {
        choose(dir / c.chosen);
        mp.LogToFile.Toggle();
        EXPECT_EQ(prog.LogFileName, (dir / c.created).string());
        EXPECT_TRUE(roll.LiveLogOpen());
        EXPECT_EQ(readFile(dir / c.created), kHeader);
        mp.LogToFile.Toggle();
        EXPECT_FALSE(roll.LiveLogOpen());
        EXPECT_EQ(prog.LogFileName, "");
    }
    EXPECT_TRUE(rig.dialogs.AllUsed());
}

TEST_F(LogToFileTest, AnExistingFileIsOverwrittenOnlyAfterYes) {
    const fs::path path = dir / "old.csv";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // option is toggled.
    std::ofstream(path) << "keep me";
    const std::string question = "File " + path.string() + " already exists! Overwrite?";

    choose(path);
    rig.dialogs.ExpectMessage(question, MessageResult::No, "Warning");
    mp.LogToFile.Toggle();
    EXPECT_FALSE(mp.LogToFile.Checked());
    EXPECT_EQ(prog.LogFileName, "");
    EXPECT_EQ(readFile(path), "keep me");

    choose(path);
    rig.dialogs.ExpectMessage(question, MessageResult::Yes, "Warning");
    mp.LogToFile.Toggle();
    EXPECT_TRUE(mp.LogToFile.Checked());
    EXPECT_EQ(prog.LogFileName, path.string());
    // The header alone shows that the old text was replaced, not appended to.
    EXPECT_EQ(readFile(path), kHeader);
    EXPECT_TRUE(rig.dialogs.AllUsed());
}

TEST_F(LogToFileTest, AFileThatCannotBeCreatedIsReportedWithTheReasonAndLoggingStaysOff) {
    // A regular file to stand where the second case's path needs a folder.
    std::ofstream(dir / "plain.txt") << "x";
    // Each path fails for a different cause. The last name has 300 + 4 = 304 characters, more than
    // the 255 bytes that common file systems allow.
    const std::pair<fs::path, std::string> cases[] = {
        {dir / "no" / "such" / "dir.csv", "the folder does not exist"},
        {dir / "plain.txt" / "x.csv", "a part of the path is not a folder"},
        {dir / (std::string(300, 'n') + ".csv"), "the name is too long"},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(reason);
        choose(path);
        rig.dialogs.ExpectMessage("Make sure the file is not already open in another program.\nReason: " + reason + ".",
                                  MessageResult::Ok, "Could not open file!");
        mp.LogToFile.Toggle();
        EXPECT_FALSE(mp.LogToFile.Checked());
        EXPECT_FALSE(roll.LiveLogOpen());
        EXPECT_EQ(prog.LogFileName, "");
    }
    EXPECT_TRUE(rig.dialogs.AllUsed());
}

TEST_F(LogToFileTest, ACancelledDialogLeavesLoggingOffWithoutAMessage) {
    // No message is scripted, so a message box shown after the cancel would fail the test.
    rig.dialogs.ExpectSaveFile(std::nullopt);
    mp.LogToFile.Toggle();
    EXPECT_FALSE(mp.LogToFile.Checked());
    EXPECT_EQ(prog.LogFileName, "");
    EXPECT_TRUE(rig.dialogs.AllUsed());
}

TEST_F(LogToFileTest, ScopeModeAndProgramExitCloseTheLog) {
    choose(dir / "a");
    mp.LogToFile.Toggle();
    ASSERT_TRUE(roll.LiveLogOpen());
    mp.ScopeMode.Select();
    EXPECT_FALSE(roll.LiveLogOpen());
    EXPECT_FALSE(mp.LogToFile.Enabled());
    EXPECT_EQ(prog.LogFileName, "");

    // Logging does not resume with the mode; it takes a new choice of file.
    mp.RollMode.Select();
    choose(dir / "b");
    mp.LogToFile.Toggle();
    ASSERT_TRUE(roll.LiveLogOpen());
    mp.Form_Unload();
    EXPECT_FALSE(roll.LiveLogOpen());
    EXPECT_EQ(readFile(dir / "b.csv"), kHeader);
}

}  // namespace
}  // namespace quarnix
