// The connection doctor: a device that is there but cannot be opened is named with the reason and
// the fix, once, at start-up and again by the watch, in the main window's connection banner.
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

// An empty part counts as contained, because find returns 0 for it.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Diagnosis gives an optional text. The dereferences rely on there being one for that device and
// access; the two cases without a text are checked as false instead.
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
    // A bridge that is simply not there, or works, is nothing to tell; a path the user named is.
    EXPECT_FALSE(ConnectionDoctor::Diagnosis(bridge, DeviceAccess::Missing));
    // Compared whole, unlike the others: the same Missing access gives the bridge no text, but
    // this device, whose last field is false, a full sentence.
    EXPECT_EQ(*ConnectionDoctor::Diagnosis({"/nonexistent", 1000, false}, DeviceAccess::Missing),
              "/nonexistent does not exist.");
    EXPECT_FALSE(ConnectionDoctor::Diagnosis(bridge, DeviceAccess::Usable));
}

// The fix names this installation's rule; with none found, the rule's own lines are given to paste.
TEST(ConnectionDoctor, TheRuleFixIsTheOneOfThisInstallation) {
    const SerialDevice bridge{"/dev/ttyUSB0", 1, true};
    // Each row pairs a fix with the fragments its text must hold. The last row leaves the fix at
    // its default, which stands for no rule found.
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
        // Both reasons lead to advice about the rule, so each of the four fixes is tried with
        // both, eight texts in all.
        for (DeviceAccess access : {DeviceAccess::PermissionDenied, DeviceAccess::Busy}) {
            // No lock is passed, so the busy text has no holder to name and must give the rule
            // fix.
            const std::string text = *ConnectionDoctor::Diagnosis(bridge, access, std::nullopt, c.fix);
            for (const std::string& part : c.parts)
                EXPECT_TRUE(contains(text, part)) << part << " missing in:\n" << text;
            // A # starts a comment in a udev rules file, so its absence shows that only the rule's
            // effective lines are offered for pasting.
            EXPECT_FALSE(contains(text, "#")) << text;
        }
    }
}

TEST(ConnectionDoctor, ALockFileNamesItsHolderOrSaysItIsStale) {
    const SerialDevice bridge{"/dev/ttyUSB0", 1, true};
    // Access and fix stay the same, so differences between the texts come from the lock alone.
    const auto told = [&](const DeviceLock& lock) {
        return *ConnectionDoctor::Diagnosis(bridge, DeviceAccess::Busy, lock, UdevRuleFix{});
    };
    const std::string held = told({"/run/lock/LCK..ttyUSB0", 4242, "minicom", false, false});
    for (const char* part : {"/dev/ttyUSB0", "busy", "process 4242 (minicom)", "/run/lock/LCK..ttyUSB0", "kill 4242"})
        EXPECT_TRUE(contains(held, part)) << part << " missing in:\n" << held;
    EXPECT_FALSE(contains(held, "not a serial device"));
    // With the first flag true the holder is gone: the text advises removing the file, where the
    // running holder above got a kill command.
    const std::string stale = told({"/run/lock/LCK..ttyUSB0", 4242, "", true, false});
    for (const char* part : {"left by process 4242, which is no longer running", "sudo rm /run/lock/LCK..ttyUSB0"})
        EXPECT_TRUE(contains(stale, part)) << part << " missing in:\n" << stale;
    // The second flag drops sudo from the command. The line break and indent are part of the
    // search so that "sudo rm" cannot match.
    EXPECT_TRUE(contains(told({"/run/lock/LCK..ttyUSB0", 4242, "", true, true}), "\n    rm /run/lock/LCK..ttyUSB0"));
    // Process id 0 stands for a lock file from which no holder is known.
    EXPECT_TRUE(contains(told({"/run/lock/LCK..ttyUSB0", 0, "", false, false}), "names no process"));
}

