#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "emulator/instrument.h"
#include "emulator/wire_pacer.h"
#include "platform/clock.h"
#include "platform/serial_port.h"

namespace quarnix::test {

// A serial port whose peer is the in-process instrument model, on the test's clock. What the model
// sends becomes readable when the clock reaches its arrival (10 us a byte plus the reply latency by
// default, or at once with WireTiming::instant()); records and the roll stream follow clock time, so
// a test that advances the clock sees exactly what a program on real hardware would. Everything the
// program writes is recorded with its time.
class EmulatedPort : public SerialPort {
public:
    struct Written {
        std::vector<std::uint8_t> bytes;
        std::int64_t atNs;
    };

    explicit EmulatedPort(Clock& clock, emulator::InstrumentConfig config = {},
                          emulator::WireTiming timing = emulator::WireTiming{});

    emulator::Instrument& instrument() { return m_instrument; }

    bool Open(const std::string& device) override;
    void Close() override;
    bool IsOpen() const override { return m_open; }
    std::size_t BytesWaiting() override;
    std::vector<std::uint8_t> Read(std::size_t n) override;
    bool Write(const std::vector<std::uint8_t>& bytes) override;
    void DiscardInput() override;
    bool HasError() const override { return m_unplugged || m_linkDied; }

    // When the next byte arrives or the model next produces output by itself (nanoseconds on the
    // clock); -1 when nothing is on its way. Made for ScriptedEventQueue::SetNextEventHint.
    std::int64_t NextEventNanoseconds();

    // Every Write call, in order.
    const std::vector<Written>& Writes() const { return m_writes; }
    // What was written, cut into command frames by their code's frame length.
    std::vector<std::vector<std::uint8_t>> Frames() const;
    std::vector<std::uint8_t> WrittenBytes() const;
    void ClearWrites() { m_writes.clear(); }

    // Open succeeds only for this device name (any name when empty, the default).
    void AcceptOnly(std::string device) { m_acceptedDevice = std::move(device); }
    const std::vector<std::string>& OpenedDevices() const { return m_opened; }
    // Somebody else's device at that path: it opens, takes what is written and never answers.
    void AddSilentDevice(const std::string& path) { m_silentBytes[path]; }
    // Bytes written to a silent device so far.
    std::size_t BytesWrittenTo(const std::string& path) const {
        auto it = m_silentBytes.find(path);
        return it == m_silentBytes.end() ? 0 : it->second;
    }
    // The device is pulled out: the port reports an error until it is opened again after Replug.
    void Unplug() { m_unplugged = true; }
    void Replug() { m_pluggedBack = true; }
    // What the event loop does for a real port: once an open port has failed (unplugged, or the
    // unit's link died), its failure handler hears of it. Made for ScriptedEventQueue::AddSource.
    void DeliverEvents();

private:
    void pump();

    Clock& m_clock;
    emulator::Instrument m_instrument;
    emulator::WirePacer m_pacer;
    std::deque<std::uint8_t> m_rx;
    std::vector<Written> m_writes;
    std::vector<std::string> m_opened;
    std::string m_acceptedDevice;
    std::map<std::string, std::size_t> m_silentBytes;
    std::string m_openSilent;
    std::int64_t m_hostWireFreeNs = INT64_MIN;
    bool m_open = false;
    bool m_unplugged = false;
    bool m_pluggedBack = false;
    bool m_linkDied = false;
    bool m_failureDelivered = false;
};

}  // namespace quarnix::test
