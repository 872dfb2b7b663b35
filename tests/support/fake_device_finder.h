#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/device_finder.h"

namespace quarnix::test {

// A device list and latency timers kept in memory; remembers every latency write. Devices added
// and removed are announced to the watcher, as the system does, unless notices are switched off.
class FakeDeviceFinder : public DeviceFinder {
public:
    void AddDevice(const SerialDevice& device, std::optional<int> latency = 16) {
        m_devices.push_back(device);
        if (latency) m_latency[device.path] = *latency;
        announce(true, device.path);
    }
    // A latency timer for a device that is not in the list (one reached by its port number).
    void SetLatency(const std::string& path, int milliseconds) { m_latency[path] = milliseconds; }
    void SetSerialNumber(const std::string& path, std::string serial) { m_serials[path] = std::move(serial); }
    // Without notices the watcher has to read the list again now and then.
    void SetNotifies(bool notifies) { m_notifies = notifies; }
    void SetWritable(bool writable) { m_writable = writable; }
    void RemoveDevice(const std::string& path) {
        std::erase_if(m_devices, [&](const SerialDevice& d) { return d.path == path; });
        announce(false, path);
    }
    // What CheckAccess reports for a device (Usable unless set).
    void SetAccess(const std::string& path, DeviceAccess access) { m_access[path] = access; }

    void SetSerialPorts(std::vector<SerialPortInfo> ports) { m_ports = std::move(ports); }

    std::vector<SerialDevice> FindDevices(std::uint16_t, std::uint16_t) override { return m_devices; }
    std::vector<SerialPortInfo> ListSerialPorts() override { return m_ports; }
    std::optional<int> ReadLatencyTimer(const SerialDevice& device) override {
        auto it = m_latency.find(device.path);
        if (it == m_latency.end()) return std::nullopt;
        return it->second;
    }
    bool WriteLatencyTimer(const SerialDevice& device, int milliseconds) override {
        m_writes.emplace_back(device.path, milliseconds);
        if (!m_writable) return false;
        m_latency[device.path] = milliseconds;
        return true;
    }
    DeviceAccess CheckAccess(const SerialDevice& device) override {
        auto it = m_access.find(device.path);
        return it == m_access.end() ? DeviceAccess::Usable : it->second;
    }
    std::string UsbSerialNumber(const SerialDevice& device) override {
        auto it = m_serials.find(device.path);
        return it == m_serials.end() ? std::string{} : it->second;
    }
    bool WatchDevices(std::function<void(const DeviceChange&)> onChange) override {
        if (!m_notifies) return false;
        m_onChange = std::move(onChange);
        return true;
    }
    SerialDevice DeviceForPortNo(int portNo) override {
        return SerialDevice{"/dev/ttyUSB" + std::to_string(portNo - 1), portNo, true};
    }

    std::optional<int> Latency(const std::string& path) const {
        auto it = m_latency.find(path);
        if (it == m_latency.end()) return std::nullopt;
        return it->second;
    }
    const std::vector<std::pair<std::string, int>>& Writes() const { return m_writes; }

private:
    void announce(bool added, const std::string& path) {
        if (m_onChange) m_onChange(DeviceChange{added, path});
    }

    std::vector<SerialDevice> m_devices;
    std::map<std::string, std::string> m_serials;
    std::function<void(const DeviceChange&)> m_onChange;
    bool m_notifies = true;
    std::vector<SerialPortInfo> m_ports;
    std::map<std::string, int> m_latency;
    std::map<std::string, DeviceAccess> m_access;
    std::vector<std::pair<std::string, int>> m_writes;
    bool m_writable = true;
};

}  // namespace quarnix::test
