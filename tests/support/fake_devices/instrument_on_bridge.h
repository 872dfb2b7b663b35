#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/emulator_process.h"
#include "support/fake_devices/fake_device_tree.h"

namespace quarnix::test {

using SteadyClock = std::chrono::steady_clock;

// Runs the event loop until `done` or the time is up; whether `done` came true.
inline bool RunEventsUntil(const std::function<bool()>& done, double seconds) {
    const auto end = SteadyClock::now() + std::chrono::duration<double>(seconds);
    while (!done() && SteadyClock::now() < end) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return done();
}

// The instrument behind a 0403:6015 bridge of the faked device tree: quarnix-emulator serves the
// bridge's node (its --link), and plugging or pulling the cable changes both the tree (with its
// uevent) and the emulator.
class InstrumentOnBridge {
public:
    InstrumentOnBridge(FakeDeviceTree& tree, FakeDeviceTree::Bridge bridge, const std::string& emulatorPath)
        : m_tree(tree), m_bridge(std::move(bridge)) {
        m_fifo = tree.Root() + "/" + m_bridge.tty + ".control";
        // The emulator needs no faked devices of its own.
        const std::string preload = getenv("LD_PRELOAD") != nullptr ? getenv("LD_PRELOAD") : "";
        unsetenv("LD_PRELOAD");
        m_emulator = std::make_unique<EmulatorProcess>(
            emulatorPath, std::vector<std::string>{"--link", tree.NodeFile(m_bridge.tty), "--control", m_fifo});
        if (!preload.empty()) setenv("LD_PRELOAD", preload.c_str(), 1);
        if (!m_emulator->device().empty()) m_control = ::open(m_fifo.c_str(), O_WRONLY | O_CLOEXEC);
        m_tree.Plug(m_bridge, false);
    }
    ~InstrumentOnBridge() {
        if (m_control >= 0) ::close(m_control);
    }
    InstrumentOnBridge(const InstrumentOnBridge&) = delete;
    InstrumentOnBridge& operator=(const InstrumentOnBridge&) = delete;

    bool Running() const { return m_control >= 0; }
    const FakeDeviceTree::Bridge& bridge() const { return m_bridge; }

    void Unplug() {
        send("unplug");
        waitForNode(false);
        m_tree.Unplug(m_bridge.tty);
    }
    // Plugged in: the node is there when the system tells of it. When the node appeared.
    SteadyClock::time_point Plug() {
        send("replug");
        waitForNode(true);
        const SteadyClock::time_point appeared = SteadyClock::now();
        m_tree.Plug(m_bridge, false);
        return appeared;
    }

private:
    void send(const std::string& line) {
        const std::string text = line + "\n";
        if (::write(m_control, text.data(), text.size()) != static_cast<ssize_t>(text.size())) m_control = -1;
    }
    void waitForNode(bool present) {
        const auto end = SteadyClock::now() + std::chrono::seconds(3);
        struct stat info {};
        while (((::lstat(m_tree.NodeFile(m_bridge.tty).c_str(), &info) == 0) != present) && SteadyClock::now() < end)
            ::usleep(500);
    }

    FakeDeviceTree& m_tree;
    FakeDeviceTree::Bridge m_bridge;
    std::string m_fifo;
    std::unique_ptr<EmulatorProcess> m_emulator;
    int m_control = -1;
};

}  // namespace quarnix::test
