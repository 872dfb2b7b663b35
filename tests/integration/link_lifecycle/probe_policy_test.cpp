// Somebody else's serial device is opened once when it appears (or at start-up) and then left
// alone: every open may reset the board behind it. Only its going away and coming back, or the
// user asking for it, has it probed again. A port chosen by the user gets the short latency timer
// and shows its serial number like a discovered one.
#include <gtest/gtest.h>

#include <string>

#include "program.h"
#include "support/program_rig.h"

namespace quarnix {
namespace {

const SerialDevice kForeign{"/dev/ttyUSB0", 1, true};

// Time passes for the program; with device notices nothing else may be due meanwhile.
void waitMs(test::ProgramRig& rig, int ms) {
    bool passed = false;
    rig.events.PostAfter(ms, [&] { passed = true; });
    while (!passed) rig.events.WaitForEvents(100);
}

std::size_t opensOf(test::ProgramRig& rig, const std::string& path) {
    std::size_t n = 0;
    for (const std::string& opened : rig.emulatedPort()->OpenedDevices()) n += opened == path;
    return n;
}

// No instrument, one silent 0403:6015 bridge.
Program& startWithASilentBridge(test::ProgramRig& rig, bool notices) {
    rig.devices = test::FakeDeviceFinder{};
    rig.devices.SetNotifies(notices);
    rig.devices.AddDevice(kForeign, 16);
    rig.emulatedPort()->AddSilentDevice(kForeign.path);
    rig.emulatedPort()->AcceptOnly(test::ProgramRig::kEmulatedDevice);
    Program& prog = rig.startUp();
    rig.events.AddTimer(prog.MainPanel.LinkWatchTimer);
    return prog;
}

TEST(ProbePolicy, ASilentBridgeIsProbedAtStartUpAndOnEachPlugInOnly) {
    for (const bool notices : {true, false}) {
        SCOPED_TRACE(notices ? "with device notices" : "reading the list every second");
        test::ProgramRig rig{emulator::InstrumentConfig{}};
        Program& prog = startWithASilentBridge(rig, notices);
        EXPECT_EQ(rig.emulatedPort()->BytesWrittenTo(kForeign.path), 1u);
        waitMs(rig, 30000);
        EXPECT_EQ(opensOf(rig, kForeign.path), 1u);
        EXPECT_EQ(rig.emulatedPort()->BytesWrittenTo(kForeign.path), 1u);
        EXPECT_TRUE(prog.MainPanel.Watch.LeftAlone(kForeign.path));
        // Its latency timer went to 2 ms for the probe and was put back, once.
        EXPECT_EQ(rig.devices.Writes().size(), 2u);
        EXPECT_EQ(rig.devices.Latency(kForeign.path), 16);

        // Unplugged and plugged in again (the list read in between when there are no notices).
        rig.devices.RemoveDevice(kForeign.path);
        if (!notices) waitMs(rig, 1100);
        rig.devices.AddDevice(kForeign, 16);
        waitMs(rig, notices ? 10 : 1100);
        EXPECT_EQ(opensOf(rig, kForeign.path), 2u);
        waitMs(rig, 10000);
        EXPECT_EQ(rig.emulatedPort()->BytesWrittenTo(kForeign.path), 2u);
        EXPECT_FALSE(prog.Link.Connected());
        EXPECT_TRUE(rig.dialogs.AllUsed());
    }
}

TEST(ProbePolicy, WithNoticesNothingWakesWhileNothingHappens) {
    test::ProgramRig rig{emulator::InstrumentConfig{}};
    Program& prog = startWithASilentBridge(rig, true);
    EXPECT_TRUE(prog.MainPanel.Watch.Watching());
    EXPECT_FALSE(prog.MainPanel.LinkWatchTimer.Running());
}

TEST(ProbePolicy, TheUserAskingForADeviceProbesItAgain) {
    test::ProgramRig rig{emulator::InstrumentConfig{}};
    Program& prog = startWithASilentBridge(rig, true);
    EXPECT_FALSE(prog.MainPanel.Watch.ProbeAgain(kForeign));
    EXPECT_EQ(opensOf(rig, kForeign.path), 2u);
    waitMs(rig, 5000);
    EXPECT_EQ(opensOf(rig, kForeign.path), 2u);
}

TEST(ProbePolicy, ATypedPortGetsTheShortLatencyTimerAndShowsItsSerialNumber) {
    test::ProgramRig rig{emulator::InstrumentConfig{}};
    rig.devices = test::FakeDeviceFinder{};
    const std::string typed = "/dev/ttyUSB2";
    rig.devices.SetLatency(typed, 16);
    rig.devices.SetSerialNumber(typed, "DQ00ABCD");
    rig.emulatedPort()->AcceptOnly(typed);
    Program& prog = rig.startUp();
    ASSERT_FALSE(prog.Link.Connected());
    // Comm Setup's manual choice, COM3: /dev/ttyUSB2.
    prog.MainPanel.MenuCommSetup->Invoke();
    prog.CommSetupForm.CommManual.Select();
    prog.CommSetupForm.CommPort.setListIndex(2);
    prog.CommSetupForm.Connect.Press();
    ASSERT_TRUE(prog.Link.Connected());
    EXPECT_EQ(rig.devices.Latency(typed), 2);
    EXPECT_EQ(prog.CommSetupForm.DeviceInfo.Caption(),
              "Device: /dev/ttyUSB2\nUSB serial number: DQ00ABCD\nLatency timer: 2 ms");
    EXPECT_TRUE(rig.dialogs.AllUsed());
}

}  // namespace
}  // namespace quarnix
