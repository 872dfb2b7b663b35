#pragma once

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/device_finder.h"
#include "platform/dialogs.h"

namespace quarnix {

// Says why a device that may be the instrument cannot be opened, in words a Linux user can act on:
// which device, what is wrong and the command that mends it. Each device and reason is told once
// (a message box and a line on standard error), however often discovery meets it again.
class ConnectionDoctor {
public:
    static constexpr char kTitle[] = "Connection Problem";
    static constexpr char kRuleName[] = "70-quarnix.rules";
    static constexpr char kInstallCommand[] =
        "sudo cp packaging/linux/70-quarnix.rules /etc/udev/rules.d/ && sudo udevadm control --reload";
    static constexpr char kPackagedRule[] = "/usr/lib/udev/rules.d/70-quarnix.rules";

    explicit ConnectionDoctor(Dialogs& dialogs) : m_dialogs(dialogs) {}

    // The explanation for one device; nothing when the access is no problem to tell about (usable,
    // or no device there at all).
    static std::optional<std::string> Diagnosis(const SerialDevice& device, DeviceAccess access);

    // Keeps a problem to tell with the next TellNoted; problems told before are dropped.
    void Note(const SerialDevice& device, DeviceAccess access);
    // Tells every noted problem in one message; false when there was nothing new to tell.
    bool TellNoted();

private:
    Dialogs& m_dialogs;
    std::vector<std::string> m_noted;
    std::set<std::pair<std::string, DeviceAccess>> m_told;
};

}  // namespace quarnix
