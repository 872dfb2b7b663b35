/*
 * Checks how attached serial ports become an ordered list of numbered devices, and how a finder
 * reads and writes what belongs to one device. The matching is tested as a plain function over
 * port entries. The fixture instead points a finder at a temporary root, so the latency timer, the
 * USB serial number and the lock files are ordinary files that the tests lay out before they ask
 * for them. The monitor test uses the same kind of root, but needs the Qt event loop to run before
 * its changes are heard.
 */
#include "platform/qt/qt_device_finder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/qt/device_lock.h"
#include "platform/qt/device_monitor.h"
#include "support/qt/qt_test_app.h"

namespace quarnix {
namespace {

// The entry called other in the matching test shares this vendor id and differs only in the
// product id, so both ids have to be compared.
constexpr std::uint16_t kVid = 0x0403;
constexpr std::uint16_t kPid = 0x6015;

// Flattens the list into one string so that order, number and kind are compared at once. Each
// device ends in a space, so a non-empty expected text must too: a bridge on ttyUSB2 gives
// "/dev/ttyUSB2=3 ".
std::string describe(const std::vector<SerialDevice>& devices) {
    std::ostringstream out;
    for (const SerialDevice& d : devices) out << d.path << "=" << d.portNo << (d.isUsbBridge ? "" : "(named)") << " ";
    return out.str();
}

// One row of the matching table: named is empty when no device is asked for by path, and expected
// is in the format of describe().
struct MatchCase {
    const char* what;
    std::vector<PortEntry> ports;
    std::string named;
    std::string expected;
};

TEST(MatchSerialDevices, OrderAndPortNumbers) {
    const PortEntry other{"ttyUSB1", 0x0403, 0x6001};
    // Devices that are not a ttyUSB get numbers from 1000 on, or from above the highest ttyUSB
    // number if that is larger: ttyUSB1200 takes 1201, so the named device gets 1202. The order of
    // the list is separate from the numbers, as ttyUSB0 with 1 is listed after a named device with
    // 1000.
    const std::vector<MatchCase> cases = {
        {"nothing attached", {}, "", ""},
        {"other ids are left out", {other, {"ttyS0", 0, 0}}, "", ""},
        {"ttyUSBk is k + 1, in numeric order",
         {{"ttyUSB10", kVid, kPid}, other, {"ttyUSB2", kVid, kPid}, {"ttyUSB0", kVid, kPid}},
         "",
         "/dev/ttyUSB0=1 /dev/ttyUSB2=3 /dev/ttyUSB10=11 "},
        {"the named device comes first with a free number",
         {{"ttyUSB3", kVid, kPid}},
         "/dev/pts/7",
         "/dev/pts/7=1000(named) /dev/ttyUSB3=4 "},
        {"a named device that is a matching bridge stays that bridge",
         {{"ttyUSB0", kVid, kPid}, {"ttyUSB1", kVid, kPid}},
         "/dev/ttyUSB1",
         "/dev/ttyUSB1=2 /dev/ttyUSB0=1 "},
        {"free numbers stay clear of a high ttyUSB",
         {{"ttyUSB1200", kVid, kPid}},
         "/dev/pts/1",
         "/dev/pts/1=1202(named) /dev/ttyUSB1200=1201 "},
        {"matching ttys of another kind follow with free numbers",
         {{"ttyACM0", kVid, kPid}, {"ttyUSB0", kVid, kPid}},
         "/dev/pts/2",
         "/dev/pts/2=1000(named) /dev/ttyUSB0=1 /dev/ttyACM0=1001 "},
    };
    for (const MatchCase& c : cases) {
        EXPECT_EQ(describe(MatchSerialDevices(c.ports, kVid, kPid, c.named)), c.expected) << c.what;
    }
}

// A fake /sys below a temporary root, with one bridge whose latency timer reads 16 ms.
class QtDeviceFinderTest : public ::testing::Test {
protected:
    // The finder itself is asked for the timer path, so the folders made here are where it will
    // look. They must exist before the stream can create the file, and the temporary stream closes
    // at the end of its statement, so the text is written before a test reads it.
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        m_finder = std::make_unique<QtDeviceFinder>(m_root.path().toStdString());
        m_timerPath = m_finder->LatencyTimerPath(m_bridge);
        std::filesystem::create_directories(std::filesystem::path(m_timerPath).parent_path());
        std::ofstream(m_timerPath) << "16\n";
    }