TEST(ConnectionDoctor, TheRuleIsFoundWhereThisProgramCameFrom) {
    const std::set<std::string> files = {"/usr/lib/udev/rules.d/70-quarnix.rules",
                                         "/opt/q/lib/udev/rules.d/70-quarnix.rules",
                                         "/src/packaging/linux/70-quarnix.rules"};
    // Replaces the file system with the set above. With packaged false, paths that begin with
    // /usr/ count as absent, as on a machine without the package.
    const auto locate = [&](const std::string& exe, const std::string& source, bool packaged = true) {
        return LocateUdevRule(exe, source, [&](const std::string& path) {
            return files.count(path) && (packaged || path.rfind("/usr/", 0) != 0);
        });
    };
    const auto expect = [](const UdevRuleFix& fix, UdevRuleFix::Kind kind, const std::string& path) {
        EXPECT_EQ(fix.kind, kind) << path;
        EXPECT_EQ(fix.rulePath, path);
    };
    // All three rule files exist here, so the program's own location decides: from /usr/bin the
    // package's rule wins over the source tree's.
    expect(locate("/usr/bin/quarnix", "/src/packaging/linux/70-quarnix.rules"), UdevRuleFix::Kind::Installed,
           "/usr/lib/udev/rules.d/70-quarnix.rules");
    // The rule is looked for beside the program's bin folder: /opt/q/bin/quarnix leads to
    // /opt/q/lib/udev/rules.d, even though the package's rule exists as well.
    expect(locate("/opt/q/bin/quarnix", ""), UdevRuleFix::Kind::Prefix, "/opt/q/lib/udev/rules.d/70-quarnix.rules");
    // A program in the build folder gets the rule of its source tree, again ahead of the
    // package's.
    expect(locate("/src/build/app/quarnix", "/src/packaging/linux/70-quarnix.rules"), UdevRuleFix::Kind::SourceTree,
           "/src/packaging/linux/70-quarnix.rules");
    // A copy somewhere else, built elsewhere: the package's rule if there is one, else nothing.
    expect(locate("/home/u/quarnix", "/gone/70-quarnix.rules"), UdevRuleFix::Kind::Installed,
           "/usr/lib/udev/rules.d/70-quarnix.rules");
    // No source path and no package rule leave nothing to offer, so the kind is Unknown and the
    // path empty.
    expect(locate("/home/u/quarnix", "", false), UdevRuleFix::Kind::Unknown, "");
}

// Told on standard error and in the main window's banner (the first sentence) and its Details (the
// whole text with the fix); no box waits for a click, since the program goes on looking.
TEST(ConnectionDoctor, AtStartUpInTheBannerAndItsDetailsOnceForAllDevices) {
    test::ProgramRig rig{emulator::InstrumentConfig{}};
    // Clears the rig's default devices, so that start-up meets only the two added below.
    rig.devices = test::FakeDeviceFinder{};
    const SerialDevice denied{"/dev/ttyUSB0", 1, true};
    const SerialDevice busy{"/dev/ttyUSB1", 2, true};
    // 16 is the latency timer's value before start-up; the checks after it expect the same value
    // back.
    rig.devices.AddDevice(denied, 16);
    rig.devices.AddDevice(busy, 16);
    rig.devices.SetAccess(denied.path, DeviceAccess::PermissionDenied);
    rig.devices.SetAccess(busy.path, DeviceAccess::Busy);
    // This list feeds the Details text, apart from the devices added above. It covers a port with
    // a serial number, one without, and one with no USB ids; ttyS0 is not added as a device but
    // must still be listed.
    rig.devices.SetSerialPorts({{"/dev/ttyUSB0", 0x0403, 0x6015, "A1B2", "ftdi_sio"},
                                {"/dev/ttyUSB1", 0x0403, 0x6015, "", "ftdi_sio"},
                                {"/dev/ttyS0", std::nullopt, std::nullopt, "", "serial8250"}});
    // The port opens for the emulated unit's path alone, so start-up has to end without a link and
    // ComPortNo stays -1.
    rig.emulatedPort()->AcceptOnly(test::ProgramRig::kEmulatedDevice);
    const std::string deniedText = *ConnectionDoctor::Diagnosis(denied, DeviceAccess::PermissionDenied);
    const std::string busyText = *ConnectionDoctor::Diagnosis(busy, DeviceAccess::Busy);
    // Capturing begins just before start-up and ends right after it, so the text holds only what
    // start-up wrote.
    testing::internal::CaptureStderr();
    Program& prog = rig.startUp();
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(rig.dialogs.History().empty());
    EXPECT_TRUE(contains(stderrText, deniedText)) << stderrText;
    EXPECT_TRUE(contains(stderrText, busyText)) << stderrText;
    EXPECT_EQ(prog.ComPortNo, -1);
    // Both latency timers are back as they were.
    EXPECT_EQ(rig.devices.Latency(denied.path), 16);
    EXPECT_EQ(rig.devices.Latency(busy.path), 16);

    const MainPanel& panel = prog.MainPanel;
    EXPECT_TRUE(panel.ConnectionBanner.Visible());
    EXPECT_EQ(panel.ConnectionMessage.Caption(), ConnectionStatus::kNotFoundText);
    // Both devices share one hint, each with the first sentence of its own text.
    EXPECT_TRUE(contains(panel.ConnectionHint.Caption(), "Cannot open /dev/ttyUSB0: permission denied."))
        << panel.ConnectionHint.Caption();
    EXPECT_TRUE(contains(panel.ConnectionHint.Caption(), "Cannot open /dev/ttyUSB1: the device is busy:"));
    // Pressing Details must open a window that is not modal, so that the program can go on looking
    // for the unit.
    prog.MainPanel.ConnectionDetails.Press();
    EXPECT_TRUE(prog.ConnectionDetailsForm.Visible());
    EXPECT_FALSE(prog.ConnectionDetailsForm.Modal());
    const std::string details = prog.ConnectionDetailsForm.DetailsText.Caption();
    for (const std::string& part :
         {deniedText, busyText, std::string("/dev/ttyUSB0  USB 0403:6015  serial number A1B2  driver ftdi_sio"),
          std::string("/dev/ttyS0  driver serial8250"), std::string("Comm Setup")})
        EXPECT_TRUE(contains(details, part)) << part << " missing in:\n" << details;
}

