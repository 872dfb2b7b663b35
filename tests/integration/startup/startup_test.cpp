/*
 * Runs the program's start-up, manual connection and shutdown against scripted doubles and checks
 * what the user and the instrument would see. Each test builds a StartupRig and fills the fakes
 * that start-up depends on before it calls run(), because the search and the probing happen inside
 * that one call. Frames the program writes go to the rig's responder, which answers as the
 * instrument or as a stranger, depending on the path opened last. The checks then read form
 * captions, saved settings, latency writes and the recorded frames.
 */
#include <gtest/gtest.h>

#include <functional>

#include "link/quarnix_startup.h"
#include "support/fake_instrument.h"
#include "support/program_rig.h"

namespace quarnix {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr char kNeverCalibrated[] =
    "The oscilloscope has never been calibrated!\r\n\r\nPlease perform compensation (Calibration --> Level and "
    "Timing Compensation)!";

// One start-up on a scripted instrument that answers only on `instrumentPath`.
struct StartupRig {
    test::ProgramRig rig;
    // Bound to the port inside `rig`, so `rig` has to stay declared first: members are initialised
    // in declaration order.
    test::ScriptedPort& port = *rig.scriptedPort();
    test::FakeInstrument unit;
    std::string instrumentPath = "/dev/pts/3";
    int probes = 0;