    // Returns the raw text, newline included, without the finder's parsing, so a test sees what
    // was really written.
    std::string fileText() const {
        std::ifstream in(m_timerPath);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Declared before the finder and so destroyed after it; the folder and the test's files go
    // with it.
    QTemporaryDir m_root;
    std::unique_ptr<QtDeviceFinder> m_finder;
    SerialDevice m_bridge{"/dev/ttyUSB0", 1, true};
    std::string m_timerPath;
};

TEST_F(QtDeviceFinderTest, LatencyTimerIsReadSetToTwoAndRestored) {
    EXPECT_EQ(m_timerPath, m_root.path().toStdString() + "/sys/bus/usb-serial/devices/ttyUSB0/latency_timer");
    const std::optional<int> original = m_finder->ReadLatencyTimer(m_bridge);
    // Stops the test here on failure, because the value is dereferenced further down.
    ASSERT_EQ(original, 16);

    EXPECT_TRUE(m_finder->WriteLatencyTimer(m_bridge, 2));
    EXPECT_EQ(m_finder->ReadLatencyTimer(m_bridge), 2);
    // Writing "2\n" over "16\n" without truncating would leave a second newline, so the exact text
    // shows that the old content is gone.
    EXPECT_EQ(fileText(), "2\n");

    EXPECT_TRUE(m_finder->WriteLatencyTimer(m_bridge, *original));
    EXPECT_EQ(m_finder->ReadLatencyTimer(m_bridge), 16);
}

TEST_F(QtDeviceFinderTest, ReadOnlyLatencyTimerFailsSilently) {
    ASSERT_EQ(chmod(m_timerPath.c_str(), 0444), 0);
    // QTemporaryDir opens its folder to the owner alone. For the root case it is opened to others,
    // or the child would be stopped at the folder and the file's mode would not be tested.
    if (geteuid() == 0) {
        // Root ignores file modes, so the write is tried by an ordinary user in a child process.
        ASSERT_EQ(chmod(m_root.path().toLocal8Bit().constData(), 0755), 0);
        // The block runs in a child, so giving up root there leaves this process as it was. The
        // group is changed before the user, since after setuid() the right to change it is gone.
        // Exit code 0 means the write was refused, 1 that it succeeded and 2 that the ids could
        // not be changed.
        EXPECT_EXIT(
            {
                if (setgid(65534) != 0 || setuid(65534) != 0) std::_Exit(2);
                std::_Exit(m_finder->WriteLatencyTimer(m_bridge, 2) ? 1 : 0);
            },
            ::testing::ExitedWithCode(0), "");
    } else {
        EXPECT_FALSE(m_finder->WriteLatencyTimer(m_bridge, 2));
    }
    EXPECT_EQ(m_finder->ReadLatencyTimer(m_bridge), 16);
}

TEST_F(QtDeviceFinderTest, DevicesWithoutAWritableTimerAreRefusedWithoutSideEffects) {
    const SerialDevice missing{"/dev/ttyUSB5", 6, true};
    EXPECT_EQ(m_finder->ReadLatencyTimer(missing), std::nullopt);
    EXPECT_FALSE(m_finder->WriteLatencyTimer(missing, 2));
    // A refused write must not create the file, or the device would seem to have a timer
    // afterwards.
    EXPECT_FALSE(std::filesystem::exists(m_finder->LatencyTimerPath(missing)));

    // An attribute that cannot be opened for writing, whoever runs the test.
    const SerialDevice unwritable{"/dev/ttyUSB6", 7, true};
    // The attribute's path itself becomes a folder here, which even root cannot open for writing.
    std::filesystem::create_directories(m_finder->LatencyTimerPath(unwritable));
    EXPECT_FALSE(m_finder->WriteLatencyTimer(unwritable, 2));
    EXPECT_EQ(m_finder->ReadLatencyTimer(unwritable), std::nullopt);

    const SerialDevice named{"/dev/pts/3", 1000, false};
    EXPECT_EQ(m_finder->ReadLatencyTimer(named), std::nullopt);
    EXPECT_FALSE(m_finder->WriteLatencyTimer(named, 2));

    // Text that is no number reads as nothing rather than as 0, so it cannot be taken for a
    // setting to restore later.
    std::ofstream(m_timerPath) << "garbage\n";
    EXPECT_EQ(m_finder->ReadLatencyTimer(m_bridge), std::nullopt);
}

TEST_F(QtDeviceFinderTest, NamedDeviceIsResolvedAndListedFirst) {
    test::QtTestApp();
    const std::filesystem::path target = std::filesystem::path(m_root.path().toStdString()) / "pty-target";
    const std::filesystem::path link = std::filesystem::path(m_root.path().toStdString()) / "quarnix-link";
    std::ofstream(target.string()) << "";
    std::filesystem::create_symlink(target, link);
    ASSERT_EQ(setenv("QUARNIX_DEVICE", link.c_str(), 1), 0);

    const std::vector<SerialDevice> devices = m_finder->FindDevices(kVid, kPid);
    // Cleared before the first assertion that could leave the test, so the setting does not reach
    // later tests in this process.
    unsetenv("QUARNIX_DEVICE");

    ASSERT_FALSE(devices.empty());
    // The variable held the link, so the target's path shows that it was followed. canonical()
    // also resolves links in the path of the temporary folder itself.
    EXPECT_EQ(devices.front().path, std::filesystem::canonical(target).string());
    EXPECT_FALSE(devices.front().isUsbBridge);
    EXPECT_GE(devices.front().portNo, 1000);
    // The number the named device got leads back to it; others map to ttyUSB(n-1).
    EXPECT_EQ(m_finder->DeviceForPortNo(devices.front().portNo).path, devices.front().path);
    // Number 3 gives ttyUSB2, while 0 lies below the lowest number, 1 for ttyUSB0, and gives an
    // empty path.
    EXPECT_EQ(m_finder->DeviceForPortNo(3).path, "/dev/ttyUSB2");
    EXPECT_EQ(m_finder->DeviceForPortNo(0).path, "");
}

// A bridge reached by any way shows the serial number of the USB device above its tty.
TEST_F(QtDeviceFinderTest, SerialNumberIsReadFromTheUsbDeviceAboveTheTty) {
    namespace fs = std::filesystem;
    const fs::path root = m_root.path().toStdString();
    const fs::path usb = root / "sys/devices/pci0000:00/usb1/1-2";
    // The serial file lies above the tty, so the finder has to climb from tty/ttyUSB0 through the
    // interface folder 1-2:1.0 to 1-2.
    fs::create_directories(usb / "1-2:1.0/ttyUSB0/tty/ttyUSB0");
    std::ofstream(usb / "idVendor") << "0403\n";
    std::ofstream(usb / "serial") << "DQ00ABCD\n";
    fs::create_directories(root / "sys/class/tty");
    // The relative target is resolved from sys/class/tty, so two steps up lead to sys and the link
    // stays inside the temporary root.
    fs::create_symlink("../../devices/pci0000:00/usb1/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0", root / "sys/class/tty/ttyUSB0");
    EXPECT_EQ(m_finder->UsbSerialNumber(SerialDevice{"/dev/ttyUSB0", 1, true}), "DQ00ABCD");
    // A tty with no USB device above it has none.
    fs::create_directories(root / "sys/devices/platform/serial8250/tty/ttyS0");
    fs::create_symlink("../../devices/platform/serial8250/tty/ttyS0", root / "sys/class/tty/ttyS0");
    // Marked as a bridge like the first device, so the flag is not what makes the answer empty.
    EXPECT_EQ(m_finder->UsbSerialNumber(SerialDevice{"/dev/ttyS0", 1000, true}), "");
}

// Lock files as other programs leave them in the lock folder: the holder named, a dead one stale.
TEST_F(QtDeviceFinderTest, LockFilesNameTheirHolderAndAStaleOneIsSaidSo) {
    namespace fs = std::filesystem;
    const fs::path lockDir = fs::path(m_root.path().toStdString()) / "run/lock";
    fs::create_directories(lockDir);
    const fs::path lockFile = lockDir / "LCK..ttyUSB0";
    EXPECT_EQ(m_finder->LockHolder(m_bridge), std::nullopt);

    // A live process that is not us: the test's parent, in the ten-column text of serial programs.
    const int parent = static_cast<int>(getppid());
    // Pads the pid on the left to ten columns: 4321 gets six spaces. The min() keeps the unsigned
    // subtraction from wrapping round for a longer number.
    std::ofstream(lockFile) << std::string(10 - std::min<std::size_t>(10, std::to_string(parent).size()), ' ') << parent
                            << "\n";
    std::optional<DeviceLock> lock = m_finder->LockHolder(m_bridge);
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->lockFile, lockFile.string());
    EXPECT_EQ(lock->pid, parent);
    EXPECT_FALSE(lock->stale);
    EXPECT_FALSE(lock->program.empty());
    // True although the pid is another process's, so it does not say that this process holds the
    // lock.
    EXPECT_TRUE(lock->ownedByUs);
    EXPECT_EQ(m_finder->CheckAccess(m_bridge), DeviceAccess::Busy);

