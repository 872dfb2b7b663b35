// Start-up and lost links against the in-process emulated unit: what a user sees when the program
// starts on a real instrument, and when the link breaks during start-up or a compensation transfer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "emulator/instrument.h"
#include "link/quarnix_startup.h"
#include "program.h"
#include "support/program_rig.h"

namespace quarnix {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr char kNeverCalibrated[] =
    "The oscilloscope has never been calibrated!\r\n\r\nPlease perform compensation (Calibration --> Level and "
    "Timing Compensation)!";
constexpr char kOverwrite[] = "Do you really want to overwrite the values currently stored in the oscilloscope?";

// The seed stands for a particular unit. Traffic measured with one seed is used further down as
// the budget for units built with the same seed, so the two have to agree.
emulator::InstrumentConfig unitWithSeed(std::uint64_t seed) {
    emulator::InstrumentConfig config;
    config.seed = seed;
    return config;
}

// Read from the emulated unit itself, so the expected caption holds for whatever seed the scenario
// uses.
std::string serialOf(test::ProgramRig& rig) {
    return std::to_string(rig.emulatedPort()->instrument().unit().serialNumber);
}

// One start-up to play: arrange works on the fresh rig before startUp(), where settings, devices
// and expected dialogs still have an effect, and check looks at the program afterwards. What holds
// for every scenario is checked in the loop instead.
struct Scenario {
    const char* name;
    emulator::InstrumentConfig config;
    std::function<void(test::ProgramRig&)> arrange;
    std::function<void(test::ProgramRig&, Program&)> check;
};

TEST(EmulatedStartUp, Scenarios) {
    emulator::InstrumentConfig v16 = unitWithSeed(3);
    v16.firmwareMinor = 6;
    emulator::InstrumentConfig uncalibrated = unitWithSeed(4);
    uncalibrated.uncalibrated = true;

    const Scenario scenarios[] = {
        {"instrument named by QUARNIX_DEVICE", unitWithSeed(7),
         [](test::ProgramRig& rig) { rig.settings.Set("ComPort", "PortNo", "3"); },
         [](test::ProgramRig& rig, Program& prog) {
             EXPECT_EQ(prog.ComPortNo, test::ProgramRig::kEmulatedPortNo);
             EXPECT_EQ(prog.frmAbout.LblScopeSerial.Caption(), "Scope Serial# " + serialOf(rig));
             // Its made-up number is not saved over the user's COM port.
             EXPECT_EQ(rig.settings.Get("ComPort", "PortNo"), "3");
             EXPECT_TRUE(prog.LevelCompensation.CompensationValid);
         }},
        {"two bridges, the second is the instrument", unitWithSeed(8),
         [](test::ProgramRig& rig) {
             // The fresh finder drops the devices the rig came with, so only the two bridges added
             // here can be found.
             rig.devices = test::FakeDeviceFinder{};
             rig.devices.AddDevice({"/dev/ttyUSB0", 1, true}, 16);
             rig.devices.AddDevice({"/dev/ttyUSB1", 2, true}, 8);
             rig.emulatedPort()->AcceptOnly("/dev/ttyUSB1");
         },
         [](test::ProgramRig& rig, Program& prog) {
             EXPECT_EQ(prog.ComPortNo, 2);
             EXPECT_EQ(rig.settings.Get("ComPort", "PortNo"), "2");
             // The bridge that was turned down ends with the latency it had, 16; the check does
             // not tell whether it was left alone or put back. The one in use goes from 8 to 2.
             EXPECT_EQ(rig.devices.Latency("/dev/ttyUSB0"), 16);
             EXPECT_EQ(rig.devices.Latency("/dev/ttyUSB1"), 2);
             EXPECT_EQ(prog.frmAbout.LblScopeSerial.Caption(), "Scope Serial# " + serialOf(rig));
         }},
        {"firmware 1.6", v16, [](test::ProgramRig&) {},
         [](test::ProgramRig&, Program& prog) {
             EXPECT_EQ(prog.frmAbout.LblScopeFirmware.Caption(), "Scope Firmware Version V1.6");
             EXPECT_EQ(prog.BlockLength, 220);
             // Four blocks make a record: 4 * 220 = 880 here, and 4 * 205 = 820 with firmware 1.7,
             // where the last 10 points do not count as valid.
             EXPECT_EQ(prog.RecordPoints, 880);
             EXPECT_EQ(prog.ValidPoints, 880);
         }},
        {"firmware 1.7", unitWithSeed(5), [](test::ProgramRig&) {},
         [](test::ProgramRig&, Program& prog) {
             EXPECT_EQ(prog.frmAbout.LblScopeFirmware.Caption(), "Scope Firmware Version V1.7");
             EXPECT_EQ(prog.BlockLength, 205);
             EXPECT_EQ(prog.RecordPoints, 820);
             EXPECT_EQ(prog.ValidPoints, 810);
         }},
        {"uncalibrated unit", uncalibrated,
         [](test::ProgramRig& rig) {
             // Queued before start-up, since the message appears during it; AllUsed() in the loop
             // fails if it never came.
             rig.dialogs.ExpectMessage(kNeverCalibrated, MessageResult::Ok, "Load Compensation Values");
         },
         [](test::ProgramRig&, Program& prog) {
             EXPECT_EQ(prog.ComPortNo, test::ProgramRig::kEmulatedPortNo);
             EXPECT_FALSE(prog.LevelCompensation.CompensationValid);
             const LevelCompensation& comp = prog.LevelCompensation;
             EXPECT_EQ(comp.CH1_DAC_DC_x1[0].Text(), "1435");
             EXPECT_EQ(comp.CH2_DAC_DC_x10[6].Text(), "1626");
             EXPECT_EQ(comp.CH1_ADC_AC[3].Text(), "512");
             EXPECT_EQ(comp.GainCorrAvg.Text(), "1");
             EXPECT_EQ(comp.CompDate.Text(), "1900-00-00");
             EXPECT_DOUBLE_EQ(prog.DACZeroTable(1, 0, 0), 1435);
             EXPECT_DOUBLE_EQ(prog.ADCZeroTable(2, 3, 1), 128);
         }},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        // A new rig for each scenario, so no settings, devices or queued dialogs carry over.
        test::ProgramRig rig{scenario.config};
        scenario.arrange(rig);
        Program& prog = rig.startUp();
        scenario.check(rig, prog);
        EXPECT_TRUE(prog.Port.IsOpen());
        EXPECT_TRUE(prog.MainPanel.RunScan.Enabled());
        EXPECT_TRUE(prog.MainPanel.Visible());
        EXPECT_FALSE(prog.StartupScreen.Visible());
        EXPECT_TRUE(rig.dialogs.AllUsed());
    }
}

TEST(EmulatedStartUp, ByteSequenceOnTheWire) {
    test::ProgramRig rig{unitWithSeed(11)};
    Program& prog = rig.startUp();
    const std::vector<Bytes> frames = rig.emulatedPort()->Frames();
    const std::vector<Bytes> expected = {{4}, {6}, {1}, {5}, {10}, {38, 3}, {64, 231, 50}, {65, 115, 153}};
    // Has to stop the test when it fails: taking begin() + 8 of a shorter list would run past its
    // end. Frames after the eighth are left open.
    ASSERT_GE(frames.size(), expected.size());
    EXPECT_EQ(std::vector<Bytes>(frames.begin(), frames.begin() + 8), expected);
    // The 256 bytes after the ack of 10 are the unit's record, word for word.
    const auto& eeprom = rig.emulatedPort()->instrument().eeprom();
    // Each word is stored high byte first, word w at bytes 2w and 2w + 1, so the last one, 127, is
    // in bytes 254 and 255.
    for (int w = 0; w < 128; ++w)
        ASSERT_EQ(prog.LevelCompensation.CompRecord[w], eeprom[2 * w] * 256 + eeprom[2 * w + 1]) << "word " << w;
    // Every acknowledged command went through without a lost link.
    EXPECT_TRUE(rig.dialogs.History().empty());
}

// The program after a lost link: told once, no instrument, and still working.
void expectRunsOnWithoutTheUnit(test::ProgramRig& rig, Program& prog) {
    // Said by the banner, with no box to click away.
    for (const auto& shown : rig.dialogs.History()) EXPECT_NE(shown.title, "Connection Problem") << shown.text;
    EXPECT_TRUE(prog.MainPanel.ConnectionBanner.Visible());
    EXPECT_EQ(prog.MainPanel.ConnectionMessage.Caption(), ConnectionStatus::kDisconnectedText);
    EXPECT_TRUE(rig.dialogs.AllUsed());
    EXPECT_EQ(prog.ComPortNo, -1);
    EXPECT_FALSE(prog.Port.IsOpen());
    EXPECT_FALSE(prog.MainPanel.RunScan.Enabled());
    EXPECT_TRUE(prog.MainPanel.Visible());
    // Still responds, nothing more goes to the wire: the generator shows it has no instrument and
    // takes no change that could go nowhere, and the About box works.
    const std::size_t written = rig.emulatedPort()->Writes().size();
    prog.SignalGen.Show();
    EXPECT_EQ(prog.SignalGen.Caption(), SignalGen::kCaptionWithoutInstrument);
    prog.SignalGen.kHz_x10[5].Press();
    // The press leaves the frequency as it was. Together with the unchanged number of writes
    // below, this shows that the button neither altered the value nor sent it.
    EXPECT_EQ(prog.SignalGen.FreqVal, 2000);
    prog.MainPanel.MenuAbout->Invoke();
    EXPECT_EQ(prog.frmAbout.LblScopeSerial.Caption(), "Scope Serial# n/a");
    prog.frmAbout.cmdOK.Press();
    EXPECT_EQ(rig.emulatedPort()->Writes().size(), written);
}

struct Fault {
    const char* name;
    emulator::FaultConfig faults;
};

TEST(EmulatedLostLink, DuringStartUp) {
    emulator::FaultConfig inRecord;
    // 12 bytes come before the record (7 of identity, 2 acks, 2 of version, 1 ack), so the link
    // dies after 88 of its 256 bytes.
    inRecord.dieAfterBytes = 100;  // identity, acks and version are through; the record is not
    emulator::FaultConfig beforeRecord;
    // Command 5, the fourth, is the first to get no answer.
    beforeRecord.muteAfterCommands = 3;  // 4, 6 and 1 answered, then silence
    const Fault faults[] = {{"die-after-bytes in the record", inRecord}, {"mute-after-commands", beforeRecord}};
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        emulator::InstrumentConfig config = unitWithSeed(21);
        config.faults = fault.faults;
        test::ProgramRig rig{config};
        Program& prog = rig.startUp();
        EXPECT_FALSE(prog.StartupScreen.Visible());
        // In the first case the version had already arrived, yet it is not shown: a start-up that
        // breaks off leaves no details of the unit on display.
        EXPECT_EQ(prog.frmAbout.LblScopeFirmware.Caption(), "Scope Firmware Version n/a");
        expectRunsOnWithoutTheUnit(rig, prog);
    }
}

