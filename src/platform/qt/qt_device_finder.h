#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/device_finder.h"

namespace quarnix {

class DeviceMonitor;

// A serial port as the system lists it: its tty name ("ttyUSB0") and USB ids (0 when none).
struct PortEntry {
    std::string name;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};

// Why a device path cannot be used as the instrument's port: opened without blocking, it must be
// there, open for reading and writing and be a terminal.
DeviceAccess CheckDeviceAccess(const std::string& path);

// The ports that may be the instrument, in probe order: the device named by the user (already
// resolved to its real path; empty for none) first, then the ports with the given ids, ttyUSBk in
// order of k with port number k + 1, then any other matching tty by name. Numbers that no ttyUSB
// can claim (1000 on) go to the named device and those other ttys. A named device that is one of
// the matching bridges is that bridge, moved to the front, so its latency timer is still set.
std::vector<SerialDevice> MatchSerialDevices(const std::vector<PortEntry>& ports, std::uint16_t vendorId,
                                             std::uint16_t productId, const std::string& namedDevicePath);

// USB serial devices through QSerialPortInfo, the device named by QUARNIX_DEVICE first, and the
// bridge driver's latency timer, USB serial number and lock files below a root directory (a fake
// tree in tests). Devices coming and going are heard of through DeviceMonitor.
class QtDeviceFinder : public DeviceFinder {
public:
    explicit QtDeviceFinder(std::string rootDirectory = "/");
    ~QtDeviceFinder() override;

    std::vector<SerialDevice> FindDevices(std::uint16_t vendorId, std::uint16_t productId) override;
    std::optional<int> ReadLatencyTimer(const SerialDevice& device) override;
    bool WriteLatencyTimer(const SerialDevice& device, int milliseconds) override;
    // The device found under that number by the last FindDevices, else /dev/ttyUSB(n-1).
    SerialDevice DeviceForPortNo(int portNo) override;
    DeviceAccess CheckAccess(const SerialDevice& device) override;
    std::string UsbSerialNumber(const SerialDevice& device) override;
    std::optional<DeviceLock> LockHolder(const SerialDevice& device) override;
    bool WatchDevices(std::function<void(const DeviceChange&)> onChange) override;
    std::vector<SerialPortInfo> ListSerialPorts() override;

    std::string LatencyTimerPath(const SerialDevice& device) const;

private:
    // The system's serial ports, listed again only when the tty devices changed: the full listing
    // asks udev about every tty and costs milliseconds, too much for a watch that looks every second.
    const std::vector<PortEntry>& serialPorts();

    std::string m_root;
    std::vector<SerialDevice> m_lastFound;
    std::vector<std::string> m_ttyNames;
    std::vector<PortEntry> m_ports;
    std::map<std::string, std::string> m_serialNumbers;  // by device path
    bool m_portsListed = false;
    std::unique_ptr<DeviceMonitor> m_monitor;
};

}  // namespace quarnix
