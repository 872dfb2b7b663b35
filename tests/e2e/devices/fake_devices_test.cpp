// The real program on a faked device database (umockdev): bridges described in sysfs and udev as
// the kernel shows them, the instrument's node served by quarnix-emulator, the others
// pseudo-terminals nobody answers on. No device is named: the program finds the instrument by its
// ids among foreign bridges, leaves a silent bridge alone after its one probe, hears of bridges
// plugged in and pulled out, and gives a port the user typed the same treatment.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "link/link_observer.h"
#include "platform/qt/qt_application.h"
#include "platform/qt/qt_serial_port.h"
#include "platform/qt/qt_settings.h"
#include "program.h"
#include "support/fake_devices/fake_device_tree.h"
#include "support/fake_devices/instrument_on_bridge.h"
#include "support/qt/qt_test_app.h"
#include "support/scripted_dialogs.h"

namespace quarnix {
namespace {

using test::FakeDeviceTree;
using test::RunEventsUntil;

constexpr char kLostLink[] =
    "The oscilloscope does not respond. Please check the USB connection and restart the program.";
constexpr char kInstrumentSerial[] = "QX2A0417";

// How long a silent bridge is watched for further writes; the bench's 30 s figure with
// QUARNIX_QUIET_SECONDS=30.
double quietSeconds() {
    const char* value = getenv("QUARNIX_QUIET_SECONDS");
    return value != nullptr ? std::atof(value) : 3.0;
}

class FakeDevices : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string unavailable = FakeDeviceTree::Unavailable();
        if (!unavailable.empty()) GTEST_SKIP() << "no faked device database: " << unavailable;
        test::QtTestApp();
        unsetenv("QUARNIX_DEVICE");
        tree = std::make_unique<FakeDeviceTree>();
        m_base = FakeDeviceTree::TtyNumberBase();
        m_settingsFile = tree->Root() + "/settings.conf";
    }

    std::string tty(int i) const { return "ttyUSB" + std::to_string(m_base + i); }
    int portNo(int i) const { return m_base + i + 1; }
    FakeDeviceTree::Bridge bridge(int i, std::uint16_t vid, std::uint16_t pid, std::string serial,
                                  std::string driver = "ftdi_sio") const {
        return {tty(i), vid, pid, std::move(serial), "USB Serial", std::move(driver)};
    }
    FakeDeviceTree::Bridge ft230x(int i, std::string serial = "DQ00F00" + std::string(1, 'A')) const {
        return bridge(i, 0x0403, 0x6015, std::move(serial));
    }
    // The unit outlives the program, which is ended first.
    test::InstrumentOnBridge& instrument(int i, std::uint16_t productId = 0x6015) {
        m_units.push_back(std::make_unique<test::InstrumentOnBridge>(
            *tree, bridge(i, 0x0403, productId, kInstrumentSerial), QUARNIX_EMULATOR_PATH));
        EXPECT_TRUE(m_units.back()->Running()) << "the emulator did not start";
        return *m_units.back();
    }

    // The program as main() builds it, on the faked devices, with scripted dialogs.
    Program& start() {
        m_settings = std::make_unique<QtSettings>(m_settingsFile);
        m_app = std::make_unique<QtApplication>(QtApplication::Overrides{&m_serial, m_settings.get(), &dialogs});
        m_app->program().Link.AddObserver(m_connections);
        m_app->Start();
        return m_app->program();
    }

    std::string deviceText() {
        Program& prog = m_app->program();
        prog.MainPanel.MenuCommSetup->Invoke();
        const std::string text = prog.CommSetupForm.DeviceInfo.Caption();
        prog.CommSetupForm.Hide();
        return text;
    }

    void TearDown() override {
        if (m_app) m_app->program().MainPanel.MenuExit->Invoke();
        m_app.reset();
        m_units.clear();
    }

    struct Connections : LinkObserver {
        void OnLinkLost() override {}
        void OnLinkConnected(const SerialDevice& device) override {
            ++count;
            last = device.path;
        }
        int count = 0;
        std::string last;
    };

