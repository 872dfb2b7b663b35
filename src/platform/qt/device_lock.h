#pragma once

#include <optional>
#include <string>

#include "platform/device_finder.h"

namespace quarnix {

// "LCK..ttyUSB0" for /dev/ttyUSB0: the name serial programs (and our own serial port) give the
// lock file of a device, with any further slashes of the path turned into underscores.
std::string LockFileName(const std::string& devicePath);

// The lock file another process keeps on the device in one of the usual lock folders below
// rootDirectory: who made it (PID, and the program from /proc or the file itself) and whether that
// process is gone. Nothing when there is no lock file or it is our own.
std::optional<DeviceLock> ReadDeviceLock(const std::string& rootDirectory, const std::string& devicePath);

}  // namespace quarnix