    // The responder captures `this`, so a rig has to stay where it was built; in a copy or a moved
    // rig the lambda would still point at the old object. Word 105 is what the About box is later
    // expected to show as serial number 4711.
    StartupRig() {
        unit.setWord(105, 4711);
        port.SetResponder([this](const Bytes& frame) {
            // Code 4 is the probe. It is counted before the path is looked at, so `probes`
            // includes strangers that were asked.
            if (frame[0] == 4) ++probes;
            // A stranger answers the probe with QUARX and other frames with nothing, so a program
            // that took any reply for the instrument would fail here. back() needs an Open before
            // the first frame.
            if (port.Opened().back() != instrumentPath) return frame[0] == 4 ? Bytes{'Q', 'U', 'A', 'R', 'X'} : Bytes{};
            return unit.respond(frame);
        });
    }
    Program& run() { return rig.startUp(); }
};

// `arrange` runs before start-up and `check` after it. Both get the rig as a parameter, so the
// table can be built once while each scenario still has a rig of its own.
struct Scenario {
    const char* name;
    std::function<void(StartupRig&)> arrange;
    std::function<void(StartupRig&, Program&)> check;
};

// A bridge's port number is saved for the next start; a device named by path has a made-up one.
void expectConnected(StartupRig& s, Program& prog, int portNo, bool bridge = true) {
    EXPECT_EQ(prog.ComPortNo, portNo);
    EXPECT_TRUE(prog.Port.IsOpen());
    EXPECT_EQ(prog.frmAbout.LblScopeSerial.Caption(), "Scope Serial# 4711");
    EXPECT_EQ(s.rig.settings.Get("ComPort", "PortNo"),
              bridge ? std::optional<std::string>(std::to_string(portNo)) : std::nullopt);
    EXPECT_TRUE(prog.MainPanel.RunScan.Enabled());
    // The Comm Setup list knows COM1..COM20 only.
    EXPECT_EQ(prog.CommSetupForm.CommPort.ListIndex(), portNo <= 20 ? portNo - 1 : -1);
}

// The state that has to be left when no instrument was found: sizes at their defaults (4 blocks of
// 220 make the 880 record points), n/a in the labels, and no write to the settings, so a failed
// search can't replace a saved port number.
void expectNoInstrument(StartupRig& s, Program& prog) {
    EXPECT_EQ(prog.ComPortNo, -1);
    EXPECT_FALSE(prog.Port.IsOpen());
    EXPECT_FALSE(prog.MainPanel.RunScan.Enabled());
    EXPECT_EQ(prog.FirmwareVersion, 0);
    EXPECT_EQ(prog.BlockLength, 220);
    EXPECT_EQ(prog.RecordPoints, 880);
    EXPECT_EQ(prog.ValidPoints, 880);
    EXPECT_EQ(prog.FirmwareLabel, "Scope Firmware Version n/a");
    EXPECT_EQ(prog.frmAbout.LblScopeFirmware.Caption(), "Scope Firmware Version n/a");
    EXPECT_EQ(prog.frmAbout.LblScopeSerial.Caption(), "Scope Serial# n/a");
    EXPECT_EQ(s.rig.settings.Writes(), 0);
    EXPECT_EQ(prog.CommSetupForm.CommPort.ListIndex(), -1);
}

TEST(StartUp, Scenarios) {
    const Scenario scenarios[] = {
        {"instrument named by QUARNIX_DEVICE",
         [](StartupRig& s) {
             // The last field false marks a device that is no USB bridge, and nullopt gives it no
             // latency timer. Such a device has to be probed all the same, unlike a bridge without
             // a timer further down.
             s.rig.devices.AddDevice({"/dev/pts/3", 100, false}, std::nullopt);
         },
         [](StartupRig& s, Program& prog) {
             expectConnected(s, prog, 100, false);
             EXPECT_EQ(s.probes, 1);
             EXPECT_TRUE(s.rig.devices.Writes().empty());
         }},
        {"two bridges, the second is the instrument",
         [](StartupRig& s) {
             s.instrumentPath = "/dev/ttyUSB1";
             s.rig.devices.AddDevice({"/dev/ttyUSB0", 1, true}, 16);
             s.rig.devices.AddDevice({"/dev/ttyUSB1", 2, true}, 8);
         },
         [](StartupRig& s, Program& prog) {
             expectConnected(s, prog, 2);
             // The first bridge must end with its old 16 ms and the instrument's with 2 ms. Three
             // writes in all fit the first being lowered for its probe and then put back, and the
             // second going from 8 to 2 once.
             EXPECT_EQ(s.rig.devices.Latency("/dev/ttyUSB0"), 16);
             EXPECT_EQ(s.rig.devices.Latency("/dev/ttyUSB1"), 2);
             EXPECT_EQ(s.rig.devices.Writes().size(), 3u);
         }},
        {"a bridge without a latency timer is skipped unprobed",
         [](StartupRig& s) {
             s.instrumentPath = "/dev/ttyUSB1";
             s.rig.devices.AddDevice({"/dev/ttyUSB0", 1, true}, std::nullopt);
             s.rig.devices.AddDevice({"/dev/ttyUSB1", 2, true}, 16);
         },
         [](StartupRig& s, Program& prog) {
             expectConnected(s, prog, 2);
             // Both bridges are listed, but only one probe goes out: ReadLatencyTimer returns
             // nullopt for the first, and that has to be enough to pass it over.
             EXPECT_EQ(s.probes, 1);
         }},
        {"no device: no question, no box, the window opens with the banner",
         [](StartupRig& s) { s.rig.settings.Set("ComPort", "PortNo", "3"); },
         [](StartupRig& s, Program& prog) {
             EXPECT_TRUE(s.rig.dialogs.History().empty());
             EXPECT_TRUE(s.port.Opened().empty());
             EXPECT_EQ(s.rig.settings.Get("ComPort", "PortNo"), "3");
             EXPECT_EQ(prog.MainPanel.ConnectionMessage.Caption(), ConnectionStatus::kNotFoundText);
             EXPECT_EQ(prog.MainPanel.ConnectionHint.Caption(), ConnectionStatus::kConnectsByItselfText);
             EXPECT_TRUE(prog.MainPanel.Watch.Watching());
         }},
        {"--device naming a path that does not exist",
         [](StartupRig& s) {
             // The path is in the finder's list, so start-up does consider it. The finder reports
             // it missing and the port refuses it, so both ways of noticing agree.
             s.rig.devices.AddDevice({"/nonexistent", 1000, false}, std::nullopt);
             s.rig.devices.SetAccess("/nonexistent", DeviceAccess::Missing);
             s.port.Refuse("/nonexistent");
         },
         [](StartupRig& s, Program& prog) {
             expectNoInstrument(s, prog);
             EXPECT_TRUE(s.rig.dialogs.History().empty());
             // rfind with position 0 is a prefix test: the hint has to begin with the reason, and
             // whatever follows it is left open. The caption is streamed so that a failure shows
             // the whole text.
             EXPECT_EQ(prog.MainPanel.ConnectionHint.Caption().rfind("/nonexistent does not exist. ", 0), 0u)
                 << prog.MainPanel.ConnectionHint.Caption();
         }},
        {"firmware 1.6",
         [](StartupRig& s) {
             s.unit.minor = 6;
             s.rig.devices.AddDevice({"/dev/pts/3", 100, false}, std::nullopt);
         },
         [](StartupRig&, Program& prog) {
             EXPECT_EQ(prog.FirmwareLabel, "Scope Firmware Version V1.6");
             EXPECT_EQ(prog.frmAbout.LblScopeFirmware.Caption(), "Scope Firmware Version V1.6");
             // Major times 100 plus minor: 1.6 becomes 106.
             EXPECT_EQ(prog.FirmwareVersion, 106);
             EXPECT_EQ(prog.BlockLength, 220);
             EXPECT_EQ(prog.RecordPoints, 880);
             EXPECT_EQ(prog.ValidPoints, 880);
         }},
        {"firmware 1.7",
         [](StartupRig& s) {
             // No version is set here, so this also pins the fake unit's default, 1.7.
             s.rig.devices.AddDevice({"/dev/pts/3", 100, false}, std::nullopt);
         },
         [](StartupRig&, Program& prog) {
             EXPECT_EQ(prog.FirmwareLabel, "Scope Firmware Version V1.7");
             // From 1.7 on the expected sizes differ: 4 blocks of 205 make 820 points, of which
             // 810 count as valid. With 1.6 all 880 are valid.
             EXPECT_EQ(prog.BlockLength, 205);
             EXPECT_EQ(prog.RecordPoints, 820);
             EXPECT_EQ(prog.ValidPoints, 810);
         }},
        {"firmware without a version answer counts as 1.0",
         [](StartupRig& s) {
             // An unanswered version request must not end the connection; the unit gets the 220
             // block length that 1.6 has too.
             s.unit.answersVersion = false;
             s.rig.devices.AddDevice({"/dev/pts/3", 100, false}, std::nullopt);
         },
         [](StartupRig&, Program& prog) {
             EXPECT_EQ(prog.FirmwareLabel, "Scope Firmware Version V1.0");
             EXPECT_EQ(prog.BlockLength, 220);
         }},
        {"uncalibrated unit",
         [](StartupRig& s) {
             // Filling the EEPROM with 255 leaves no usable compensation values, and also
             // overwrites what the constructor stored there. The warning box has to be announced
             // before start-up, which is when it appears.
             s.unit.eeprom.fill(255);
             s.rig.devices.AddDevice({"/dev/pts/3", 100, false}, std::nullopt);
             s.rig.dialogs.ExpectMessage(kNeverCalibrated, MessageResult::Ok, "Load Compensation Values");
         },
         [](StartupRig&, Program& prog) {
             EXPECT_EQ(prog.ComPortNo, 100);
             // The unit still connects. The values count as invalid, yet the form and the zero
             // table have to hold usable defaults instead of numbers made from the 255 bytes.
             EXPECT_FALSE(prog.LevelCompensation.CompensationValid);
             EXPECT_EQ(prog.LevelCompensation.CH1_DAC_DC_x1[0].Text(), "1435");
             EXPECT_EQ(prog.LevelCompensation.GainCorrAvg.Text(), "1");
             EXPECT_DOUBLE_EQ(prog.DACZeroTable(2, 6, 2), 1650);
         }},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        // A new rig per scenario keeps devices, settings, dialogs and recorded frames from leaking
        // into the next one.
        StartupRig s;
        scenario.arrange(s);
        Program& prog = s.run();
        scenario.check(s, prog);
        EXPECT_TRUE(prog.MainPanel.Visible());
        EXPECT_FALSE(prog.StartupScreen.Visible());
        EXPECT_EQ(prog.StartupScreen.Message.Caption(), "Initializing GUI...");
        // The banner is there exactly while no instrument is.
        EXPECT_EQ(prog.MainPanel.ConnectionBanner.Visible(), !prog.Link.Connected());
        // The manual choice waits for "Manual" in Comm Setup.
        EXPECT_FALSE(prog.CommSetupForm.CommPort.Enabled());
        EXPECT_FALSE(prog.CommSetupForm.Connect.Enabled());
        // Fails when an announced dialog never came up, which the checks on the forms alone would
        // not notice.
        EXPECT_TRUE(s.rig.dialogs.AllUsed());
    }
}

TEST(StartUp, CommSetupShowsThePortAndTheTimerResolution) {
    StartupRig s;
    s.instrumentPath = "/dev/ttyUSB6";
    s.rig.devices.AddDevice({"/dev/ttyUSB6", 7, true}, 16);
    // The unit is 100 ns, so 5,000 is 500 us, shown as 0.5 ms.
    s.rig.clock.SetTimerResolution100ns(5'000);
    Program& prog = s.run();
    prog.MainPanel.MenuCommSetup->Invoke();
    const CommSetupForm& form = prog.CommSetupForm;
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(form.CommPort.Text(), "COM7");
    EXPECT_EQ(form.TimerResolution.Caption(), "System Timer Resolution: 0.5 ms");
    EXPECT_TRUE(form.CommAuto.Value());
    EXPECT_EQ(form.Connect.Caption(), "Connect");
    EXPECT_EQ(form.CommPort.ListCount(), 20);
    EXPECT_EQ(form.CommPort.List(19), "COM20");
    // Closing only hides it; after a lost link the next opening shows no port.
    prog.CommSetupForm.RequestClose();
    EXPECT_FALSE(form.Visible());
    // Only the number is changed, without closing the port. The form kept COM7 from its first
    // opening, so -1 shows that the selection is worked out anew each time it opens.
    prog.ComPortNo = -1;
    prog.MainPanel.MenuCommSetup->Invoke();
    EXPECT_EQ(form.CommPort.ListIndex(), -1);
}

// Comm Setup's manual choice: the serial devices present, a free path and the COM numbers; Connect
// probes the device given and connects when it answers, and says why not when it does not.
TEST(CommSetup, ManualChoiceListsTheDevicesProbesAndConnects) {
    StartupRig s;
    // These ports feed only the list in Comm Setup. The finder's search list stays empty, so
    // start-up finds nothing and the test begins unconnected. The first entry has no USB ids and
    // no serial number, and its line has to leave those parts out.
    s.rig.devices.SetSerialPorts({{"/dev/ttyS0", std::nullopt, std::nullopt, "", "serial8250"},
                                  {"/dev/ttyUSB0", 0x0403, 0x6015, "A1B2", "ftdi_sio"}});
    Program& prog = s.run();
    ASSERT_FALSE(prog.Link.Connected());
    CommSetupForm& form = prog.CommSetupForm;
    prog.MainPanel.MenuCommSetup->Invoke();
    EXPECT_FALSE(form.DevicePath.Enabled());
    form.CommManual.Select();
    ASSERT_TRUE(form.Connect.Enabled());
    ASSERT_EQ(form.DeviceList.ListCount(), 2);
    EXPECT_EQ(form.DeviceList.List(0), "/dev/ttyS0  driver serial8250");
    EXPECT_EQ(form.DeviceList.List(1), "/dev/ttyUSB0  USB 0403:6015  serial number A1B2  driver ftdi_sio");

    // The attempts run in order on the same form without clearing it, so each one also shows that
    // the latest choice wins: the list entry has to replace the path typed before it, and the COM
    // number the list entry.
    struct Attempt {
        std::function<void()> choose;
        std::string result;
    };
    s.rig.devices.SetAccess("/nonexistent", DeviceAccess::Missing);
    s.port.Refuse("/nonexistent");
    const Attempt attempts[] = {
        {[] {}, "Choose a device or enter its path."},
        {[&] { form.DevicePath.Type("/nonexistent"); }, "/nonexistent does not exist."},
        {[&] { form.DeviceList.setListIndex(0); }, "/dev/ttyS0 does not answer as a Quarnix II oscilloscope."},
        // COM3 is /dev/ttyUSB2.
        {[&] { form.CommPort.setListIndex(2); }, "/dev/ttyUSB2 does not answer as a Quarnix II oscilloscope."},
    };
    for (const Attempt& attempt : attempts) {
        attempt.choose();
        form.Connect.Press();
        EXPECT_EQ(form.ConnectResult.Caption(), attempt.result);
        EXPECT_FALSE(prog.Link.Connected());
    }
    // Failed attempts are reported in the form's own result line, never in a message box.
    EXPECT_TRUE(s.rig.dialogs.History().empty());

    // Typing a path again has to override the COM3 still selected by the last attempt. This is the
    // rig's default instrumentPath, so now the fake unit answers.
    form.DevicePath.Type("/dev/pts/3");
    form.Connect.Press();
    ASSERT_TRUE(prog.Link.Connected());
    EXPECT_EQ(form.ConnectResult.Caption(), "Connected to /dev/pts/3.");
    EXPECT_FALSE(form.Connect.Enabled());
    EXPECT_FALSE(prog.MainPanel.ConnectionBanner.Visible());
    EXPECT_TRUE(prog.MainPanel.RunScan.Enabled());
    EXPECT_EQ(prog.frmAbout.LblScopeSerial.Caption(), "Scope Serial# 4711");
    ASSERT_TRUE(prog.ChosenDevice);
    EXPECT_EQ(prog.ChosenDevice->path, "/dev/pts/3");
    EXPECT_FALSE(prog.ChosenDevice->isUsbBridge);
}

TEST(StartUp, ByteSequence) {
    StartupRig s;
    s.rig.devices.AddDevice({"/dev/pts/3", 100, false}, std::nullopt);
    s.run();
    std::vector<Bytes> frames;
    for (const auto& f : s.port.Frames()) frames.push_back(f.bytes);
    // Guards the range below, which would run past the end with fewer than eight frames.
    ASSERT_GE(frames.size(), 8u);
    // The order matters as much as the bytes: the probe, code 4, comes first. Frames after the
    // eighth are not compared, so later start-up steps may change without breaking this test.
    const std::vector<Bytes> expected = {{4}, {6}, {1}, {5}, {10}, {38, 3}, {64, 231, 50}, {65, 115, 153}};
    EXPECT_EQ(std::vector<Bytes>(frames.begin(), frames.begin() + 8), expected);
}

TEST(Shutdown, ClosingTheMainWindowStopsTheUnitAndKeepsTheRecordImage) {
    struct Case {
        const char* name;
        bool titleBar;
    };
    for (const Case& c : {Case{"title-bar close", true}, Case{"File, Exit", false}}) {
        SCOPED_TRACE(c.name);
        StartupRig s;
        s.rig.devices.AddDevice({"/dev/pts/3", 100, false}, std::nullopt);
        Program& prog = s.run();
        LevelCompensation& comp = prog.LevelCompensation;
        comp.Show();
        comp.UnlockValues();
        // Read before the edit below, so that it can be compared after closing. The typed 1999 is
        // never saved.
        const int word = comp.CompRecord[0];
        comp.CH1_DAC_DC_x1[0].Type("1999");
        prog.MainPanel.MenuCommSetup->Invoke();
        // Taken after the windows were opened, so that only frames caused by closing count:
        // exactly one, code 6.
        const std::size_t framesBefore = s.port.Frames().size();

        if (c.titleBar)
            EXPECT_TRUE(prog.MainPanel.RequestClose());
        else
            prog.MainPanel.MenuExit->Invoke();
        EXPECT_FALSE(prog.MainPanel.Visible());
        EXPECT_FALSE(prog.CommSetupForm.Visible());
        EXPECT_FALSE(prog.Port.IsOpen());
        ASSERT_EQ(s.port.Frames().size(), framesBefore + 1);
        EXPECT_EQ(s.port.Frames().back().bytes, Bytes{6});
        if (c.titleBar) {
            // Ending, the compensation window only goes away: no packing of unsaved edits.
            EXPECT_TRUE(prog.Exiting);
            EXPECT_FALSE(comp.Visible());
            EXPECT_EQ(comp.CompRecord[0], word);
        }
        EXPECT_TRUE(s.rig.dialogs.AllUsed());
    }
}

}  // namespace
}  // namespace quarnix
