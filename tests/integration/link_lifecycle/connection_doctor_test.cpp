// The connection doctor: a device that is there but cannot be opened is named with the reason and
// the fix, once, before the program asks for a port number, and again by the watch.
#include "link/connection_doctor.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "link/udev_rule_location.h"
#include "program.h"
#include "support/program_rig.h"

namespace quarnix {
namespace {

constexpr char kNoInstrument[] =
    "Could not find any instrument attached to the computer. Please make sure the unit is connected to the computer "
    "and the status light on the fron is turned on.";
constexpr char kPortQuestion[] = "Enter COM port number (e.g. 2 for COM2)";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ConnectionDoctor, TextsNameTheDeviceTheReasonAndTheFix) {
    const SerialDevice bridge{"/dev/ttyUSB0", 1, true};
    const std::string denied = *ConnectionDoctor::Diagnosis(bridge, DeviceAccess::PermissionDenied);
    for (const char* part : {"/dev/ttyUSB0", "permission denied", "70-quarnix.rules", "dialout"})
        EXPECT_TRUE(contains(denied, part)) << part << " missing in:\n" << denied;
    const std::string busy = *ConnectionDoctor::Diagnosis(bridge, DeviceAccess::Busy);
    for (const char* part : {"/dev/ttyUSB0", "busy", "another program", "modem manager", "70-quarnix.rules"})
        EXPECT_TRUE(contains(busy, part)) << part << " missing in:\n" << busy;
    EXPECT_TRUE(contains(*ConnectionDoctor::Diagnosis({"/tmp/x", 1000, false}, DeviceAccess::NotSerial),
                         "not a serial device"));
    // A device that is simply not there, or works, is nothing to tell.
    EXPECT_FALSE(ConnectionDoctor::Diagnosis(bridge, DeviceAccess::Missing));
    EXPECT_FALSE(ConnectionDoctor::Diagnosis(bridge, DeviceAccess::Usable));
}

// The fix names this installation's rule; with none found, the rule's own lines are given to paste.
TEST(ConnectionDoctor, TheRuleFixIsTheOneOfThisInstallation) {
    const SerialDevice bridge{"/dev/ttyUSB0", 1, true};
    const struct {
        UdevRuleFix fix;
        std::vector<std::string> parts;
    } cases[] = {
        {{UdevRuleFix::Kind::Installed, "/usr/lib/udev/rules.d/70-quarnix.rules"},
         {"installed as /usr/lib/udev/rules.d/70-quarnix.rules",
          "sudo udevadm control --reload && sudo udevadm trigger"}},
        {{UdevRuleFix::Kind::Prefix, "/opt/q/lib/udev/rules.d/70-quarnix.rules"},
         {"sudo cp /opt/q/lib/udev/rules.d/70-quarnix.rules /etc/udev/rules.d/ && sudo udevadm control --reload"}},
        {{UdevRuleFix::Kind::SourceTree, "/home/u/q/packaging/linux/70-quarnix.rules"},
         {"sudo cp /home/u/q/packaging/linux/70-quarnix.rules /etc/udev/rules.d/"}},
        {{},
         {"Save these lines as /etc/udev/rules.d/70-quarnix.rules:\n    SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"0403\"",
          "ATTR{latency_timer}=\"2\"", "then run sudo udevadm control --reload"}},
    };
    for (const auto& c : cases) {
        for (DeviceAccess access : {DeviceAccess::PermissionDenied, DeviceAccess::Busy}) {
            const std::string text = *ConnectionDoctor::Diagnosis(bridge, access, std::nullopt, c.fix);
            for (const std::string& part : c.parts)
                EXPECT_TRUE(contains(text, part)) << part << " missing in:\n" << text;
            EXPECT_FALSE(contains(text, "#")) << text;
        }
    }
}

TEST(ConnectionDoctor, ALockFileNamesItsHolderOrSaysItIsStale) {
    const SerialDevice bridge{"/dev/ttyUSB0", 1, true};
    const auto told = [&](const DeviceLock& lock) {
        return *ConnectionDoctor::Diagnosis(bridge, DeviceAccess::Busy, lock, UdevRuleFix{});
    };
    const std::string held = told({"/run/lock/LCK..ttyUSB0", 4242, "minicom", false, false});
    for (const char* part : {"/dev/ttyUSB0", "busy", "process 4242 (minicom)", "/run/lock/LCK..ttyUSB0", "kill 4242"})
        EXPECT_TRUE(contains(held, part)) << part << " missing in:\n" << held;
    EXPECT_FALSE(contains(held, "not a serial device"));
    const std::string stale = told({"/run/lock/LCK..ttyUSB0", 4242, "", true, false});
    for (const char* part : {"left by process 4242, which is no longer running", "sudo rm /run/lock/LCK..ttyUSB0"})
        EXPECT_TRUE(contains(stale, part)) << part << " missing in:\n" << stale;
    EXPECT_TRUE(contains(told({"/run/lock/LCK..ttyUSB0", 4242, "", true, true}), "\n    rm /run/lock/LCK..ttyUSB0"));
    EXPECT_TRUE(contains(told({"/run/lock/LCK..ttyUSB0", 0, "", false, false}), "names no process"));
}

TEST(ConnectionDoctor, TheRuleIsFoundWhereThisProgramCameFrom) {
    const std::set<std::string> files = {"/usr/lib/udev/rules.d/70-quarnix.rules",
                                         "/opt/q/lib/udev/rules.d/70-quarnix.rules",
                                         "/src/packaging/linux/70-quarnix.rules"};
    const auto locate = [&](const std::string& exe, const std::string& source, bool packaged = true) {
        return LocateUdevRule(exe, source, [&](const std::string& path) {
            return files.count(path) && (packaged || path.rfind("/usr/", 0) != 0);
        });
    };
    const auto expect = [](const UdevRuleFix& fix, UdevRuleFix::Kind kind, const std::string& path) {
        EXPECT_EQ(fix.kind, kind) << path;
        EXPECT_EQ(fix.rulePath, path);
    };
    expect(locate("/usr/bin/quarnix", "/src/packaging/linux/70-quarnix.rules"), UdevRuleFix::Kind::Installed,
           "/usr/lib/udev/rules.d/70-quarnix.rules");
    expect(locate("/opt/q/bin/quarnix", ""), UdevRuleFix::Kind::Prefix, "/opt/q/lib/udev/rules.d/70-quarnix.rules");
    expect(locate("/src/build/app/quarnix", "/src/packaging/linux/70-quarnix.rules"), UdevRuleFix::Kind::SourceTree,
           "/src/packaging/linux/70-quarnix.rules");
    // A copy somewhere else, built elsewhere: the package's rule if there is one, else nothing.
    expect(locate("/home/u/quarnix", "/gone/70-quarnix.rules"), UdevRuleFix::Kind::Installed,
           "/usr/lib/udev/rules.d/70-quarnix.rules");
    expect(locate("/home/u/quarnix", "", false), UdevRuleFix::Kind::Unknown, "");
}

TEST(ConnectionDoctor, AtStartUpBeforeThePortQuestionOnceForAllDevices) {
    test::ProgramRig rig{emulator::InstrumentConfig{}};
    rig.devices = test::FakeDeviceFinder{};
    const SerialDevice denied{"/dev/ttyUSB0", 1, true};
    const SerialDevice busy{"/dev/ttyUSB1", 2, true};
    rig.devices.AddDevice(denied, 16);
    rig.devices.AddDevice(busy, 16);
    rig.devices.SetAccess(denied.path, DeviceAccess::PermissionDenied);
    rig.devices.SetAccess(busy.path, DeviceAccess::Busy);
    rig.emulatedPort()->AcceptOnly(test::ProgramRig::kEmulatedDevice);
    const std::string told = *ConnectionDoctor::Diagnosis(denied, DeviceAccess::PermissionDenied) + "\n\n" +
                             *ConnectionDoctor::Diagnosis(busy, DeviceAccess::Busy);
    rig.dialogs.ExpectMessage(told, MessageResult::Ok, "Connection Problem");
    // The manual port is ttyUSB0 again: already told, so not told twice.
    rig.dialogs.ExpectInput(kPortQuestion, "1");
    rig.dialogs.ExpectMessage(kNoInstrument);
    testing::internal::CaptureStderr();
    Program& prog = rig.startUp();
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(rig.dialogs.AllUsed());
    EXPECT_TRUE(contains(stderrText, told)) << stderrText;
    EXPECT_EQ(prog.ComPortNo, -1);
    // Both latency timers are back as they were.
    EXPECT_EQ(rig.devices.Latency(denied.path), 16);
    EXPECT_EQ(rig.devices.Latency(busy.path), 16);
}

TEST(ConnectionDoctor, TheWatchTellsADeviceWithoutRightsOnceItStaysThatWay) {
    test::ProgramRig rig{emulator::InstrumentConfig{}};
    rig.devices = test::FakeDeviceFinder{};
    rig.emulatedPort()->AcceptOnly(test::ProgramRig::kEmulatedDevice);
    rig.dialogs.ExpectInput(kPortQuestion, "1");
    rig.dialogs.ExpectMessage(kNoInstrument);
    Program& prog = rig.startUp();
    rig.events.AddTimer(prog.MainPanel.LinkWatchTimer);

    const SerialDevice plugged{"/dev/ttyUSB3", 4, true};
    rig.devices.AddDevice(plugged, 16);
    rig.devices.SetAccess(plugged.path, DeviceAccess::PermissionDenied);
    // The first look may come before the system granted the rights: nothing said yet.
    rig.events.WaitForEvents(1000);
    EXPECT_EQ(rig.dialogs.History().size(), 2u);
    rig.dialogs.ExpectMessage(*ConnectionDoctor::Diagnosis(plugged, DeviceAccess::PermissionDenied));
    testing::internal::CaptureStderr();
    for (int tick = 0; tick < 5; ++tick) rig.events.WaitForEvents(1000);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(rig.dialogs.AllUsed());
    EXPECT_EQ(rig.dialogs.History().size(), 3u);
    EXPECT_FALSE(prog.Link.Connected());
}

}  // namespace
}  // namespace quarnix
