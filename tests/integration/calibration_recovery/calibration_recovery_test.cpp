// A calibration is never lost: a save torn by a pulled cable, a unit whose stored record is
// damaged, and a compensation run whose window is closed half-way, all on the emulated unit with
// the program's data folder in a temporary place.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "calibration/calibration_store.h"
#include "calibration/level_compensation.h"
#include "emulator/instrument.h"
#include "link/quarnix_startup.h"
#include "program.h"
#include "support/emulated_port.h"
#include "support/fake_device_finder.h"
#include "support/memory_settings.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_event_queue.h"
#include "support/virtual_clock.h"

namespace quarnix {
namespace {

constexpr char kLostLink[] =
    "The oscilloscope does not respond. Please check the USB connection and restart the program.";
constexpr char kSaveFailed[] = "The compensation values could not be saved into the oscilloscope!";
constexpr char kSaved[] = "Compensation values saved into oscilloscope!";
constexpr char kKeptOffer[] =
    "The compensation values shown have not been saved into the oscilloscope: the last save did not finish.\r\n\r\n"
    "They are kept. Do you want to save them now (Save Values to Scope)?";
constexpr char kNeverCalibrated[] = "The oscilloscope has never been calibrated!";
constexpr char kDefaults[] = "Do you really want to restore all values to their default?";

class CalibrationRecovery : public ::testing::Test {
protected:
    CalibrationRecovery() {
        // A folder left by an interrupted run of the same test would bring its backups along, and
        // the count of exactly one backup would no longer hold.
        std::filesystem::remove_all(dataFolder);
        devices.AddDevice(SerialDevice{"/dev/pts/3", 1000, false}, std::nullopt);
        emulator::InstrumentConfig config;
        config.seed = 30;
        config.log = [](const std::string&) {};
        port = std::make_unique<test::EmulatedPort>(clock, std::move(config));
        events.SetNextEventHint([this] { return port->NextEventNanoseconds(); });
        events.SetHangLimitSeconds(30);
        // Allowed, not expected: only a test that pulls the cable has reason to see this message,
        // and AllUsed must not depend on it.
        dialogs.AllowMessage(kLostLink);
    }
    ~CalibrationRecovery() override {
        // The queue holds timers that are members of the program's main panel, so it has to drop
        // them before the program is destroyed. The folder goes last, once no program is left to
        // use it.
        events.ForgetTimers();
        prog.reset();
        std::filesystem::remove_all(dataFolder);
    }
    // The program started (again) on the unit, with the same data folder.
    void start() {
        events.ForgetTimers();
        // Destroyed before the new one is built; a plain assignment would construct the second
        // Program while the first still held the same port and folder. The unit, settings, clock
        // and dialog history belong to the fixture and carry over, which makes this a restart
        // rather than a fresh setup.
        prog.reset();
        prog = std::make_unique<Program>(
            Platform{*port, devices, settings, clock, events, dialogs, nullptr, nullptr, dataFolder.string()});
        events.AddTimer(prog->MainPanel.LinkWatchTimer);
        events.AddTimer(prog->MainPanel.NoticeTimer);
        Quarnix_Startup(*prog).Main();
        ASSERT_NE(prog->ComPortNo, -1);
    }
    void waitMs(double ms) {
        // Virtual time, in nanoseconds: 1500 ms becomes 1,500,000,000. Waiting on the queue,
        // instead of just moving the clock, lets timers and posted events run meanwhile.
        const std::int64_t until = clock.NowNanoseconds() + static_cast<std::int64_t>(ms * 1e6);
        while (clock.NowNanoseconds() < until) events.WaitForEvents(100);
    }
    LevelCompensation& comp() { return prog->LevelCompensation; }
    // Words are stored high byte first, so word 127 is bytes 254 and 255. The marker 12345 is 48 *
    // 256 + 57; with byte 254 overwritten by 0 it reads 57.
    int storedWord(int w) { return 256 * port->instrument().eeprom()[2 * w] + port->instrument().eeprom()[2 * w + 1]; }
    // Compares only the beginning of each text and looks through the history of the whole test,
    // restarts included, so a false result means the message has not appeared so far.
    bool shown(const std::string& start) const {
        for (const auto& m : dialogs.History())
            if (m.text.rfind(start, 0) == 0) return true;
        return false;
    }
    // The unit's record damaged in its memory: the marker's high byte overwritten.
    void damageStoredRecord() { prog->Link.SendCommand(67, 254, 0x00); }

