#pragma once

#include <memory>

#include "program.h"
#include "support/fake_device_finder.h"
#include "support/memory_settings.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_event_queue.h"
#include "support/scripted_port.h"
#include "support/virtual_clock.h"

namespace quarnix::test {

// A Program built on the test doubles: virtual clock, scripted events and dialogs, in-memory
// settings, a fake device list and a serial port chosen by the test (a ScriptedPort by default).
// Construct, script the dialogs and devices, then call prog() to build the Program.
class ProgramRig {
public:
    ProgramRig() : m_ownPort(std::make_unique<ScriptedPort>(clock)), m_port(m_ownPort.get()) {}
    explicit ProgramRig(SerialPort& port) : m_port(&port) {}

    VirtualClock clock;
    ScriptedEventQueue events{clock};
    ScriptedDialogs dialogs;
    MemorySettings settings;
    FakeDeviceFinder devices;

    // The default port; null when the test brought its own.
    ScriptedPort* scriptedPort() { return m_ownPort.get(); }
    SerialPort& port() { return *m_port; }

    Program& prog() {
        if (!m_prog) m_prog = std::make_unique<Program>(Platform{*m_port, devices, settings, clock, events, dialogs});
        return *m_prog;
    }

private:
    std::unique_ptr<ScriptedPort> m_ownPort;
    SerialPort* m_port;
    std::unique_ptr<Program> m_prog;
};

}  // namespace quarnix::test
