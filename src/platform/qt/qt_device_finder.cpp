/*
 * Finds the serial ports that may be the instrument, tells whether each can be used, and reads or
 * sets the driver's latency timer through sysfs. A search takes the cached port listing, filters
 * and numbers it by USB ids, puts the device named in the environment first and keeps the result,
 * which later lookups by port number consult. The cache holds while the set of tty names stays the
 * same, and a device change reported by the monitor drops it. Paths into sysfs and the lock lookup
 * start from one root directory, while device nodes are opened under their own path.
 */
#include "platform/qt/qt_device_finder.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QSerialPortInfo>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/qt/device_lock.h"
#include "platform/qt/device_monitor.h"

namespace quarnix {

namespace {

constexpr int kFirstFreePortNo = 1000;
constexpr std::string_view kUsbPrefix = "ttyUSB";

// k of "ttyUSBk", or nothing for any other name.
std::optional<int> usbIndex(const std::string& name) {
    // The bare prefix "ttyUSB" is refused too, as it carries no number.
    if (name.size() <= kUsbPrefix.size() || name.compare(0, kUsbPrefix.size(), kUsbPrefix) != 0) return std::nullopt;
    int k = -1;
    const char* first = name.data() + kUsbPrefix.size();
    const char* last = name.data() + name.size();
    const auto [end, ec] = std::from_chars(first, last, k);
    // The number must run to the end of the name and not be negative: "ttyUSB12" gives 12, while
    // "ttyUSB1x" and "ttyUSB-1" give nothing.
    if (ec != std::errc{} || end != last || k < 0) return std::nullopt;
    return k;
}

// A link such as /dev/serial/by-id/... names the device it points to; a device node stays as named.
std::string resolvedPath(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(path, ec)) return path;
    const std::filesystem::path real = std::filesystem::canonical(path, ec);
    // A dangling link keeps its own name, so a later access check reports that path as missing.
    return ec ? path : real.string();
}

// Sysfs attributes end in a newline, which getline drops. A file that cannot be read gives an
// empty string.
std::string firstLineOf(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

DeviceAccess CheckDeviceAccess(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return DeviceAccess::Missing;
    // O_NONBLOCK keeps the open from waiting for a modem's carrier signal, O_NOCTTY keeps the port
    // from becoming the process's controlling terminal, and O_CLOEXEC keeps the descriptor out of
    // programs started meanwhile.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        switch (errno) {
            case EACCES:
            case EPERM:
            case EROFS:
                return DeviceAccess::PermissionDenied;
            case EBUSY:
                return DeviceAccess::Busy;
            // The node existed a moment ago, but the device can be unplugged before the open, or
            // its node can outlive it.
            case ENOENT:
            case ENODEV:
            case ENXIO:
            case EIO:
                return DeviceAccess::Missing;
            default:
                return DeviceAccess::NotSerial;
        }
    }
    termios settings{};
    // Only a terminal has termios settings, so this call tells a serial port from an ordinary file
    // that opens just as well.
    const bool terminal = ::tcgetattr(fd, &settings) == 0;
    ::close(fd);
    return terminal ? DeviceAccess::Usable : DeviceAccess::NotSerial;
}

std::vector<SerialDevice> MatchSerialDevices(const std::vector<PortEntry>& ports, std::uint16_t vendorId,
                                             std::uint16_t productId, const std::string& namedDevicePath) {
    std::vector<std::pair<int, std::string>> usb;
    std::vector<std::string> others;
    for (const PortEntry& port : ports) {
        if (port.vendorId != vendorId || port.productId != productId) continue;
        if (const auto k = usbIndex(port.name)) {
            usb.emplace_back(*k, port.name);
        } else {
            others.push_back(port.name);
        }
    }
    // Pairs sort by number first, so ttyUSB2 comes before ttyUSB10; sorting by name would reverse
    // them.
    std::sort(usb.begin(), usb.end());
    std::sort(others.begin(), others.end());

    std::vector<SerialDevice> devices;
    int freePortNo = kFirstFreePortNo;
    for (const auto& [k, name] : usb) {
        devices.push_back({"/dev/" + name, k + 1, true});
        // One past this bridge's own number, when that exceeds 1000. ttyUSB0 leaves the free
        // numbers starting at 1000, but ttyUSB1200 has port number 1201 and moves them to 1202.
        freePortNo = std::max(freePortNo, k + 2);
    }
    if (!namedDevicePath.empty()) {
        auto same = std::find_if(devices.begin(), devices.end(),
                                 [&](const SerialDevice& d) { return d.path == namedDevicePath; });
        if (same != devices.end()) {
            // Rotating only the part up to the named bridge puts it first and keeps the others in
            // order: 0, 1, 2 with 2 named becomes 2, 0, 1. Its port number stays with it.
            std::rotate(devices.begin(), same, std::next(same));
        } else {
            // The named device takes the first free number, so the other ttys added below start
            // one higher.
            devices.insert(devices.begin(), SerialDevice{namedDevicePath, freePortNo++, false});
        }
    }
    for (const std::string& name : others) devices.push_back({"/dev/" + name, freePortNo++, true});
    return devices;
}

