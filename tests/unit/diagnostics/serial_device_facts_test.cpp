/*
 * These tests build a small copy of the system's folders below the temporary directory and pass
 * their paths to the functions that collect facts about serial devices. The functions thus follow
 * real files and symbolic links, yet the result does not depend on the ports of the machine. The
 * lock test changes the tree between two calls to see the facts change with it. The event log is
 * tested separately, by filling it beyond its capacity.
 */
#include "diagnostics/serial_device_facts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "diagnostics/event_log.h"

namespace quarnix {
namespace {

namespace fs = std::filesystem;

// Creates the folders first, as ofstream does not. The added newline imitates sysfs, so the tests
// also need the readers to strip it. The temporary stream closes at the end of the statement, so
// the file is complete on return.
void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
}

// A small system as sysfs, /dev, the lock folder and /proc show it: an FT230X bridge on ttyUSB0
// behind a USB device, an on-board UART the board does not have, and a live and a stale lock.
class FactsTest : public ::testing::Test {
protected:
    FactsTest() {
        // The process number keeps test programs that run at the same time out of each other's
        // tree.
        m_root = fs::temp_directory_path() / ("quarnix_facts_" + std::to_string(getpid()));
        // Leftovers of an aborted run with the same number would make create_symlink throw.
        fs::remove_all(m_root);
        m_folders = {(m_root / "sys/class/tty").string(), (m_root / "dev").string(), (m_root / "lock").string(),
                     (m_root / "proc").string()};
        // The identifying files lie in the USB device's folder, two levels above the ttyUSB0
        // folder that the device link leads to.
        const fs::path usb = m_root / "sys/devices/usb1/1-1";
        write(usb / "idVendor", "0403");
        write(usb / "idProduct", "6015");
        write(usb / "serial", "DK0ABC12");
        write(usb / "product", "FT230X Basic UART");
        const fs::path iface = usb / "1-1:1.0/ttyUSB0";
        write(iface / "latency_timer", "16");
        fs::create_directories(m_root / "sys/bus/usb-serial/drivers/ftdi_sio");
        // The target comes first, the link second. The driver's name is the last part of the
        // target's path.
        fs::create_symlink(m_root / "sys/bus/usb-serial/drivers/ftdi_sio", iface / "driver");
        fs::create_directories(m_root / "sys/class/tty/ttyUSB0");
        fs::create_symlink(iface, m_root / "sys/class/tty/ttyUSB0/device");
        // An ordinary file stands in for the device node, so the permission check works without a
        // serial port.
        write(m_root / "dev/ttyUSB0", "");
        // ttyS0: the kernel's standard UART entry, type 0: no such port on this board.
        const fs::path uart = m_root / "sys/devices/platform/serial8250/tty/ttyS0";
        fs::create_directories(m_root / "sys/bus/platform/drivers/serial8250");
        fs::create_directories(uart);
        fs::create_symlink(m_root / "sys/bus/platform/drivers/serial8250", uart / "driver");
        // This also creates the ttyS0 folder, which the link below needs.
        write(m_root / "sys/class/tty/ttyS0/type", "0");
        fs::create_symlink(uart, m_root / "sys/class/tty/ttyS0/device");
    }
    // remove_all deletes symbolic links themselves and does not follow them.
    ~FactsTest() override { fs::remove_all(m_root); }

    fs::path m_root;
    SystemFolders m_folders;
};

TEST_F(FactsTest, ABridgeIsDescribedFromSysfsWithoutOpeningIt) {
    const auto devices = SerialDevicesPresent(m_folders);
    // An assertion, because front() on an empty vector is undefined.
    ASSERT_EQ(devices.size(), 1u) << "the UART the board lacks is left out";
    const SerialDeviceFacts& d = devices.front();
    EXPECT_EQ(d.path, (m_root / "dev/ttyUSB0").string());
    EXPECT_EQ(d.driver, "ftdi_sio");
    EXPECT_EQ(d.usbId, "0403:6015");
    EXPECT_EQ(d.serial, "DK0ABC12");
    EXPECT_EQ(d.product, "FT230X Basic UART");
    EXPECT_EQ(d.latencyMs, 16);
    EXPECT_TRUE(d.userMayOpen) << "the test's own file";
    EXPECT_TRUE(d.lockHolder.empty());
    EXPECT_EQ(DescribeDevice(d), d.path + " usb 0403:6015 serial DK0ABC12 driver ftdi_sio latency 16 ms");
}

TEST_F(FactsTest, ALockNamesItsHolderOrSaysItIsStaleAndHowToRemoveIt) {
    const std::string device = (m_root / "dev/ttyUSB0").string();
    // The number is padded with spaces to ten characters, as is usual in lock files, so the reader
    // has to skip them.
    write(m_root / "lock/LCK..ttyUSB0", "      4711");
    write(m_root / "proc/4711/comm", "minicom");
    EXPECT_EQ(FactsOf(device, m_folders).lockHolder, "PID 4711 (minicom)");
    // Plays the end of the process: its folder is gone while the lock file stays.
    fs::remove_all(m_root / "proc/4711");
    EXPECT_EQ(FactsOf(device, m_folders).lockHolder,
              "stale lock of PID 4711 (gone): remove it with sudo rm " + (m_root / "lock/LCK..ttyUSB0").string());
}

TEST(EventLog, KeepsTheLatestEntriesWithTheirTimes) {
    EventLog log;
    // Five entries too many push out events 0 to 4, so the oldest one left is "event 5".
    for (std::size_t i = 0; i < EventLog::kCapacity + 5; ++i) log.Add("event " + std::to_string(i));
    ASSERT_EQ(log.Entries().size(), EventLog::kCapacity);
    EXPECT_EQ(log.Entries().front().text, "event 5");
    EXPECT_EQ(log.Entries().back().text, "event " + std::to_string(EventLog::kCapacity + 4));
    // The time comes from the clock, so only its length is compared, 24 characters.
    EXPECT_EQ(log.Entries().back().time.size(), std::string("2027-01-03T07:31:02.123Z").size());
}

}  // namespace
}  // namespace quarnix