    std::unique_ptr<FakeDeviceTree> tree;
    test::ScriptedDialogs dialogs;
    Connections m_connections;

private:
    int m_base = 0;
    std::string m_settingsFile;
    QtSerialPort m_serial;
    std::unique_ptr<QtSettings> m_settings;
    std::unique_ptr<QtApplication> m_app;
    std::vector<std::unique_ptr<test::InstrumentOnBridge>> m_units;
};

TEST_F(FakeDevices, TheInstrumentIsFoundByItsIdsAmongForeignBridges) {
    tree->Plug(bridge(0, 0x0403, 0x6001, "A50285BI"), true);        // FT232R
    tree->Plug(bridge(1, 0x1a86, 0x7523, "", "ch341-uart"), true);  // CH340
    tree->Plug(ft230x(2, "DQ00SILENT"), true);                      // somebody's FT230X board
    instrument(3);
    Program& prog = start();
    ASSERT_TRUE(prog.Link.Connected());
    EXPECT_EQ(m_connections.last, "/dev/" + tty(3));
    EXPECT_EQ(tree->LatencyTimer(tty(3)), 2);
    // The other FT230X was probed (one identification byte) and got its timer back.
    EXPECT_EQ(tree->TakeWritten(tty(2)), 1u);
    EXPECT_EQ(tree->LatencyTimer(tty(2)), 16);
    // Bridges with other ids are never opened, their timers untouched.
    EXPECT_EQ(tree->TakeWritten(tty(0)), 0u);
    EXPECT_EQ(tree->TakeWritten(tty(1)), 0u);
    EXPECT_EQ(tree->LatencyTimer(tty(0)), 16);
    EXPECT_EQ(deviceText(),
              "Device: /dev/" + tty(3) + "\nUSB serial number: " + kInstrumentSerial + "\nLatency timer: 2 ms");
}

TEST_F(FakeDevices, TwoCandidatesTheSilentOneIsLeftAloneOnceTheInstrumentIsLost) {
    tree->Plug(ft230x(0, "DQ00SILENT"), true);
    test::InstrumentOnBridge& unit = instrument(1);
    Program& prog = start();
    ASSERT_TRUE(prog.Link.Connected());
    EXPECT_EQ(tree->TakeWritten(tty(0)), 1u);
    dialogs.AllowMessage(kLostLink);
    unit.Unplug();
    ASSERT_TRUE(RunEventsUntil([&] { return !prog.Link.Connected(); }, 3));
    // Looking for the instrument again does not open the silent bridge again.
    RunEventsUntil([] { return false; }, quietSeconds());
    EXPECT_EQ(tree->TakeWritten(tty(0)), 0u);
    unit.Plug();
    EXPECT_TRUE(RunEventsUntil([&] { return prog.Link.Connected(); }, 3));
    EXPECT_EQ(tree->TakeWritten(tty(0)), 0u);
}

TEST_F(FakeDevices, ASilentBridgeIsWrittenToOnlyWhenItAppears) {
    tree->Plug(ft230x(0, "DQ00SILENT"), true);
    // No instrument: start-up's probe only; the window opens with its banner.
    Program& prog = start();
    ASSERT_FALSE(prog.Link.Connected());
    EXPECT_EQ(tree->TakeWritten(tty(0)), 1u);
    RunEventsUntil([] { return false; }, quietSeconds());
    EXPECT_EQ(tree->TakeWritten(tty(0)), 0u);

    // Plugged in while the program runs: one probe, then nothing.
    tree->Plug(ft230x(1, "DQ00OTHER"), true);
    EXPECT_TRUE(RunEventsUntil([&] { return prog.MainPanel.Watch.LeftAlone("/dev/" + tty(1)); }, 2));
    RunEventsUntil([] { return false; }, quietSeconds());
    EXPECT_EQ(tree->TakeWritten(tty(1)), 1u);
    EXPECT_EQ(tree->LatencyTimer(tty(1)), 16);
    // Pulled out and plugged in again: a new device, probed once more.
    tree->Unplug(tty(1));
    RunEventsUntil([] { return false; }, 0.2);
    tree->Plug(ft230x(1, "DQ00OTHER"), true);
    std::size_t written = 0;
    RunEventsUntil([&] { return (written += tree->TakeWritten(tty(1))) > 0; }, 2);
    RunEventsUntil([] { return false; }, 0.5);
    EXPECT_EQ(written + tree->TakeWritten(tty(1)), 1u);
    EXPECT_EQ(tree->TakeWritten(tty(0)), 0u);
    EXPECT_TRUE(dialogs.AllUsed());
}

