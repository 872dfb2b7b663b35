/*
 * Builds a whole Program that needs no screen, device or real time, so that a fuzz target can feed
 * it input after input in one process. HeadlessProgram owns the doubles and passes them to the
 * Program in a Platform; the plot surface is attached separately. What the Program writes goes to
 * ReplyPort, which queues the answer for the reads that follow. Time stands still until the
 * Program sleeps, yields or waits, since the clock and the event queue move the same counter.
 */
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/device_finder.h"
#include "platform/dialogs.h"
#include "platform/event_queue.h"
#include "platform/run_settings.h"
#include "platform/serial_port.h"
#include "platform/settings_store.h"
#include "platform/surface.h"
#include "program.h"

namespace quarnix::fuzz {

// The doubles of a headless Program for millions of runs: none keeps a history, so memory stays
// flat however many inputs pass through.

// Answers every frame with an ack byte, and the code given with the reply set for it.
class ReplyPort : public SerialPort {
public:
    // The reply stays in force for each later frame with this code until the next call. Bytes
    // already queued for reading are left as they are.
    void SetReply(std::uint8_t code, std::vector<std::uint8_t> reply) {
        m_code = code;
        m_reply = std::move(reply);
    }
    bool Open(const std::string&) override { return m_open = true; }
    void Close() override { m_open = false; }
    bool IsOpen() const override { return m_open; }
    std::size_t BytesWaiting() override { return m_input.size(); }
    std::vector<std::uint8_t> Read(std::size_t n) override {
        // A read never waits: it returns what is queued, so asking for 300 bytes with 257 waiting
        // yields 257, and an empty queue yields an empty vector.
        n = std::min(n, m_input.size());
        std::vector<std::uint8_t> bytes(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(n));
        m_input.erase(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(n));
        return bytes;
    }
    bool Write(const std::vector<std::uint8_t>& bytes) override {
        // An empty frame has no first byte to compare; it counts as written and leaves the queue
        // alone.
        if (bytes.empty()) return true;
        // Only the first byte selects the answer. Assigning replaces whatever was left unread, so
        // answers cannot pile up, and the stored reply is copied so that it can be given again.
        if (bytes[0] == m_code)
            m_input.assign(m_reply.begin(), m_reply.end());
        else
            m_input.assign(1, 0x01);
        return true;
    }
    void DiscardInput() override { m_input.clear(); }
    bool HasError() const override { return false; }

private:
    bool m_open = false;
    std::uint8_t m_code = 0;
    std::vector<std::uint8_t> m_reply;
    std::deque<std::uint8_t> m_input;
};

class NoDevices : public DeviceFinder {
public:
    std::vector<SerialDevice> FindDevices(std::uint16_t, std::uint16_t) override { return {}; }
    std::optional<int> ReadLatencyTimer(const SerialDevice&) override { return std::nullopt; }
    bool WriteLatencyTimer(const SerialDevice&, int) override { return false; }
    // Any port number leads to the same path, which ReplyPort opens like any other.
    SerialDevice DeviceForPortNo(int portNo) override { return {"/nonexistent", portNo, false}; }
};

// Sleeps and waits advance the time at once.
class JumpingClock : public Clock {
public:
    std::int64_t NowNanoseconds() override { return m_now; }
    // Widened before multiplying: 3000 ms are 3,000,000,000 ns, more than a 32-bit int holds.
    void SleepMilliseconds(int milliseconds) override { m_now += std::int64_t{milliseconds} * 1'000'000; }
    void SleepMicroseconds(std::int64_t microseconds) override { m_now += microseconds * 1000; }
    std::int64_t TimerResolution100ns() override { return 10'000; }
    // Fixed and independent of the running counter, so a replayed input sees the same date.
    DateTime LocalNow() override { return {2026, 12, 22, 9, 30, 0}; }
    void Advance(std::int64_t nanoseconds) { m_now += nanoseconds; }

private:
    std::int64_t m_now = 0;
};

class JumpingEvents : public EventQueue {
public:
    explicit JumpingEvents(JumpingClock& clock) : m_clock(clock) {}
    // Each yield costs 1 µs; a loop that yields until a time limit would otherwise never see the
    // limit pass.
    void Yield() override { m_clock.Advance(1000); }
    void WaitForEvents(int maxMilliseconds) override { m_clock.Advance(std::int64_t{maxMilliseconds} * 1'000'000); }

private:
    // Held by reference, so the clock must outlive the queue.
    JumpingClock& m_clock;
};

// Every box is answered with its first button; no input and no file is chosen.
class QuietDialogs : public Dialogs {
public:
    MessageResult MessageBox(const std::string&, MessageButtons buttons, const std::string&, MessageIcon) override {
        return buttons == MessageButtons::YesNo ? MessageResult::Yes : MessageResult::Ok;
    }
    std::optional<std::string> InputBox(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<FileChoice> OpenFile(const std::string&, const std::string&, int, const std::string&) override {
        return std::nullopt;
    }
    std::optional<FileChoice> SaveFile(const std::string&, const std::string&, int, const std::string&) override {
        return std::nullopt;
    }
    void SetBusy(bool) override {}
};

// Drawing is dropped, but the size is constant and not zero, so positions worked out from it
// repeat from run to run.
class NullSurface : public Surface {
public:
    double Width() const override { return 8175; }
    double Height() const override { return 7575; }
    void Clear(Color) override {}
    void SetPen(int, PenStyle) override {}
    void Point(double, double, Color) override {}
    void Line(double, double, double, double, Color) override {}
    void Polyline(const std::vector<PointF>&, Color) override {}
    void Circle(double, double, double, Color) override {}
    void Dots(const std::vector<PointF>&, double, Color) override {}
    void Commit() override {}
};

// One Program on these doubles, its main window initialised, for the whole fuzzing run.
struct HeadlessProgram {
    // The order matters: members are built from top to bottom and destroyed in reverse, so the
    // clock exists before the events that refer to it, and the doubles outlive the Program.
    ReplyPort port;
    NoDevices devices;
    RunSettings settings;
    JumpingClock clock;
    JumpingEvents events{clock};
    QuietDialogs dialogs;
    NullSurface plot;
    Program prog{Platform{port, devices, settings, clock, events, dialogs}};

    HeadlessProgram() {
        // Attached before Init, so that the plot already has its surface when the panel is set up.
        prog.MainPanel.Plot_Display.AttachSurface(&plot);
        prog.MainPanel.Init();
    }
};

}  // namespace quarnix::fuzz
