#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "emulator/instrument.h"
#include "link/quarnix_startup.h"
#include "platform/serial_port.h"
#include "program.h"
#include "support/emulated_port.h"
#include "support/fake_device_finder.h"
#include "support/memory_settings.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_event_queue.h"
#include "support/virtual_clock.h"

namespace quarnix::test {

// The emulated port with a hook that sees every frame as it goes out, so a test can act at a
// chosen step of a run (step the input between records, press Stop during a block).
class InstrumentPort : public SerialPort {
public:
    InstrumentPort(Clock& clock, emulator::InstrumentConfig config) : m_port(clock, std::move(config)) {}

    bool Open(const std::string& device) override { return m_port.Open(device); }
    void Close() override { m_port.Close(); }
    bool IsOpen() const override { return m_port.IsOpen(); }
    std::size_t BytesWaiting() override { return m_port.BytesWaiting(); }
    std::vector<std::uint8_t> Read(std::size_t n) override { return m_port.Read(n); }
    bool Write(const std::vector<std::uint8_t>& bytes) override {
        if (m_port.HasError()) return false;
        Frames.push_back(bytes);
        if (OnFrame) OnFrame(bytes);
        return m_port.Write(bytes);
    }
    void DiscardInput() override { m_port.DiscardInput(); }
    bool HasError() const override { return m_port.HasError(); }

    EmulatedPort& Emulated() { return m_port; }
    emulator::Instrument& instrument() { return m_port.instrument(); }

    // Every frame written (the program writes one frame per call).
    std::vector<std::vector<std::uint8_t>> Frames;
    std::function<void(const std::vector<std::uint8_t>&)> OnFrame;

private:
    EmulatedPort m_port;
};

// The whole program on the test doubles and the in-process instrument, started up as a user
// starts it: the instrument is found, its record read, the main window shown.
class EmulatorRig {
public:
    explicit EmulatorRig(emulator::InstrumentConfig config = {}) : port(clock, std::move(config)) {
        events.SetNextEventHint([this] { return port.Emulated().NextEventNanoseconds(); });
        events.SetHangLimitSeconds(30);
        devices.AddDevice(SerialDevice{"/dev/pts/7", 9, false}, std::nullopt);
    }

    Program& startUp() {
        m_prog =
            std::make_unique<Program>(Platform{port, devices, settings, clock, events, dialogs, nullptr, archives});
        Quarnix_Startup(*m_prog).Main();
        return *m_prog;
    }
    Program& prog() { return *m_prog; }

    VirtualClock clock;
    ScriptedEventQueue events{clock};
    ScriptedDialogs dialogs;
    MemorySettings settings;
    FakeDeviceFinder devices;
    InstrumentPort port;
    // Set before startUp for a program that writes sigrok sessions.
    ArchiveWriter* archives = nullptr;

private:
    std::unique_ptr<Program> m_prog;
};

}  // namespace quarnix::test
