/*
 * Gathers what the system knows about serial devices from sysfs, the device node, the lock folder
 * and the process folder. SerialDevicesPresent picks the names worth listing and calls FactsOf for
 * each; DescribeDevice turns the result into one line. The folders come in as a parameter, and a
 * fact that cannot be read stays empty, which readers take as not known.
 */
#include "diagnostics/serial_device_facts.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>

namespace quarnix {

namespace fs = std::filesystem;

namespace {

// A file that is missing or unreadable gives an empty string, so callers need no separate check.
std::string firstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

// The USB device a tty hangs under: the nearest ancestor of its sysfs device with a vendor id.
std::optional<fs::path> usbDeviceOf(const fs::path& ttyDevice) {
    std::error_code error;
    // The device entry in sysfs is a symbolic link; resolving it first makes parent_path climb the
    // real device tree.
    fs::path at = fs::canonical(ttyDevice, error);
    if (error) return std::nullopt;
    // Looks at the device itself and at most three levels above. For a USB adapter the path may
    // end in 1-2/1-2:1.0/ttyUSB0, and the vendor id is found two steps up, at 1-2.
    for (int up = 0; up < 4 && !at.empty() && at != at.root_path(); ++up, at = at.parent_path())
        if (fs::exists(at / "idVendor", error)) return at;
    return std::nullopt;
}

// Gives text such as "root:dialout 0660". The mask drops the file type bits and keeps the
// permissions; ids without a name are shown as numbers.
std::string ownerText(const struct stat& info) {
    const passwd* user = getpwuid(info.st_uid);
    const group* grp = getgrgid(info.st_gid);
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return (user ? std::string(user->pw_name) : std::to_string(info.st_uid)) + ":" +
           (grp ? std::string(grp->gr_name) : std::to_string(info.st_gid)) + " " + mode;
}

// The lock file serial programs leave in the lock folder: who holds it, or that its holder is gone.
std::string lockHolder(const std::string& deviceName, const SystemFolders& folders) {
    const fs::path lock = fs::path(folders.locks) / ("LCK.." + deviceName);
    std::error_code error;
    if (!fs::exists(lock, error)) return {};
    const std::string text = firstLine(lock);
    // Skips whatever stands before the number, such as padding blanks: "      1234" gives 1234.
    const auto digits = text.find_first_of("0123456789");
    if (digits == std::string::npos) return "lock file " + lock.string() + " without a process number";
    const long pid = std::strtol(text.c_str() + digits, nullptr, 10);
    const fs::path process = fs::path(folders.proc) / std::to_string(pid);
    // A process that no longer has a folder under proc has ended, so its lock is stale.
    if (!fs::exists(process, error))
        return "stale lock of PID " + std::to_string(pid) + " (gone): remove it with sudo rm " + lock.string();
    const std::string name = firstLine(process / "comm");
    return "PID " + std::to_string(pid) + (name.empty() ? std::string() : " (" + name + ")");
}

}  // namespace

// Collects the facts for one path; the device need not exist, since each part is filled in only
// when its source is there.
SerialDeviceFacts FactsOf(const std::string& devicePath, const SystemFolders& folders) {
    SerialDeviceFacts facts;
    facts.path = devicePath;
    const std::string name = fs::path(devicePath).filename().string();
    const fs::path tty = fs::path(folders.sysClassTty) / name;
    std::error_code error;
    const fs::path device = tty / "device";
    if (fs::exists(device / "driver", error))
        facts.driver = fs::read_symlink(device / "driver", error).filename().string();
    if (const auto usb = usbDeviceOf(device)) {
        // The colon keeps usbId non-empty for any USB device found, so an empty usbId means none
        // was found.
        facts.usbId = firstLine(*usb / "idVendor") + ":" + firstLine(*usb / "idProduct");
        facts.serial = firstLine(*usb / "serial");
        facts.product = firstLine(*usb / "product");
    }
    // The digits are checked first because std::stoi throws on text that does not start with a
    // number.
    const std::string latency = firstLine(device / "latency_timer");
    if (!latency.empty() && latency.find_first_not_of("0123456789") == std::string::npos)
        facts.latencyMs = std::stoi(latency);
    struct stat info {};
    // Without a device node the owner stays empty and userMayOpen keeps its default.
    if (stat(devicePath.c_str(), &info) == 0) {
        facts.owner = ownerText(info);
        // access only asks about read and write permission; the port is not opened.
        facts.userMayOpen = access(devicePath.c_str(), R_OK | W_OK) == 0;
    }
    facts.lockHolder = lockHolder(name, folders);
    return facts;
}

std::vector<SerialDeviceFacts> SerialDevicesPresent(const SystemFolders& folders) {
    std::vector<std::string> names;
    std::error_code error;
    // The error code overload does not throw: a missing folder simply gives no entries.
    for (const auto& entry : fs::directory_iterator(folders.sysClassTty, error)) {
        // Virtual terminals and unused on-board UARTs have no driver behind them.
        if (!fs::exists(entry.path() / "device" / "driver", error)) continue;
        // The standard UARTs the kernel lists whether or not the board has them: type 0 is none.
        if (firstLine(entry.path() / "type") == "0") continue;
        names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified, so sorting keeps the list steady between calls.
    std::sort(names.begin(), names.end());
    std::vector<SerialDeviceFacts> devices;
    for (const std::string& name : names) devices.push_back(FactsOf((fs::path(folders.dev) / name).string(), folders));
    return devices;
}

// Parts that are empty are left out, so a device with no known facts is just its path.
std::string DescribeDevice(const SerialDeviceFacts& facts) {
    std::string text = facts.path;
    if (!facts.usbId.empty()) text += " usb " + facts.usbId;
    if (!facts.serial.empty()) text += " serial " + facts.serial;
    if (!facts.driver.empty()) text += " driver " + facts.driver;
    if (facts.latencyMs) text += " latency " + std::to_string(*facts.latencyMs) + " ms";
    return text;
}

}  // namespace quarnix
