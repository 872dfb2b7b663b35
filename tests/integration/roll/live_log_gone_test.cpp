/*
 * Checks that a roll run gives up its log once the file or its folder has disappeared. start()
 * builds a fresh emulated rig, opens the log through a queued dialog answer and adds an observer
 * that stamps the clock when the check box goes off. The test queues the expected message, the
 * removal and Stop before it presses RunScan, because the run takes place inside that press; the
 * two time stamps are compared afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "support/emulator_rig.h"

namespace quarnix {
namespace {

namespace fs = std::filesystem;

// Roll mode with "Log to file" into a folder of its own; the folder (or the file) goes away while
// the run goes on. Logging stops with the write failure's message within 2 s, whatever the rate.
class LiveLogGoneTest : public ::testing::Test {
protected:
    void start(int timeBase) {
        m_rig = std::make_unique<test::EmulatorRig>();
        Program& prog = m_rig->startUp();
        ASSERT_NE(prog.ComPortNo, -1);
        MainPanel& panel = prog.MainPanel;
        panel.RollMode.Select();
        panel.TimeBase.setListIndex(timeBase);
        m_dir = fs::temp_directory_path() /
                ("quarnix_gone_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "logs");
        m_rig->dialogs.ExpectSaveFile(FileChoice{(m_dir / "logs" / "run").string(), 1});
        panel.LogToFile.Toggle();
        ASSERT_TRUE(panel.LogToFile.Checked());
        // Added after the box has been switched on. The !m_offAtNs test keeps the first
        // switch-off, so a later property change cannot move the measured time.
        panel.LogToFile.AddObserver([this, &panel](ui::Control&, ui::Property) {
            if (!panel.LogToFile.Checked() && !m_offAtNs) m_offAtNs = m_rig->clock.NowNanoseconds();
        });
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::unique_ptr<test::EmulatorRig> m_rig;
    fs::path m_dir;
    std::optional<std::int64_t> m_offAtNs;
};

TEST_F(LiveLogGoneTest, AFolderOrFileRemovedStopsLoggingWithinTwoSeconds) {
    struct Case {
        const char* name;
        int timeBase;  // roll list index
        bool folder;   // the whole folder, or the file alone
        const char* reason;
    };
    const Case cases[] = {
        {"folder at 1000 samples a second", 0, true, "the folder was removed"},
        {"folder at one sample a second", 9, true, "the folder was removed"},
        {"file at 10 samples a second", 6, false, "the file was removed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One fixture object serves all the cases and the observer writes only into an empty
        // value: without the reset a later case would compare the previous rig's time.
        m_offAtNs.reset();
        start(c.timeBase);
        const fs::path log = m_dir / "logs" / "run.csv";
        std::int64_t removedAtNs = 0;
        m_rig->dialogs.ExpectMessage("Could not write to the log file " + log.string() +
                                         ". Logging has been switched off.\nReason: " + c.reason + ".",
                                     MessageResult::Ok, "Could not write file!");
        m_rig->events.PostAfter(1500, [&] {
            removedAtNs = m_rig->clock.NowNanoseconds();
            fs::remove_all(c.folder ? m_dir / "logs" : log);
        });
        // Stop comes 3.5 s after the removal, beyond the 2 s allowed, so logging that ended only
        // with the run would fail the limit below.
        m_rig->events.PostAfter(5000, [&] { m_rig->prog().MainPanel.StopScan.Press(); });
        m_rig->prog().MainPanel.RunScan.Press();
        EXPECT_TRUE(m_rig->dialogs.AllUsed());
        ASSERT_TRUE(m_offAtNs.has_value());
        EXPECT_LE(*m_offAtNs - removedAtNs, 2'000'000'000);
        EXPECT_EQ(m_rig->prog().LogFileName, "");
        EXPECT_FALSE(m_rig->prog().MainPanel.RollAcquisition.LiveLogOpen());
        TearDown();
    }
}

}  // namespace
}  // namespace quarnix
