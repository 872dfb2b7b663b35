/*
 * Finds the serial devices with a given USB vendor and product id, numbers them as ports, and
 * reads or sets the latency timer of USB bridges through sysfs. FindDevices takes the cached port
 * list, adds the device named in the environment and keeps the result. DeviceForPortNo and
 * UsbSerialNumber answer from what that call left behind, so they need it to run first.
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

namespace quarnix {

namespace {

// Numbers for devices without a ttyUSB index start here. MatchSerialDevices moves the start up if
// an index reaches this far: ttyUSB999 has port number 1000, so the first free one becomes 1001.
constexpr int kFirstFreePortNo = 1000;
constexpr std::string_view kUsbPrefix = "ttyUSB";

// k of "ttyUSBk", or nothing for any other name.
std::optional<int> usbIndex(const std::string& name) {
    if (name.size() <= kUsbPrefix.size() || name.compare(0, kUsbPrefix.size(), kUsbPrefix) != 0) return std::nullopt;
    int k = -1;
    const char* first = name.data() + kUsbPrefix.size();
    const char* last = name.data() + name.size();
    const auto [end, ec] = std::from_chars(first, last, k);
    // The rest of the name must be a number to its end: "ttyUSB3" gives 3, while "ttyUSB3a" stops
    // early, "ttyUSB-1" is negative, and an index too large for an int sets ec.
    if (ec != std::errc{} || end != last || k < 0) return std::nullopt;
    return k;
}

// Follows symbolic links, so that a link to /dev/ttyUSB0 compares equal to the listed path. A path
// that can't be resolved is kept as given.
std::string resolvedPath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(path, ec);
    return ec ? path : real.string();
}

}  // namespace

DeviceAccess CheckDeviceAccess(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting for a carrier signal, and O_NOCTTY keeps the device
    // from becoming the process's controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        switch (errno) {
            case EACCES:
            case EPERM:
            case EROFS:
                return DeviceAccess::PermissionDenied;
            case EBUSY:
                return DeviceAccess::Busy;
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
    // Ordinary files and /dev/null open too, but only a terminal has attributes to read.
    const bool terminal = ::tcgetattr(fd, &settings) == 0;
    ::close(fd);
    return terminal ? DeviceAccess::Usable : DeviceAccess::NotSerial;
}

// The order of the result is the named device, then ttyUSB devices by index, then the other
// matches by name.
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
    // Sorting pairs compares the index first: ttyUSB2 comes before ttyUSB10, which sorting by name
    // would reverse.
    std::sort(usb.begin(), usb.end());
    std::sort(others.begin(), others.end());

    std::vector<SerialDevice> devices;
    int freePortNo = kFirstFreePortNo;
    for (const auto& [k, name] : usb) {
        // ttyUSB0 is port 1; DeviceForPortNo relies on the same offset.
        devices.push_back({"/dev/" + name, k + 1, true});
        freePortNo = std::max(freePortNo, k + 2);
    }
    if (!namedDevicePath.empty()) {
        auto same = std::find_if(devices.begin(), devices.end(),
                                 [&](const SerialDevice& d) { return d.path == namedDevicePath; });
        if (same != devices.end()) {
            // Moves the named device to the front and keeps the order of the rest: A, B, C with C
            // named becomes C, A, B. Port numbers stay with their devices.
            std::rotate(devices.begin(), same, std::next(same));
        } else {
            // Not marked as a USB bridge, so the latency timer functions leave it alone.
            devices.insert(devices.begin(), SerialDevice{namedDevicePath, freePortNo++, false});
        }
    }
    for (const std::string& name : others) devices.push_back({"/dev/" + name, freePortNo++, true});
    return devices;
}

QtDeviceFinder::QtDeviceFinder(std::string rootDirectory) : m_root(std::move(rootDirectory)) {}

const std::vector<PortEntry>& QtDeviceFinder::serialPorts() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(m_root) / "sys/class/tty", ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // The full enumeration is repeated only when the tty names differ from the last call. If the
    // directory can't be read, the cache is never used and each call enumerates.
    if (m_portsListed && !ec && names == m_ttyNames) return m_ports;
    m_ttyNames = std::move(names);
    m_portsListed = !ec;
    m_ports.clear();
    m_serialNumbers.clear();
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        // A missing id is stored as 0.
        m_ports.push_back({info.portName().toStdString(),
                           info.hasVendorIdentifier() ? info.vendorIdentifier() : quint16{0},
                           info.hasProductIdentifier() ? info.productIdentifier() : quint16{0}});
        if (!info.serialNumber().isEmpty())
            m_serialNumbers["/dev/" + info.portName().toStdString()] = info.serialNumber().toStdString();
    }
    return m_ports;
}

std::string QtDeviceFinder::UsbSerialNumber(const SerialDevice& device) {
    auto it = m_serialNumbers.find(device.path);
    return it == m_serialNumbers.end() ? std::string{} : it->second;
}

std::vector<SerialDevice> QtDeviceFinder::FindDevices(std::uint16_t vendorId, std::uint16_t productId) {
    const std::vector<PortEntry>& ports = serialPorts();
    const char* named = std::getenv("QUARNIX_DEVICE");
    // An empty variable counts as unset.
    const std::string namedPath = named != nullptr && *named != '\0' ? resolvedPath(named) : std::string{};
    m_lastFound = MatchSerialDevices(ports, vendorId, productId, namedPath);
    return m_lastFound;
}

std::string QtDeviceFinder::LatencyTimerPath(const SerialDevice& device) const {
    const std::string tty = std::filesystem::path(device.path).filename().string();
    // The parts after the root have no leading slash, because appending an absolute path would
    // replace m_root.
    return (std::filesystem::path(m_root) / "sys/bus/usb-serial/devices" / tty / "latency_timer").string();
}

std::optional<int> QtDeviceFinder::ReadLatencyTimer(const SerialDevice& device) {
    if (!device.isUsbBridge) return std::nullopt;
    std::ifstream file(LatencyTimerPath(device));
    int milliseconds = -1;
    if (!(file >> milliseconds) || milliseconds < 0) return std::nullopt;
    return milliseconds;
}

bool QtDeviceFinder::WriteLatencyTimer(const SerialDevice& device, int milliseconds) {
    // The driver takes 1..255 ms. Opened without O_CREAT: a device without the attribute gets none.
    if (!device.isUsbBridge || milliseconds < 1 || milliseconds > 255) return false;
    const int fd = ::open(LatencyTimerPath(device).c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return false;
    const std::string text = std::to_string(milliseconds) + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // close comes first in the condition, so the descriptor is released even after a failed or
    // short write.
    return ::close(fd) == 0 && written;
}

// The last search wins; any other number from 1 up is taken as a ttyUSB device without checking
// that it exists, so 4 gives /dev/ttyUSB3. Numbers below 1 give an empty path.
SerialDevice QtDeviceFinder::DeviceForPortNo(int portNo) {
    for (const SerialDevice& device : m_lastFound) {
        if (device.portNo == portNo) return device;
    }
    if (portNo < 1) return SerialDevice{"", portNo, false};
    return SerialDevice{"/dev/ttyUSB" + std::to_string(portNo - 1), portNo, true};
}

}  // namespace quarnix
