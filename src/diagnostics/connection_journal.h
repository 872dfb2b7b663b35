#pragma once

#include <optional>
#include <string>

#include "diagnostics/event_log.h"
#include "diagnostics/serial_device_facts.h"
#include "link/link_observer.h"

namespace quarnix {

class Program;

// Notes each connection and loss in the event log and in a running wire recording (with the
// device's facts, firmware and record geometry, what a replay and a reader need to know), and
// remembers which device the instrument is on.
class ConnectionJournal : public LinkObserver {
public:
    explicit ConnectionJournal(Program& prog) : m_prog(prog) {}

    void OnLinkLost() override;
    void OnLinkConnected(const SerialDevice& device) override;

    // The instrument's device while it is connected.
    const std::optional<std::string>& Device() const { return m_device; }
    // The header lines of a wire recording started now.
    std::vector<std::string> RecordingHeader() const;

    SystemFolders Folders;

private:
    std::vector<std::string> instrumentLines() const;

    Program& m_prog;
    std::optional<std::string> m_device;
};

}  // namespace quarnix