    // A process that has ended, in the three-line form of Qt's lock files.
    const pid_t child = fork();
    if (child == 0) std::_Exit(0);
    ASSERT_GT(child, 0);
    // Until it is waited for, an ended child stays in the process table and its pid can still look
    // alive.
    waitpid(child, nullptr, 0);
    std::ofstream(lockFile) << child << "\nquarnix\nhost\n";
    lock = m_finder->LockHolder(m_bridge);
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->pid, child);
    EXPECT_TRUE(lock->stale);

    // Our own lock is no trouble; other devices' locks are not this one's.
    std::ofstream(lockFile) << getpid() << "\n";
    EXPECT_EQ(m_finder->LockHolder(m_bridge), std::nullopt);
    // The leading /dev/ is dropped and the remaining slash becomes an underscore, since a file
    // name cannot contain one.
    EXPECT_EQ(LockFileName("/dev/pts/3"), "LCK..pts_3");
}

// Where there is no udev to listen to, the device folder's changes are the notices.
TEST(DeviceMonitorTest, WithoutUdevNodesComingAndGoingInTheDeviceFolderAreTheNotices) {
    test::QtTestApp();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const std::filesystem::path dev = std::filesystem::path(root.path().toStdString()) / "dev";
    std::filesystem::create_directories(dev);
    std::vector<std::string> heard;
    // The folder exists before the monitor is built, so there is something to watch. The callback
    // refers to heard, which is declared first and so outlives the monitor.
    DeviceMonitor monitor(
        root.path().toStdString(),
        [&](const DeviceChange& change) { heard.push_back((change.added ? "+" : "-") + change.path); }, false);
    ASSERT_TRUE(monitor.Listening());
    EXPECT_EQ(monitor.Source(), "inotify");
    std::ofstream(dev / "ttyUSB4") << "";
    // Not a serial port, so it must not be reported. It comes between the two expected changes,
    // where a wrong notice would spoil the comparison.
    std::ofstream(dev / "null") << "";
    std::filesystem::remove(dev / "ttyUSB4");
    QElapsedTimer waited;
    waited.start();
    // Changes are heard only while events are processed. The loop ends at two notices or after
    // about two seconds, so a missing one fails the test instead of hanging it.
    while (heard.size() < 2 && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    // Paths are reported as /dev/ names, without the temporary root.
    EXPECT_EQ(heard, (std::vector<std::string>{"+/dev/ttyUSB4", "-/dev/ttyUSB4"}));
}

}  // namespace
}  // namespace quarnix
