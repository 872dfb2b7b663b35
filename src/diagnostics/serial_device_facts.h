#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quarnix {

// What the system says about a serial device, for the diagnostic report and the wire recording's
// header: read from sysfs, the device node and the lock folder, never by opening the device.
struct SerialDeviceFacts {
    std::string path;     // /dev/ttyUSB0
    std::string driver;   // ftdi_sio; empty when none is bound
    std::string usbId;    // 0403:6015; empty for a device not on USB
    std::string serial;   // the USB serial number, if any
    std::string product;  // the USB product string, if any
    std::optional<int> latencyMs;
    std::string owner;  // "root:dialout 0660"
    bool userMayOpen = false;
    std::string lockHolder;  // "PID 4711 (minicom)", "stale lock of PID 4711 (gone)", or empty
};

// Where the system's folders are; tests point them at a temporary tree.
struct SystemFolders {
    std::string sysClassTty = "/sys/class/tty";
    std::string dev = "/dev";
    std::string locks = "/run/lock";
    std::string proc = "/proc";
};

// The facts of one device node; the node need not exist (its sysfs side may still tell).
SerialDeviceFacts FactsOf(const std::string& devicePath, const SystemFolders& folders = {});
// Every serial device with a driver behind it (USB bridges, on-board ports), in name order.
std::vector<SerialDeviceFacts> SerialDevicesPresent(const SystemFolders& folders = {});
// One line: "/dev/ttyUSB0 0403:6015 serial DK0ABC driver ftdi_sio latency 2 ms".
std::string DescribeDevice(const SerialDeviceFacts& facts);

}  // namespace quarnix
