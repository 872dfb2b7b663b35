/*
 * Connects the program's serial port interface to the in-process instrument model, with time taken
 * from the test's clock. Nothing runs by itself: pump() brings the model up to the current time,
 * passes its output through the pacer and moves the bytes that are due into m_rx. Reads, writes,
 * event delivery and the next-event query all call it first, so they see the state of that moment.
 */
#include "support/emulated_port.h"

#include <algorithm>

namespace quarnix::test {

EmulatedPort::EmulatedPort(Clock& clock, emulator::InstrumentConfig config, emulator::WireTiming timing)
    : m_clock(clock), m_instrument(std::move(config)), m_pacer(timing) {}

bool EmulatedPort::Open(const std::string& device) {
    m_opened.push_back(device);
    m_openSilent.clear();
    // Silent devices are looked up first, so neither AcceptOnly nor an unplugged instrument keeps
    // them from opening.
    if (m_silentBytes.count(device)) {
        m_openSilent = device;
        m_open = true;
        m_rx.clear();
        return true;
    }
    if (!m_acceptedDevice.empty() && device != m_acceptedDevice) return false;
    if (m_unplugged && !m_pluggedBack) return false;
    m_unplugged = false;
    m_pluggedBack = false;
    m_failureDelivered = false;
    m_open = true;
    m_rx.clear();
    m_pacer.clear();
    // Whatever the unit sent while nobody listened is gone.
    m_instrument.advanceTo(m_clock.NowNanoseconds());
    m_instrument.takeOutput();
    return true;
}

void EmulatedPort::Close() {
    m_open = false;
    m_openSilent.clear();
    m_rx.clear();
    m_pacer.clear();
}

void EmulatedPort::pump() {
    std::int64_t now = m_clock.NowNanoseconds();
    m_instrument.advanceTo(now);
    // Taken even while closed or on a silent device, so that old output can't turn up after a
    // later Open.
    auto output = m_instrument.takeOutput();
    if (!m_open || !m_openSilent.empty()) return;
    for (const auto& chunk : output) m_pacer.push(chunk);
    auto due = m_pacer.popDue(now);
    m_rx.insert(m_rx.end(), due.begin(), due.end());
    // The link counts as dead only once the pacer is empty, so bytes sent before it died still
    // arrive.
    if (m_instrument.linkDead() && m_pacer.empty()) m_linkDied = true;
}

std::size_t EmulatedPort::BytesWaiting() {
    pump();
    return m_open ? m_rx.size() : 0;
}

std::vector<std::uint8_t> EmulatedPort::Read(std::size_t n) {
    pump();
    n = std::min(n, m_rx.size());
    std::vector<std::uint8_t> bytes(m_rx.begin(), m_rx.begin() + static_cast<std::ptrdiff_t>(n));
    m_rx.erase(m_rx.begin(), m_rx.begin() + static_cast<std::ptrdiff_t>(n));
    return bytes;
}

bool EmulatedPort::Write(const std::vector<std::uint8_t>& bytes) {
    if (!m_open || HasError()) return false;
    if (!m_openSilent.empty()) {
        // Only counted: these bytes don't appear in Writes() or Frames().
        m_silentBytes[m_openSilent] += bytes.size();
        return true;
    }
    pump();
    std::int64_t now = m_clock.NowNanoseconds();
    m_writes.push_back(Written{bytes, now});
    // The frame reaches the firmware once its last byte has crossed the wire.
    std::int64_t start = std::max(now, m_hostWireFreeNs);
    m_hostWireFreeNs = start + static_cast<std::int64_t>(bytes.size()) * m_pacer.timing().byteNs;
    m_instrument.receive(bytes, m_hostWireFreeNs);
    pump();
    return true;
}

void EmulatedPort::DiscardInput() {
    pump();
    m_rx.clear();
}

void EmulatedPort::DeliverEvents() {
    if (!m_open || m_failureDelivered) return;
    pump();
    if (!HasError()) return;
    // Set before the call, so that a handler which reopens the port keeps the reset made by Open.
    m_failureDelivered = true;
    reportFailure();
}

std::int64_t EmulatedPort::NextEventNanoseconds() {
    pump();
    if (!m_open) return -1;
    std::int64_t next = -1;
    if (auto due = m_pacer.nextDueNs()) next = *due;
    if (auto roll = m_instrument.nextOutputNs()) {
        // The larger of the two delays applies, not their sum.
        std::int64_t arrival = *roll + std::max(m_pacer.timing().latencyNs, m_pacer.timing().byteNs);
        next = next < 0 ? arrival : std::min(next, arrival);
    }
    return next;
}

std::vector<std::vector<std::uint8_t>> EmulatedPort::Frames() const {
    std::vector<std::uint8_t> all = WrittenBytes();
    std::vector<std::vector<std::uint8_t>> frames;
    std::size_t i = 0;
    while (i < all.size()) {
        // The length is cut to what is left, so an incomplete last frame is returned short.
        std::size_t length = std::min<std::size_t>(emulator::frameLength(all[i]), all.size() - i);
        frames.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(i),
                            all.begin() + static_cast<std::ptrdiff_t>(i + length));
        i += length;
    }
    return frames;
}

std::vector<std::uint8_t> EmulatedPort::WrittenBytes() const {
    std::vector<std::uint8_t> all;
    for (const auto& w : m_writes) all.insert(all.end(), w.bytes.begin(), w.bytes.end());
    return all;
}

}  // namespace quarnix::test