QtDeviceFinder::QtDeviceFinder(std::string rootDirectory) : m_root(std::move(rootDirectory)) {}

// Returns a reference to the cached list, which the next full listing overwrites.
const std::vector<PortEntry>& QtDeviceFinder::serialPorts() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(m_root) / "sys/class/tty", ec))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted before they are compared with the
    // last ones.
    std::sort(names.begin(), names.end());
    if (m_portsListed && !ec && names == m_ttyNames) return m_ports;
    m_ttyNames = std::move(names);
    // If the directory could not be read, the names prove nothing, so the next call lists the
    // ports again.
    m_portsListed = !ec;
    m_ports.clear();
    m_serialNumbers.clear();
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        m_ports.push_back({info.portName().toStdString(),
                           info.hasVendorIdentifier() ? info.vendorIdentifier() : quint16{0},
                           info.hasProductIdentifier() ? info.productIdentifier() : quint16{0}});
        if (!info.serialNumber().isEmpty())
            m_serialNumbers["/dev/" + info.portName().toStdString()] = info.serialNumber().toStdString();
    }
    return m_ports;
}

// Defined here, where DeviceMonitor is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
QtDeviceFinder::~QtDeviceFinder() = default;

std::string QtDeviceFinder::UsbSerialNumber(const SerialDevice& device) {
    // Read from the USB device above the tty, so that a port reached by any way (typed number,
    // path) shows it, not only one the last listing found.
    namespace fs = std::filesystem;
    const fs::path classEntry = fs::path(m_root) / "sys/class/tty" / fs::path(device.path).filename();
    std::error_code ec;
    const fs::path target = fs::read_symlink(classEntry, ec);
    if (!ec) {
        const std::string devices = (fs::path(m_root) / "sys/devices").lexically_normal().string();
        // The class entry is a link relative to its own directory, so it is joined to that
        // directory and its ".." parts are folded away.
        fs::path dir = (classEntry.parent_path() / target).lexically_normal();
        // Climbs from the tty towards sys/devices and stops there. The nearest directory holding
        // both idVendor and serial supplies the number.
        for (; dir.string().size() > devices.size(); dir = dir.parent_path()) {
            if (fs::exists(dir / "idVendor", ec) && fs::exists(dir / "serial", ec)) return firstLineOf(dir / "serial");
        }
    }
    // Without such a directory, the number from the last full listing serves, or an empty string
    // if that has none.
    auto it = m_serialNumbers.find(device.path);
    return it == m_serialNumbers.end() ? std::string{} : it->second;
}

std::optional<DeviceLock> QtDeviceFinder::LockHolder(const SerialDevice& device) {
    return ReadDeviceLock(m_root, device.path);
}

// Busy can come from a lock file here or from EBUSY when the device is opened.
DeviceAccess QtDeviceFinder::CheckAccess(const SerialDevice& device) {
    // Our serial port refuses a device another process has locked before it opens it.
    if (LockHolder(device)) return DeviceAccess::Busy;
    return CheckDeviceAccess(device.path);
}

bool QtDeviceFinder::WatchDevices(std::function<void(const DeviceChange&)> onChange) {
    // The callback uses this object. The monitor is the last member declared, so it is destroyed
    // first, while the others still exist. The cache is dropped before onChange runs, so a search
    // made from within it sees fresh ports.
    m_monitor = std::make_unique<DeviceMonitor>(m_root, [this, onChange = std::move(onChange)](const DeviceChange& c) {
        // The same name may now belong to another bridge.
        m_portsListed = false;
        onChange(c);
    });
    return m_monitor->Listening();
}

