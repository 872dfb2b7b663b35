#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarnix {

// A serial device that may be the instrument.
struct SerialDevice {
    std::string path;         // for example /dev/ttyUSB0
    int portNo = 0;           // the number the user knows it by (ttyUSBk is k + 1)
    bool isUsbBridge = true;  // false for a device named by QUARNIX_DEVICE (no latency timer)
};

// Whether the program may open a device, and if not, why.
enum class DeviceAccess { Usable, Missing, PermissionDenied, Busy, NotSerial };

// Enumerates the USB-serial bridges with the instrument's vendor and product id and reaches
// their driver latency timer.
class DeviceFinder {
public:
    virtual ~DeviceFinder() = default;

    // The device named by QUARNIX_DEVICE first, then matching USB devices in order.
    virtual std::vector<SerialDevice> FindDevices(std::uint16_t vendorId, std::uint16_t productId) = 0;
    // Milliseconds, or nothing when the device has no readable latency timer.
    virtual std::optional<int> ReadLatencyTimer(const SerialDevice& device) = 0;
    // Fails silently (returns false) without the rights to write it.
    virtual bool WriteLatencyTimer(const SerialDevice& device, int milliseconds) = 0;
    // The device path behind a port number typed by the user.
    virtual SerialDevice DeviceForPortNo(int portNo) = 0;
    // The bridge's USB serial number; empty when it has none.
    virtual std::string UsbSerialNumber(const SerialDevice&) { return {}; }
    // Why a device that could not be opened cannot be used; asked after an open failed.
    virtual DeviceAccess CheckAccess(const SerialDevice&) { return DeviceAccess::Usable; }
};

}  // namespace quarnix
