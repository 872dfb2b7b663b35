// The instrument found again: after a lost link, or when the program started without one, the
// watch connects to the unit once it answers, only while the program is idle, and the panel's
// settings go out with the next Run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/connection_status.h"
#include "program.h"
#include "support/program_rig.h"

namespace quarnix {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr char kLostLink[] =
    "The oscilloscope does not respond. Please check the USB connection and restart the program.";
constexpr char kNoInstrument[] =
    "Could not find any instrument attached to the computer. Please make sure the unit is connected to the computer "
    "and the status light on the fron is turned on.";
constexpr char kConnected[] = "Oscilloscope connected on /dev/pts/3";
constexpr double kEmpty = -1000;

void watchTimers(test::ProgramRig& rig, Program& prog) {
    rig.events.AddTimer(prog.MainPanel.LinkWatchTimer);
    rig.events.AddTimer(prog.MainPanel.NoticeTimer);
}

void waitMs(test::ProgramRig& rig, double ms) {
    const std::int64_t until = rig.clock.NowNanoseconds() + static_cast<std::int64_t>(ms * 1e6);
    while (rig.clock.NowNanoseconds() < until) rig.events.WaitForEvents(100);
}

void expectRecordOnRun(Program& prog) {
    for (int row = 1; row <= 800; ++row) prog.TraceData(row, 2) = kEmpty;
    prog.MainPanel.RunSingle.Select();
    prog.MainPanel.RunScan.Press();
    int shown = 0;
    for (int row = 1; row <= 800; ++row) shown += prog.TraceData(row, 2) != kEmpty;
    EXPECT_GT(shown, 700);
}

TEST(Reconnect, UnpluggedWhileIdleThenPluggedInAgain) {
    test::ProgramRig rig{emulator::InstrumentConfig{}};
    Program& prog = rig.startUp();
    MainPanel& panel = prog.MainPanel;
    watchTimers(rig, prog);
    test::EmulatedPort& port = *rig.emulatedPort();

    rig.dialogs.ExpectMessage(kLostLink, MessageResult::Ok, "Connection Problem");
    port.Unplug();
    rig.events.Yield();
    ASSERT_FALSE(prog.Link.Connected());
    EXPECT_TRUE(panel.Watch.Watching());
    // Meanwhile the user sets up the panel; with nothing to answer the watch finds nobody.
    panel.AmpGain[1].setListIndex(4);
    waitMs(rig, 3000);
    EXPECT_FALSE(prog.Link.Connected());

    port.ClearWrites();
    port.Replug();
    waitMs(rig, 1000);
    ASSERT_TRUE(prog.Link.Connected());
    EXPECT_TRUE(panel.RunScan.Enabled());
    EXPECT_EQ(prog.ComPortNo, test::ProgramRig::kEmulatedPortNo);
    EXPECT_EQ(panel.StatusBar.SimpleText(), kConnected);
    EXPECT_FALSE(panel.Watch.Watching());
    EXPECT_EQ(prog.SignalGen.Caption(), SignalGen::kCaption);
    EXPECT_TRUE(prog.LevelCompensation.LoadValuesButton.Enabled());
    EXPECT_EQ(prog.frmAbout.LblScopeFirmware.Caption(), "Scope Firmware Version V1.7");
    // The connection steps of start-up again: identity, stop, 1, version, record, the generator.
    const std::vector<Bytes> frames = port.Frames();
    const std::vector<Bytes> expected = {{4}, {6}, {1}, {5}, {10}, {38, 3}, {64, 231, 50}, {65, 115, 153}};
    ASSERT_GE(frames.size(), expected.size());
    EXPECT_EQ(std::vector<Bytes>(frames.begin(), frames.begin() + 8), expected);
    EXPECT_TRUE(rig.dialogs.AllUsed());

    // The notice goes after a few seconds and gives the line back.
    waitMs(rig, ConnectionStatus::kNoticeMilliseconds + 200);
    EXPECT_NE(panel.StatusBar.SimpleText(), kConnected);

    // The panel's settings were kept and go out with the next Run.
    expectRecordOnRun(prog);
    EXPECT_EQ(port.instrument().frontEnd().gainRow(1), 4);
    EXPECT_TRUE(rig.dialogs.History().size() == 1);
}

TEST(Reconnect, NotWhileAModalWindowIsOpen) {
    test::ProgramRig rig{emulator::InstrumentConfig{}};
    Program& prog = rig.startUp();
    watchTimers(rig, prog);
    rig.dialogs.ExpectMessage(kLostLink);
    rig.emulatedPort()->Unplug();
    rig.events.Yield();
    rig.emulatedPort()->Replug();
    bool connectedWhileOpen = true;
    rig.events.PostAfter(2500, [&] {
        connectedWhileOpen = prog.Link.Connected();
        prog.frmAbout.Hide();
    });
    prog.frmAbout.Show(true);
    EXPECT_FALSE(connectedWhileOpen);
    waitMs(rig, 1100);
    EXPECT_TRUE(prog.Link.Connected());
}

TEST(Reconnect, StartedWithoutTheUnitConnectsWhenItAppears) {
    test::ProgramRig rig{emulator::InstrumentConfig{}};
    rig.devices = test::FakeDeviceFinder{};
    rig.emulatedPort()->AcceptOnly(test::ProgramRig::kEmulatedDevice);
    rig.dialogs.ExpectInput("Enter COM port number (e.g. 2 for COM2)", "1");
    rig.dialogs.ExpectMessage(kNoInstrument);
    Program& prog = rig.startUp();
    watchTimers(rig, prog);
    ASSERT_EQ(prog.ComPortNo, -1);
    EXPECT_EQ(prog.SignalGen.Caption(), SignalGen::kCaptionWithoutInstrument);
    // A device that answers nothing: no connection, and no message.
    waitMs(rig, 2500);
    EXPECT_FALSE(prog.Link.Connected());

    rig.devices.AddDevice(SerialDevice{test::ProgramRig::kEmulatedDevice, test::ProgramRig::kEmulatedPortNo, false},
                          std::nullopt);
    waitMs(rig, 1000);
    ASSERT_TRUE(prog.Link.Connected());
    EXPECT_EQ(prog.ComPortNo, test::ProgramRig::kEmulatedPortNo);
    EXPECT_EQ(prog.SignalGen.Caption(), SignalGen::kCaption);
    EXPECT_EQ(prog.frmAbout.LblScopeSerial.Caption(),
              "Scope Serial# " + std::to_string(rig.emulatedPort()->instrument().unit().serialNumber));
    prog.MainPanel.MenuCommSetup->Invoke();
    EXPECT_EQ(prog.CommSetupForm.DeviceInfo.Caption(), "Device: /dev/pts/3\nLatency timer: n/a");
    expectRecordOnRun(prog);
    EXPECT_TRUE(rig.dialogs.AllUsed());
}

}  // namespace
}  // namespace quarnix
