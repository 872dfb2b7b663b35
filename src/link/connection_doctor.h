#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "link/udev_rule_location.h"
#include "platform/device_finder.h"

namespace quarnix {

// Says why a device that may be the instrument cannot be opened, in words a Linux user can act on:
// which device, what is wrong and the command that mends it. Each device and reason is told once
// (a line on standard error), however often discovery meets it again, and kept for the main
// window's connection banner and its Details until an instrument connects; no box waits for a
// click meanwhile, since discovery goes on.
class ConnectionDoctor {
public:
    static constexpr char kTitle[] = "Connection Problem";
    static constexpr char kRuleName[] = "70-quarnix.rules";

    // The explanation for one device; nothing when the access is no problem to tell about (usable,
    // or no device there at all).
    static std::optional<std::string> Diagnosis(const SerialDevice& device, DeviceAccess access);
    // The same with the lock file that makes a device busy, and the fix for this installation.
    static std::optional<std::string> Diagnosis(const SerialDevice& device, DeviceAccess access,
                                                const std::optional<DeviceLock>& lock, const UdevRuleFix& fix);

    // Where the udev rule of this installation is (found once by the application).
    void SetRuleFix(UdevRuleFix fix) { m_ruleFix = std::move(fix); }
    const UdevRuleFix& RuleFix() const { return m_ruleFix; }

    // Keeps a problem to tell with the next TellNoted; problems told before are dropped.
    void Note(const SerialDevice& device, DeviceAccess access, const std::optional<DeviceLock>& lock = std::nullopt);
    // Tells every noted problem; false when there was nothing new to tell.
    bool TellNoted();
    // What has been told since the last connection, oldest first.
    const std::vector<std::string>& Findings() const { return m_findings; }
    // An instrument answered: the problems met before are no longer the state of things.
    void ClearFindings();

    // Runs after each TellNoted that told something, and after ClearFindings.
    std::function<void()> FindingsChanged;

private:
    UdevRuleFix m_ruleFix;
    std::vector<std::string> m_noted;
    std::vector<std::string> m_findings;
    std::set<std::pair<std::string, DeviceAccess>> m_told;
};

}  // namespace quarnix