    // The test's name is part of the path, so differently named tests never share backups, even
    // when run side by side.
    const std::filesystem::path dataFolder =
        std::filesystem::temp_directory_path() /
        ("quarnix-recovery-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    test::VirtualClock clock;
    test::ScriptedEventQueue events{clock};
    test::ScriptedDialogs dialogs;
    test::MemorySettings settings;
    test::FakeDeviceFinder devices;
    std::unique_ptr<test::EmulatedPort> port;
    // Declared last and so destroyed first: the program refers to the port, clock, queue, dialogs
    // and settings above it.
    std::unique_ptr<Program> prog;
};

TEST_F(CalibrationRecovery, ATornSaveThenAReplugKeepsTheValuesShownAndOffersSaving) {
    start();
    ASSERT_TRUE(comp().CompensationValid);
    const int before = storedWord(0);
    // Seven above the stored word, so the edited value can't be mistaken for one read back from
    // the unit.
    const std::string edited = std::to_string(before + 7);
    comp().UnlockValues();
    comp().CH1_DAC_DC_x1[0].Type(edited);
    comp().CH1_DAC_DC_x1[0].LostFocus();
    dialogs.AllowMessagesStartingWith(kSaveFailed);
    comp().AskForSave = false;
    // The cable comes out a few milliseconds into the 256 writes.
    events.PostAfter(8, [this] { port->Unplug(); });
    // The posted unplug runs while this call is still writing, which is what tears the save.
    EXPECT_FALSE(comp().SaveValues());
    ASSERT_TRUE(shown(kSaveFailed));
    // A finished save leaves 12345 in word 127. Any other value here keeps a half-written record
    // from passing as a valid one.
    EXPECT_NE(storedWord(127), 12345);
    EXPECT_EQ(comp().CurrentNotice(), LevelCompensation::Notice::SaveFailed);
    EXPECT_FALSE(comp().SaveValuesButton.Enabled());

    // Plugged in again: the values shown stay, the window says they need saving, Save is back.
    dialogs.ExpectMessage(kKeptOffer, MessageResult::No, "Load Compensation Values");
    // The offer has to be scripted before this, because it comes up while the wait below serves
    // the queue.
    port->Replug();
    waitMs(1500);
    ASSERT_TRUE(prog->Link.Connected());
    EXPECT_TRUE(dialogs.AllUsed());
    EXPECT_FALSE(shown(kNeverCalibrated));
    EXPECT_FALSE(shown(kDefaults));
    // Reconnecting must not replace the user's edit with what the torn save left in the unit.
    EXPECT_EQ(comp().CH1_DAC_DC_x1[0].Text(), edited);
    EXPECT_EQ(comp().CurrentNotice(), LevelCompensation::Notice::SaveFailed);
    EXPECT_NE(comp().ValuesNotice.Caption().find("still need saving"), std::string::npos);
    EXPECT_TRUE(comp().SaveValuesButton.Enabled());

    dialogs.ExpectMessage(kSaved, MessageResult::Ok, "Save Compensation Values");
    // The offer was answered No, so nothing has been stored since the failure and this call does
    // the whole save.
    EXPECT_TRUE(comp().SaveValues());
    EXPECT_EQ(storedWord(0), before + 7);
    EXPECT_EQ(storedWord(127), 12345);
    EXPECT_EQ(comp().CurrentNotice(), LevelCompensation::Notice::None);
}

TEST_F(CalibrationRecovery, ADamagedRecordIsReplacedByTheSessionsOrRestoredFromItsBackup) {
    start();
    const int serial = storedWord(105);
    const int word0 = storedWord(0);
    // The valid record read at start-up is kept, once.
    const CalibrationBackups backups(CalibrationBackups::FolderIn(dataFolder.string()));
    ASSERT_EQ(backups.List(serial).size(), 1u);
    EXPECT_EQ(backups.List(serial).front().words[0], word0);
    start();
    // The second start reads the same record again, and an identical record must not add another
    // backup.
    EXPECT_EQ(backups.List(serial).size(), 1u);

    // Damaged while this session knows the unit's record: that record stays, never the defaults.
    damageStoredRecord();
    const std::string damaged =
        "The compensation record stored in the oscilloscope (serial number " + std::to_string(serial) + ") is damaged.";
    // Answering No leaves the unit's record damaged, which the restart further down relies on.
    dialogs.AllowMessagesStartingWith(damaged, MessageResult::No);
    comp().InitialLoad = true;
    ASSERT_TRUE(comp().LoadValues());
    comp().InitialLoad = false;
    EXPECT_TRUE(shown(damaged));
    EXPECT_FALSE(shown(kNeverCalibrated));
    EXPECT_FALSE(shown(kDefaults));
    EXPECT_EQ(comp().CH1_DAC_DC_x1[0].Text(), std::to_string(word0));
    EXPECT_EQ(comp().CurrentNotice(), LevelCompensation::Notice::StoredRecordDamaged);

    // A new session on the damaged unit: its backup is offered and, taken, saved with the check.
    const std::string offer = "The compensation record stored in the oscilloscope (serial number " +
                              std::to_string(serial) +
                              ") is not valid, but a copy of the unit's calibration is kept on this computer.\r\n\r\n"
                              "Restore the calibration of " +
                              backups.List(serial).front().date + "?";
    // This text says "is not valid" where the earlier one says "is damaged", so the standing No
    // for that prefix doesn't catch it. Both answers are scripted before the start because the
    // restore and its save happen within it.
    dialogs.ExpectMessage(offer, MessageResult::Yes, "Load Compensation Values");
    dialogs.ExpectMessage(kSaved, MessageResult::Ok, "Save Compensation Values");
    start();
    EXPECT_TRUE(dialogs.AllUsed());
    EXPECT_EQ(storedWord(127), 12345);
    EXPECT_EQ(storedWord(0), word0);
    EXPECT_EQ(comp().CH1_DAC_DC_x1[0].Text(), std::to_string(word0));
    EXPECT_TRUE(comp().CompensationValid);
}

TEST_F(CalibrationRecovery, ClosingTheWindowMidRunCancelsItAndStoresNothing) {
    start();
    // A snapshot of the whole memory, so that a single byte written by the cancelled run would
    // show up in the comparison at the end.
    const auto eepromBefore = port->instrument().eeprom();
    const std::string gainBefore = comp().GainCorrAvg.Text();
    const std::string cellBefore = comp().CH2_DAC_DC_x10[3].Text();
    for (const char* prompt : {"Please attach probes to CH1 and CH2!",
                               "Please short both probes to ground (i.e. connect probe tips with ground leads)!",
                               "Please set both probes to 1:1 (1x)"})
        dialogs.ExpectMessage(prompt, MessageResult::Ok, "Offset Calibration");
    dialogs.ExpectMessage(
        "The compensation run is still going on.\r\n\r\nDo you want to cancel it? Nothing is saved, and the values "
        "from before the run are shown again.",
        MessageResult::Yes, "Level and Timing Compensation");
    // Starts as true so that the check below also fails if the closing event never ran.
    bool closedHidden = true;
    // Some way into the measurement the user closes the window.
    events.PostAfter(20000, [&] {
        // The request is answered with Yes but takes effect later: the window has to outlive the
        // measurement still running beneath it on the call stack.
        comp().RequestClose();
        closedHidden = !comp().Visible();
    });
    // Posted beforehand because the menu call returns only after the window has closed; the button
    // press and the close request both run from inside it.
    events.Post([this] { comp().StartCompensation.Press(); });
    prog->MainPanel.MenuLevelCompensation->Invoke();
    EXPECT_TRUE(dialogs.AllUsed());
    // Still shown until the run had unwound; then closed.
    EXPECT_FALSE(closedHidden);
    EXPECT_FALSE(comp().Visible());
    EXPECT_FALSE(comp().Procedure().Running());
    EXPECT_EQ(port->instrument().eeprom(), eepromBefore);
    EXPECT_EQ(comp().GainCorrAvg.Text(), gainBefore);
    EXPECT_EQ(comp().CH2_DAC_DC_x10[3].Text(), cellBefore);
    EXPECT_EQ(comp().CurrentNotice(), LevelCompensation::Notice::RunCancelled);
    // The unchanged memory shows that nothing was stored; this also makes sure the user was never
    // told otherwise.
    for (const auto& m : dialogs.History()) EXPECT_NE(m.text, kSaved);
}

}  // namespace
}  // namespace quarnix
