#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "emulator/instrument.h"
#include "link/quarnix_startup.h"
#include "platform/serial_port.h"
#include "program.h"
#include "support/fake_device_finder.h"
#include "support/memory_settings.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_event_queue.h"
#include "support/virtual_clock.h"

namespace quarnix::test {

// A serial port whose peer is the in-process instrument model on the virtual clock: frames reach
// the model when written, its output is delivered once the virtual time has reached it. A dead
// link (the model's die-after-bytes fault) shows as a port error, as an unplugged bridge does.
// Every written frame is kept, and a hook sees each one as it goes out.
class InstrumentPort : public SerialPort {
public:
    InstrumentPort(VirtualClock& clock, emulator::Instrument& instrument) : m_clock(clock), m_instrument(instrument) {}

    bool Open(const std::string&) override {
        m_open = true;
        return true;
    }
    void Close() override { m_open = false; }
    bool IsOpen() const override { return m_open; }
    std::size_t BytesWaiting() override {
        pump();
        return m_rx.size();
    }
    std::vector<std::uint8_t> Read(std::size_t n) override {
        pump();
        std::vector<std::uint8_t> out;
        while (n-- > 0 && !m_rx.empty()) {
            out.push_back(m_rx.front());
            m_rx.pop_front();
        }
        return out;
    }
    bool Write(const std::vector<std::uint8_t>& bytes) override {
        if (HasError()) return false;
        pump();
        Frames.push_back(bytes);
        if (OnFrame) OnFrame(bytes);
        m_instrument.receive(bytes, m_clock.NowNanoseconds());
        return true;
    }
    void DiscardInput() override {
        pump();
        m_rx.clear();
    }
    bool HasError() const override { return m_instrument.linkDead(); }

    // When the next byte arrives, or -1 when nothing is due.
    std::int64_t NextArrivalNs() {
        pump();
        if (!m_pending.empty()) return m_pending.front().timeNs;
        return m_instrument.nextOutputNs().value_or(-1);
    }

    std::vector<std::vector<std::uint8_t>> Frames;
    std::function<void(const std::vector<std::uint8_t>&)> OnFrame;

private:
    void pump() {
        const std::int64_t now = m_clock.NowNanoseconds();
        m_instrument.advanceTo(now);
        for (emulator::TimedBytes& out : m_instrument.takeOutput()) m_pending.push_back(std::move(out));
        while (!m_pending.empty() && m_pending.front().timeNs <= now) {
            m_rx.insert(m_rx.end(), m_pending.front().bytes.begin(), m_pending.front().bytes.end());
            m_pending.pop_front();
        }
    }

    VirtualClock& m_clock;
    emulator::Instrument& m_instrument;
    std::deque<emulator::TimedBytes> m_pending;
    std::deque<std::uint8_t> m_rx;
    bool m_open = false;
};

// The whole program on the test doubles and the in-process instrument, started up as a user
// starts it: the instrument is found, its record read, the main window shown.
class EmulatorRig {
public:
    explicit EmulatorRig(emulator::InstrumentConfig config = {}) : instrument(std::move(config)) {
        events.SetNextEventHint([this] { return port.NextArrivalNs(); });
        events.SetHangLimitSeconds(30);
        devices.AddDevice(SerialDevice{"/dev/pts/7", 9, false}, std::nullopt);
    }

    Program& startUp() {
        m_prog = std::make_unique<Program>(Platform{port, devices, settings, clock, events, dialogs});
        Quarnix_Startup(*m_prog).Main();
        return *m_prog;
    }

    VirtualClock clock;
    ScriptedEventQueue events{clock};
    ScriptedDialogs dialogs;
    MemorySettings settings;
    FakeDeviceFinder devices;
    emulator::Instrument instrument;
    InstrumentPort port{clock, instrument};

private:
    std::unique_ptr<Program> m_prog;
};

}  // namespace quarnix::test
