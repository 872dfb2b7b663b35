#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarnix {

// A serial device that may be the instrument.
struct SerialDevice {
    std::string path;         // for example /dev/ttyUSB0
    int portNo = 0;           // the number the user knows it by (ttyUSBk is k + 1)
    bool isUsbBridge = true;  // false for a device named by path that is no bridge (no latency timer)
};

// A serial device that appeared or went away, as the system announced it.
struct DeviceChange {
    bool added = true;
    std::string path;
};

// The lock file through which a process claims a serial device.
struct DeviceLock {
    std::string lockFile;    // for example /run/lock/LCK..ttyUSB0
    int pid = 0;             // 0 when the file names no process
    std::string program;     // the holder's program name; empty when it cannot be read
    bool stale = false;      // the process that made it has ended
    bool ownedByUs = false;  // our user may remove the file
};

// A serial device as the system lists it, for the user to choose from by hand.
struct SerialPortInfo {
    std::string path;
    // USB ids; nothing for a device that is no USB device (a built-in port).
    std::optional<std::uint16_t> vendorId;
    std::optional<std::uint16_t> productId;
    std::string serialNumber;
    // The kernel driver behind it ("ftdi_sio", "cdc_acm", "serial8250"); empty when unknown.
    std::string driver;
};

// Whether the program may open a device, and if not, why.
enum class DeviceAccess { Usable, Missing, PermissionDenied, Busy, NotSerial };

// Enumerates the USB-serial bridges with the instrument's vendor and product id, reaches their
// driver latency timer, serial number and lock files, and tells of serial devices coming and going.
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
    // The lock file held on the device by another process (alive or gone), if there is one.
    virtual std::optional<DeviceLock> LockHolder(const SerialDevice&) { return std::nullopt; }
    // Tells `onChange`, from the event loop, of every serial device that appears or goes away.
    // False when the system gives no such notice: the caller then has to look again now and then.
    virtual bool WatchDevices(std::function<void(const DeviceChange&)> /*onChange*/) { return false; }
    // Every serial device present, whatever its ids, by path.
    virtual std::vector<SerialPortInfo> ListSerialPorts() { return {}; }
};

}  // namespace quarnix