TEST_F(FakeDevices, HotPlugAndRemovalOfTheInstrument) {
    test::InstrumentOnBridge* unit = &instrument(0);
    // Started while the unit is out: the tree has no such bridge yet.
    unit->Unplug();
    tree->Plug(ft230x(5, "DQ00SILENT"), true);
    Program& prog = start();
    ASSERT_FALSE(prog.Link.Connected());

    unit->Plug();
    ASSERT_TRUE(RunEventsUntil([&] { return prog.Link.Connected(); }, 3));
    EXPECT_EQ(m_connections.last, "/dev/" + tty(0));
    EXPECT_EQ(tree->LatencyTimer(tty(0)), 2);
    EXPECT_TRUE(prog.MainPanel.RunScan.Enabled());

    dialogs.AllowMessage(kLostLink);
    unit->Unplug();
    ASSERT_TRUE(RunEventsUntil([&] { return !prog.Link.Connected(); }, 3));
    EXPECT_FALSE(prog.MainPanel.RunScan.Enabled());
    unit->Plug();
    ASSERT_TRUE(RunEventsUntil([&] { return prog.Link.Connected(); }, 3));
    EXPECT_EQ(m_connections.count, 2);
    EXPECT_EQ(deviceText(),
              "Device: /dev/" + tty(0) + "\nUSB serial number: " + kInstrumentSerial + "\nLatency timer: 2 ms");
}

// A unit behind a bridge of another kind is not found by its ids; the user types its device in
// Comm Setup.
TEST_F(FakeDevices, ATypedPortGetsTheShortLatencyTimerAndItsSerialNumber) {
    instrument(0, 0x6001);
    Program& prog = start();
    ASSERT_FALSE(prog.Link.Connected());
    prog.MainPanel.MenuCommSetup->Invoke();
    prog.CommSetupForm.CommManual.Select();
    prog.CommSetupForm.DevicePath.Type("/dev/" + tty(0));
    prog.CommSetupForm.Connect.Press();
    const std::string result = prog.CommSetupForm.ConnectResult.Caption();
    prog.CommSetupForm.Hide();
    ASSERT_TRUE(prog.Link.Connected()) << result;
    EXPECT_EQ(tree->LatencyTimer(tty(0)), 2);
    EXPECT_EQ(deviceText(),
              "Device: /dev/" + tty(0) + "\nUSB serial number: " + kInstrumentSerial + "\nLatency timer: 2 ms");
    EXPECT_TRUE(dialogs.AllUsed());
}

TEST_F(FakeDevices, ABridgeNamedByQuarnixDeviceGetsTheSameTreatment) {
    instrument(0, 0x6001);
    setenv("QUARNIX_DEVICE", ("/dev/" + tty(0)).c_str(), 1);
    Program& prog = start();
    unsetenv("QUARNIX_DEVICE");
    ASSERT_TRUE(prog.Link.Connected());
    EXPECT_EQ(prog.ComPortNo, portNo(0));
    EXPECT_EQ(tree->LatencyTimer(tty(0)), 2);
    EXPECT_EQ(deviceText(),
              "Device: /dev/" + tty(0) + "\nUSB serial number: " + kInstrumentSerial + "\nLatency timer: 2 ms");
}

}  // namespace
}  // namespace quarnix

int main(int argc, char** argv) {
    quarnix::test::FakeDeviceTree::RunInsideUmockdev(argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
