// Record rate of the real program's scope loop, headless, against quarnix-emulator on a
// pseudo-terminal (1,000,000 baud, 2 ms reply latency). For each case it runs continuously for a
// few seconds and reports the records per second, the link-limited rate (what the run's own bytes,
// reply round trips and sampling need on the wire), their ratio, and the program's CPU time per
// record including the redraw.
//
//   record_rate_bench [seconds per case, default 5] [only the cases whose name contains this]
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>

#include "link/quarnix_startup.h"
#include "platform/qt/qt_clock.h"
#include "platform/qt/qt_device_finder.h"
#include "platform/qt/qt_event_queue.h"
#include "platform/qt/qt_serial_port.h"
#include "platform/qt/qt_settings.h"
#include "program.h"

#if __has_include("platform/qt/qt_surface.h")
#include "platform/qt/qt_surface.h"
#define QUARNIX_BENCH_SURFACE 1
#endif

namespace {

using namespace quarnix;

constexpr double kLatencySeconds = 2e-3;
constexpr double kByteSeconds = 10e-6;
constexpr std::size_t kPacketBytes = 62;

// Messages go to standard error; a bench has nobody to click them away.
class BenchDialogs : public Dialogs {
public:
    MessageResult MessageBox(const std::string& text, MessageButtons buttons, const std::string& title,
                             MessageIcon) override {
        std::cerr << "message [" << title << "]: " << text << "\n";
        return buttons == MessageButtons::YesNo ? MessageResult::No : MessageResult::Ok;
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

// The time a reply of n bytes needs from the end of its frame until its last byte is in the
// computer: 10 us a byte on the wire, handed over by the USB bridge in 62-byte packets, each as soon
// as it is full, the rest when the bridge's latency timer runs out after that rest began.
double replySeconds(std::size_t n) {
    if (n == 0) return 0.0;
    const std::size_t full = n / kPacketBytes;
    if (n % kPacketBytes == 0) return static_cast<double>(n) * kByteSeconds;
    return static_cast<double>(full * kPacketBytes) * kByteSeconds + kLatencySeconds;
}

// Cuts the traffic into exchanges (a frame and the bytes that come back before the next frame)
// and reckons the time each needs on the wire (replySeconds).
class CountingPort : public SerialPort {
public:
    explicit CountingPort(SerialPort& port) : m_port(port) {}
    bool Open(const std::string& device) override { return m_port.Open(device); }
    void Close() override { m_port.Close(); }
    bool IsOpen() const override { return m_port.IsOpen(); }
    std::size_t BytesWaiting() override { return m_port.BytesWaiting(); }
    std::vector<std::uint8_t> Read(std::size_t n) override {
        std::vector<std::uint8_t> bytes = m_port.Read(n);
        if (!bytes.empty() && m_in == 0) m_firstReply = bytes[0];
        m_in += bytes.size();
        return bytes;
    }
    bool Write(const std::vector<std::uint8_t>& bytes) override {
        closeExchange();
        m_code = bytes.empty() ? -1 : bytes[0];
        m_out = bytes.size();
        if (m_code >= 0) ++frames[static_cast<std::size_t>(m_code)];
        return m_port.Write(bytes);
    }
    void DiscardInput() override {
        m_in += m_port.BytesWaiting();
        m_port.DiscardInput();
    }
    bool HasError() const override { return m_port.HasError(); }

    void Reset() {
        closeExchange();
        frames.fill(0);
        m_wireSeconds = 0;
        m_code = -1;
    }
    // Wire time of the exchanges so far, without the polls that only found the record unfinished.
    double WireSeconds() {
        closeExchange();
        return m_wireSeconds;
    }

    std::array<std::size_t, 256> frames{};

private:
    void closeExchange() {
        const bool unfinishedPoll = m_code == 23 && m_in == 1 && m_firstReply == 0;
        if (m_code >= 0 && !unfinishedPoll) {
            m_wireSeconds += static_cast<double>(m_out) * kByteSeconds + replySeconds(m_in);
        }
        m_code = -1;
        m_in = m_out = 0;
        m_firstReply = -1;
    }

    SerialPort& m_port;
    int m_code = -1;
    std::size_t m_in = 0;
    std::size_t m_out = 0;
    int m_firstReply = -1;
    double m_wireSeconds = 0;
};

// Counts the program's yields and waits, to show where its CPU time goes.
class CountingEvents : public EventQueue {
public:
    explicit CountingEvents(EventQueue& events) : m_events(events) {}
    void Yield() override {
        ++yields;
        m_events.Yield();
    }
    void WaitForEvents(int maxMilliseconds) override {
        ++waits;
        m_events.WaitForEvents(maxMilliseconds);
    }
    std::size_t yields = 0;
    std::size_t waits = 0;

private:
    EventQueue& m_events;
};

double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

double wallSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

struct Case {
    const char* name;
    int timeBaseIndex;
    bool spectrum;
};

void runCase(Program& prog, CountingPort& port, CountingEvents& events, const Case& c, double seconds) {
    MainPanel& panel = prog.MainPanel;
    panel.TimeBase.setListIndex(c.timeBaseIndex);
    panel.DoFFT.setValue(c.spectrum ? 1 : 0);
    panel.ShowChan[2].setValue(1);
    panel.RunCont.setValue(true);
    panel.AcqAvg.setListIndex(0);

    // The first second settles the settings; the measurement starts from a clean count.
    double wall0 = 0, cpu0 = 0;
    QTimer::singleShot(1000, [&] {
        port.Reset();
        events.yields = events.waits = 0;
        panel.ScopeAcquisition.FrameCount = 0;
        wall0 = wallSeconds();
        cpu0 = cpuSeconds();
    });
    QTimer::singleShot(static_cast<int>(1000 + seconds * 1000), [&] { panel.StopScan.Press(); });
    panel.RunScan.Press();
    const double wall = wallSeconds() - wall0;
    const double cpu = cpuSeconds() - cpu0;

    const double records = panel.ScopeAcquisition.FrameCount;
    const std::size_t arms = c.spectrum ? port.frames[37] : port.frames[9];
    const int samples = c.spectrum ? 8 * prog.BlockLength : prog.RecordPoints;
    const double linkSeconds = port.WireSeconds() + static_cast<double>(arms) * samples * prog.SecondsPerSample;
    const double rate = records / wall;
    const double linkRate = static_cast<double>(arms) / linkSeconds;
    std::printf(
        "%-22s records/s %6.2f  link-limited %6.2f  ratio %.3f  CPU/record %.3f ms  per record: %.1f polls, %.0f "
        "yields, %.0f waits\n",
        c.name, rate, linkRate, rate / linkRate, 1e3 * cpu / records, static_cast<double>(port.frames[23]) / records,
        static_cast<double>(events.yields) / records, static_cast<double>(events.waits) / records);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;

    QProcess emulatorProcess;
    emulatorProcess.start(QUARNIX_EMULATOR_PATH, {"--latency-ms", "2"});
    if (!emulatorProcess.waitForStarted() || !emulatorProcess.waitForReadyRead(5000)) {
        std::cerr << "quarnix-emulator did not start\n";
        return 1;
    }
    const std::string banner = emulatorProcess.readLine().trimmed().toStdString();
    const std::string device = banner.substr(banner.rfind(' ') + 1);
    qputenv("QUARNIX_DEVICE", device.c_str());

    QTemporaryDir settingsDir;
    QtSerialPort serial;
    CountingPort port(serial);
    QtDeviceFinder devices;
    QtSettings settings((settingsDir.path() + "/bench.ini").toStdString());
    QtClock clock;
    QtEventQueue qtEvents;
    CountingEvents events(qtEvents);
    BenchDialogs dialogs;
    Program prog(Platform{port, devices, settings, clock, events, dialogs});
#ifdef QUARNIX_BENCH_SURFACE
    const ui::Geometry& g = prog.MainPanel.Plot_Display.GetGeometry();
    QtSurface surface(g.width, g.height);
    prog.MainPanel.Plot_Display.AttachSurface(&surface);
#endif
    Quarnix_Startup(prog).Main();
    if (prog.ComPortNo == -1) {
        std::cerr << "the program did not find the emulator on " << device << "\n";
        return 1;
    }
#ifndef QUARNIX_BENCH_SURFACE
    std::cout << "(no drawing surface in this build: the redraw is not included)\n";
#endif
    const Case cases[] = {{"5 us/div, time", 4, false},
                          {"0.1 ms/div, time", 8, false},
                          {"5 us/div, spectrum", 4, true},
                          {"0.1 ms/div, spectrum", 8, true}};
    const char* only = argc > 2 ? argv[2] : nullptr;
    for (const Case& c : cases) {
        if (!only || std::string(c.name).find(only) != std::string::npos) runCase(prog, port, events, c, seconds);
    }
    emulatorProcess.kill();
    emulatorProcess.waitForFinished();
    return 0;
}