// How many bytes the unit has sent and commands it has run once start-up is over.
struct StartUpTraffic {
    std::int64_t bytes = 0;
    std::int64_t commands = 0;
};

// Measures a start-up without faults so that a later test can place its fault after it. The
// emulator counts the commands, but the bytes are added up by hand to 271; a change to the
// start-up sequence has to be carried over into that sum, or the faults will strike at another
// point.
StartUpTraffic trafficOfStartUp() {
    test::ProgramRig rig{unitWithSeed(22)};
    rig.startUp();
    StartUpTraffic traffic;
    traffic.commands = rig.emulatedPort()->instrument().commandsExecuted();
    // Identity, acks of 6 and 1, version, ack and record of 10, acks of 38, 64 and 65.
    traffic.bytes = 7 + 2 + 2 + 1 + 256 + 3;
    return traffic;
}

TEST(EmulatedLostLink, DuringACompensationLoadOrSave) {
    const StartUpTraffic before = trafficOfStartUp();
    struct Case {
        const char* name;
        emulator::FaultConfig faults;
        bool save;
        int lostAtWord;  // of a save
    };
    emulator::FaultConfig dieInLoad;
    // One ack and then 120 bytes, which is 60 of the record's 128 words.
    dieInLoad.dieAfterBytes = before.bytes + 1 + 120;
    emulator::FaultConfig muteInLoad;
    // No allowance beyond start-up, so the very first command of the load stays unanswered.
    muteInLoad.muteAfterCommands = before.commands;
    emulator::FaultConfig muteInSave;
    // Of the 40 commands answered, one clears the marker and 39 write bytes 0 to 38. Byte 39 gets
    // no ack, and it belongs to word 39 / 2 = 19, the value (40 - 1) / 2 in the table.
    muteInSave.muteAfterCommands = before.commands + 40;
    emulator::FaultConfig dieInSave;
    // Each command of a save is answered by one byte, so 90 bytes are the marker's ack and those
    // of bytes 0 to 88. Byte 89 is lost, in word 44.
    dieInSave.dieAfterBytes = before.bytes + 90;
    // A save's first command invalidates the record marker; the bytes follow from address 0, one
    // command and one ack each.
    const Case cases[] = {{"die-after-bytes during a load", dieInLoad, false, 0},
                          {"mute-after-commands during a load", muteInLoad, false, 0},
                          {"mute-after-commands during a save", muteInSave, true, (40 - 1) / 2},
                          {"die-after-bytes during a save", dieInSave, true, (90 - 1) / 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emulator::InstrumentConfig config = unitWithSeed(22);
        config.faults = c.faults;
        test::ProgramRig rig{config};
        Program& prog = rig.startUp();
        ASSERT_EQ(prog.ComPortNo, test::ProgramRig::kEmulatedPortNo);
        LevelCompensation& comp = prog.LevelCompensation;
        // Taken after start-up and before the transfer, to show later that a broken load or save
        // leaves the displayed values alone.
        const std::string shownBefore = comp.CH1_DAC_DC_x1[0].Text();
        if (c.save) {
            // Makes the save ask first, so two boxes are queued: the question, answered with Yes,
            // and then the report of the loss. A load queues none, and the lost link is told by
            // the banner alone.
            comp.AskForSave = true;
            rig.dialogs.ExpectMessage(kOverwrite, MessageResult::Yes, "Save Compensation Values");
            const std::string word = std::to_string(c.lostAtWord);
            rig.dialogs.ExpectMessage(
                "The compensation values could not be saved into the oscilloscope!\r\n\r\nThe "
                "connection was lost while word " +
                    word + " was being written: words " + word +
                    " to 127 may not hold the values shown.\r\n\r\nThe values shown are "
                    "kept and can be saved again.",
                MessageResult::Ok, "Save Compensation Values");
            EXPECT_FALSE(comp.SaveValues());
            // The unit holds no record that passes for a calibration.
            const emulator::EepromBytes& stored = rig.emulatedPort()->instrument().eeprom();
            // Word 127 holds the marker, and 12345 there would make the record count as valid.
            // Since the save clears it first and breaks off at word 19 or 44, a half-written
            // record cannot be taken for a complete one.
            EXPECT_NE(256 * stored[254] + stored[255], 12345);
        } else {
            EXPECT_FALSE(comp.LoadValues());
        }
        // What the window showed is not lost.
        EXPECT_EQ(comp.CH1_DAC_DC_x1[0].Text(), shownBefore);
        EXPECT_FALSE(rig.dialogs.Busy());
        // The same end state is required wherever the link broke, in a load, in a save or during
        // start-up.
        expectRunsOnWithoutTheUnit(rig, prog);
    }
}

}  // namespace
}  // namespace quarnix