TEST(ConnectionDoctor, TheWatchTellsADeviceWithoutRightsOnceItStaysThatWay) {
    test::ProgramRig rig{emulator::InstrumentConfig{}};
    rig.devices = test::FakeDeviceFinder{};
    rig.emulatedPort()->AcceptOnly(test::ProgramRig::kEmulatedDevice);
    Program& prog = rig.startUp();
    // Puts the watch timer on the rig's event queue, so that the waits below can make it tick.
    rig.events.AddTimer(prog.MainPanel.LinkWatchTimer);

    const SerialDevice plugged{"/dev/ttyUSB3", 4, true};
    // Added after start-up, so only the watch can find it, as with a cable plugged in later.
    rig.devices.AddDevice(plugged, 16);
    rig.devices.SetAccess(plugged.path, DeviceAccess::PermissionDenied);
    // The first look may come before the system granted the rights: nothing said yet.
    rig.events.WaitForEvents(1000);
    EXPECT_TRUE(prog.Doctor.Findings().empty());
    testing::internal::CaptureStderr();
    // Five further waits give the watch time to see the refusal persist, and then several more
    // chances to repeat itself, which it must not do.
    for (int tick = 0; tick < 5; ++tick) rig.events.WaitForEvents(1000);
    const std::string stderrText = testing::internal::GetCapturedStderr();
    const std::string text = *ConnectionDoctor::Diagnosis(plugged, DeviceAccess::PermissionDenied);
    EXPECT_EQ(prog.Doctor.Findings(), std::vector<std::string>{text});
    // Compared whole rather than searched, so a second message would fail here.
    EXPECT_EQ(stderrText, "quarnix: " + text + "\n");
    EXPECT_TRUE(contains(prog.MainPanel.ConnectionHint.Caption(), "Cannot open /dev/ttyUSB3: permission denied."));
    EXPECT_TRUE(rig.dialogs.History().empty());
    // And once in the diagnostic report's event log.
    int logged = 0;
    // Each comparison adds 0 or 1, so the sum counts the entries with exactly this text.
    for (const auto& entry : prog.DiagnosticLog.Entries()) logged += entry.text == "connection doctor: " + text;
    EXPECT_EQ(logged, 1);
    EXPECT_FALSE(prog.Link.Connected());
}

}  // namespace
}  // namespace quarnix
