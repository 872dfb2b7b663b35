#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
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
// the model when written; its output crosses the wire like the real link's, a reply latency after
// the model produced it and 10 us a byte (1,000,000 baud), so a block takes time to arrive. A dead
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
        if (!m_wire.empty()) return m_wire.front().first;
        return m_instrument.nextOutputNs().value_or(-1);
    }

    static constexpr std::int64_t kByteNs = 10'000;
    std::int64_t LatencyNs = 2'000'000;

    std::vector<std::vector<std::uint8_t>> Frames;
    std::function<void(const std::vector<std::uint8_t>&)> OnFrame;

private:
    void pump() {
        const std::int64_t now = m_clock.NowNanoseconds();
        m_instrument.advanceTo(now);
        for (const emulator::TimedBytes& out : m_instrument.takeOutput()) {
            std::int64_t t = std::max(out.timeNs + LatencyNs, m_wireFreeNs);
            for (std::uint8_t byte : out.bytes) m_wire.emplace_back(t += kByteNs, byte);
            m_wireFreeNs = t;
        }
        while (!m_wire.empty() && m_wire.front().first <= now) {
            m_rx.push_back(m_wire.front().second);
            m_wire.pop_front();
        }
    }

    VirtualClock& m_clock;
    emulator::Instrument& m_instrument;
    // Bytes on their way, with the time each one arrives.
    std::deque<std::pair<std::int64_t, std::uint8_t>> m_wire;
    std::int64_t m_wireFreeNs = 0;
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
    Program& prog() { return *m_prog; }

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