// Asks for a full listing on each call and neither uses nor fills the cache.
std::vector<SerialPortInfo> QtDeviceFinder::ListSerialPorts() {
    std::vector<SerialPortInfo> list;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        SerialPortInfo info;
        info.path = port.systemLocation().toStdString();
        if (port.hasVendorIdentifier()) info.vendorId = port.vendorIdentifier();
        if (port.hasProductIdentifier()) info.productId = port.productIdentifier();
        info.serialNumber = port.serialNumber().toStdString();
        // The driver's name is the last part of the device's "driver" link in sysfs.
        std::error_code ec;
        const std::filesystem::path driver = std::filesystem::read_symlink(
            std::filesystem::path(m_root) / "sys/class/tty" / port.portName().toStdString() / "device/driver", ec);
        if (!ec) info.driver = driver.filename().string();
        list.push_back(std::move(info));
    }
    std::sort(list.begin(), list.end(),
              [](const SerialPortInfo& a, const SerialPortInfo& b) { return a.path < b.path; });
    return list;
}

std::vector<SerialDevice> QtDeviceFinder::FindDevices(std::uint16_t vendorId, std::uint16_t productId) {
    const std::vector<PortEntry>& ports = serialPorts();
    const char* named = std::getenv("QUARNIX_DEVICE");
    // An empty variable counts as unset.
    const std::string namedPath = named != nullptr && *named != '\0' ? resolvedPath(named) : std::string{};
    m_lastFound = MatchSerialDevices(ports, vendorId, productId, namedPath);
    // A named bridge of another kind still gets its latency timer set, and keeps the number the
    // user knows it by.
    for (SerialDevice& device : m_lastFound) {
        // Only a named device that did not match the ids arrives here without the bridge flag. A
        // readable latency timer shows that it is a bridge after all: a named ttyUSB3 goes from
        // port number 1000 to 4.
        if (device.isUsbBridge || ::access(LatencyTimerPath(device).c_str(), R_OK) != 0) continue;
        device.isUsbBridge = true;
        if (const auto k = usbIndex(std::filesystem::path(device.path).filename().string())) device.portNo = *k + 1;
    }
    return m_lastFound;
}

std::string QtDeviceFinder::LatencyTimerPath(const SerialDevice& device) const {
    const std::string tty = std::filesystem::path(device.path).filename().string();
    return (std::filesystem::path(m_root) / "sys/bus/usb-serial/devices" / tty / "latency_timer").string();
}

std::optional<int> QtDeviceFinder::ReadLatencyTimer(const SerialDevice& device) {
    if (!device.isUsbBridge) return std::nullopt;
    std::ifstream file(LatencyTimerPath(device));
    int milliseconds = -1;
    // A missing file, text that is no number and a negative value all give nothing.
    if (!(file >> milliseconds) || milliseconds < 0) return std::nullopt;
    return milliseconds;
}

bool QtDeviceFinder::WriteLatencyTimer(const SerialDevice& device, int milliseconds) {
    // The driver takes 1..255 ms. Opened without O_CREAT: a device without the attribute gets none.
    if (!device.isUsbBridge || milliseconds < 1 || milliseconds > 255) return false;
    // O_TRUNC matters when the root is a tree of ordinary files: writing "1" over "16" would
    // otherwise leave part of the old text behind.
    const int fd = ::open(LatencyTimerPath(device).c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return false;
    const std::string text = std::to_string(milliseconds) + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // The close comes first in the expression, so the descriptor is released even after a failed
    // write, and a failure of either gives false.
    return ::close(fd) == 0 && written;
}

SerialDevice QtDeviceFinder::DeviceForPortNo(int portNo) {
    for (const SerialDevice& device : m_lastFound) {
        if (device.portNo == portNo) return device;
    }
    // Numbers start at 1, so anything lower gets an empty path.
    if (portNo < 1) return SerialDevice{"", portNo, false};
    // Reverses the k + 1 numbering for a device not in the last search: port number 3 is
    // /dev/ttyUSB2, whether or not it exists.
    return SerialDevice{"/dev/ttyUSB" + std::to_string(portNo - 1), portNo, true};
}

}  // namespace quarnix
