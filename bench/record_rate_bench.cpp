// Record rate and CPU cost of the whole program (its windows on screen, the Qt serial port, the
// acquisition loops) against quarnix-emulator on a pseudo-terminal: 1,000,000 baud, the bridge's
// 62-byte packets and 2 ms latency timer. Each case runs continuously and is measured in several
// windows; for each it reports
//   - records/s as the emulator counts them (records whose last block it sent), beside the
//     program's own count of records read;
//   - the link-limited rate: what those same records need on the wire at best (wire_model.h);
//     the ratio cannot exceed 1 unless the model is wrong;
//   - the program's CPU time per record (all its threads; user and system), or for roll mode its
//     share of a core.
// Window boundaries are taken as the program sends an arm: every record before it has then been
// read to its last block, so both counts are exact.
//
// The same cases first run with a bare client (bare_client.h), which does the exchanges of a record
// and nothing else: its ratio is what the emulator and the pseudo-terminal leave on this machine,
// the most the program's ratio can reach.
//
// Without --platform it runs the bare client, then itself once offscreen and, when an X display is
// there (DISPLAY set, for example under xvfb-run -a), once on it (xcb), and prints all three.
//
//   record_rate_bench [--seconds S (per window, default 4)] [--windows N (default 3)]
//                     [--only TEXT (cases whose name contains it)] [--platform bare|offscreen|xcb]
//                     [--scale F (the windows' scale factor, default 1; 2 needs a screen of 2560x2048)]
//                     [--window WxH|screen (the main window's size in logical pixels, or all of the
//                      screen's available area as maximised; default: the size it opens at)]
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bare_client.h"
#include "bench_rig.h"
#include "emulator/wire_pacer.h"
#include "platform/qt/allocator_tuning.h"
#include "platform/qt/form_view.h"
#include "platform/qt/qt_application.h"
#include "platform/qt/qt_serial_port.h"
#include "platform/qt/qt_settings.h"
#include "program.h"
#include "wire_model.h"

namespace {

using namespace quarnix;
using namespace quarnix::bench;

constexpr int kArmScope = 9;
constexpr int kArmSpectrum = 37;
constexpr int kPoll = 23;
constexpr int kLastBlock = 36;

// The model must be the emulator's wire: checked against its pacer for every reply length used.
bool wireModelMatchesTheEmulator() {
    emulator::WirePacer pacer;
    for (std::size_t n : {std::size_t{1}, std::size_t{62}, std::size_t{124}, std::size_t{413}, std::size_t{411},
                          std::size_t{443}, std::size_t{441}, std::size_t{3283}}) {
        pacer.clear();
        const std::int64_t start = 1'000'000'000;
        pacer.push(emulator::TimedBytes{start, std::vector<std::uint8_t>(n, 0)});
        std::int64_t last = start;
        while (auto due = pacer.nextDueNs()) {
            last = *due;
            pacer.popDue(last);
        }
        const double pacerSeconds = static_cast<double>(last - start) * 1e-9;
        if (std::abs(pacerSeconds - WireModel::replySeconds(n)) > 1e-9) {
            std::fprintf(stderr, "wire model: %zu bytes take %.6f s, the emulator's pacer says %.6f s\n", n,
                         WireModel::replySeconds(n), pacerSeconds);
            return false;
        }
    }
    return true;
}

struct Options {
    double seconds = 4;
    int windows = 3;
    std::string only;
    std::string platform;
    // The windows' scale (QT_SCALE_FACTOR): 2 shows what a HiDPI screen costs.
    std::string scale = "1";
    // The main window's size: empty (as it opens), "screen" (the screen's available area) or "WxH".
    std::string window;
};

// Sizes the main window as asked, so that the plot's cost can be measured at that size.
bool sizeMainWindow(QtApplication& app, const std::string& window) {
    if (window.empty()) return true;
    QMainWindow* main = app.view(app.program().MainPanel).window();
    QSize size;
    if (window == "screen") {
        if (!main->screen()) return false;
        const QRect area = main->screen()->availableGeometry();
        main->move(area.topLeft());
        size = area.size();
    } else {
        const QStringList parts = QString::fromStdString(window).split(QLatin1Char('x'));
        if (parts.size() != 2) return false;
        size = QSize(parts[0].toInt(), parts[1].toInt());
        if (size.isEmpty()) return false;
    }
    main->resize(size);
    // Let the layout place the plot and the first frames draw at the new size.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    return true;
}

struct Case {
    const char* name;
    bool roll;
    int timeBaseIndex;
    bool spectrum;
    // The sample clock's period the program sets for the time base (0: the base needs none); for
    // the bare client, which sets the time base itself.
    int samplePeriod;
};

const Case kCases[] = {{"5 us/div, time", false, 4, false, 0},
                       {"0.1 ms/div, time", false, 8, false, 500},
                       {"5 us/div, spectrum", false, 4, true, 0},
                       {"0.1 ms/div, spectrum", false, 8, true, 500},
                       {"roll 1000 S/s", true, 0, false, 0}};

// What is read at a window boundary.
struct Mark {
    ProcessSample process;
    WireTally wire;
    long long programRecords = 0;
    long long polls = 0;
    long long programSamples = 0;
};

struct WindowResult {
    double rate = 0;
    double linkRate = 0;
    double ratio = 0;
    double cpuMs = 0;
    double userMs = 0;
    double systemMs = 0;
    double corePercent = 0;
    double pollsPerRecord = 0;
    long long records = 0;
    long long programRecords = 0;
    bool exact = true;
};

double monotonicSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

struct Spread {
    double median, low, high;
};

Spread spread(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

// A client's own share of each exchange: from the moment the reply was complete on the wire (by
// the model) to its next frame, median over the run, by the frame answered. After an arm the
// record's sampling time counts as wire time (a trigger wait shows as slack).
void printReplySlack(const char* platform, const char* caseName, const FrameTimes& frameTimes, std::size_t blockBytes,
                     double sampling) {
    std::map<int, std::vector<double>> slack;
    for (std::size_t i = 0; i + 1 < frameTimes.size(); ++i) {
        const int code = frameTimes[i].first;
        double wire = 0;
        if (code == kArmScope || code == kArmSpectrum) {
            wire = std::max(WireModel::exchangeSeconds(1), sampling);
        } else if (code == kPoll) {
            wire = WireModel::exchangeSeconds(3 + blockBytes);
        } else if (code >= kLastBlock - 2 && code <= kLastBlock) {
            wire = WireModel::exchangeSeconds(1 + blockBytes);
        } else {
            continue;
        }
        slack[code].push_back(frameTimes[i + 1].second - frameTimes[i].second - wire);
    }
    if (slack.empty()) return;
    std::printf("%-9s %-21s slack after each reply, ms (median):", platform, caseName);
    double total = 0;
    for (auto& [code, values] : slack) {
        const double median = spread(values).median;
        total += median;
        std::printf("  %d: %.3f", code, 1e3 * median);
    }
    std::printf("  sum %.3f\n", 1e3 * total);
}

// A window of records as the emulator counted them, against the link-limited time of the same
// records; false when none was sent.
bool recordWindow(const WireTally& a, const WireTally& b, const ProcessSample& from, const ProcessSample& to,
                  std::size_t blockBytes, WindowResult& w) {
    w.records = b.records - a.records;
    if (w.records <= 0) return false;
    const double n = static_cast<double>(w.records);
    const double wall = to.wall - from.wall;
    w.rate = n / wall;
    const double linkSeconds = WireModel::recordsSeconds(
        w.records, blockBytes, 1e-9 * static_cast<double>(b.samplingNs - a.samplingNs),
        1e-9 * static_cast<double>(b.shortestNs), 1e-9 * static_cast<double>(b.longestNs), w.exact);
    w.linkRate = n / linkSeconds;
    w.ratio = w.rate / w.linkRate;
    w.corePercent = 100 * (to.cpu - from.cpu) / wall;
    w.cpuMs = 1e3 * (to.cpu - from.cpu) / n;
    w.userMs = 1e3 * (to.user - from.user) / n;
    w.systemMs = 1e3 * (to.system - from.system) / n;
    return true;
}

class CaseRunner {
public:
    CaseRunner(Program& prog, WatchedPort& port, EmulatorChild& emulator, const Options& options)
        : m_prog(prog), m_port(port), m_emulator(emulator), m_options(options) {}

    std::vector<WindowResult> run(const Case& c) {
        m_case = c;
        m_marks.clear();
        m_markWanted = false;
        MainPanel& panel = m_prog.MainPanel;
        if (c.roll) {
            panel.RollMode.Select();
        } else {
            panel.ScopeMode.Select();
            panel.DoFFT.setValue(c.spectrum ? 1 : 0);
            panel.ShowChan[2].setValue(1);
            panel.RunCont.setValue(true);
            panel.AcqAvg.setListIndex(0);
        }
        panel.TimeBase.setListIndex(c.timeBaseIndex);
        panel.Persistence.setValue(0);

        // Scope windows start and end as the program arms; roll windows at the timer itself.
        m_frameTimes.clear();
        m_port.beforeFrame = [this](int code) {
            if (m_markWanted && (code == kArmScope || code == kArmSpectrum)) takeMark();
            if (!m_marks.empty() && static_cast<int>(m_marks.size()) <= m_options.windows)
                m_frameTimes.push_back({code, monotonicSeconds()});
        };
        QTimer windowTimer;
        windowTimer.setInterval(static_cast<int>(m_options.seconds * 1000));
        QObject::connect(&windowTimer, &QTimer::timeout, [this] { requestMark(); });
        // The first second settles the settings.
        QTimer::singleShot(1000, [this, &windowTimer] {
            requestMark();
            windowTimer.start();
        });
        panel.RunScan.Press();
        windowTimer.stop();
        m_port.beforeFrame = {};
        return results();
    }

private:
    void requestMark() {
        if (m_case.roll) {
            takeMark();
        } else {
            m_markWanted = true;
        }
    }

    void takeMark() {
        m_markWanted = false;
        Mark mark;
        mark.wire = m_emulator.tally().value_or(WireTally{});
        mark.programRecords = m_port.frames[kLastBlock];
        mark.polls = m_port.frames[kPoll];
        mark.programSamples = m_prog.MainPanel.RollAcquisition.SampleCounter;
        mark.process = ProcessSample::now();
        m_marks.push_back(mark);
        if (static_cast<int>(m_marks.size()) > m_options.windows) {
            QTimer::singleShot(0, [this] { m_prog.MainPanel.StopScan.Press(); });
        }
    }

public:
    void printSlack(const char* platform) const {
        const int samples = m_case.spectrum ? 8 * m_prog.BlockLength : m_prog.RecordPoints;
        printReplySlack(platform, m_case.name, m_frameTimes, 2 * static_cast<std::size_t>(m_prog.BlockLength),
                        samples * m_prog.SecondsPerSample);
    }

private:
    std::vector<WindowResult> results() const {
        std::vector<WindowResult> windows;
        const std::size_t blockBytes = 2 * static_cast<std::size_t>(m_prog.BlockLength);
        for (std::size_t i = 1; i < m_marks.size(); ++i) {
            const Mark& a = m_marks[i - 1];
            const Mark& b = m_marks[i];
            WindowResult w;
            const double wall = b.process.wall - a.process.wall;
            const double cpu = b.process.cpu - a.process.cpu;
            w.corePercent = 100 * cpu / wall;
            if (m_case.roll) {
                w.records = b.wire.rollSamples - a.wire.rollSamples;
                w.programRecords = b.programSamples - a.programSamples;
                w.rate = static_cast<double>(w.records) / wall;
            } else {
                if (!recordWindow(a.wire, b.wire, a.process, b.process, blockBytes, w)) continue;
                w.programRecords = b.programRecords - a.programRecords;
                w.pollsPerRecord = static_cast<double>(b.polls - a.polls) / static_cast<double>(w.records);
            }
            windows.push_back(w);
        }
        return windows;
    }

    Program& m_prog;
    WatchedPort& m_port;
    EmulatorChild& m_emulator;
    const Options& m_options;
    Case m_case{};
    bool m_markWanted = false;
    std::vector<Mark> m_marks;
    FrameTimes m_frameTimes;
};

template <typename Field>
Spread over(const std::vector<WindowResult>& windows, Field field) {
    std::vector<double> values;
    for (const WindowResult& w : windows) values.push_back(field(w));
    return spread(values);
}

void print(const char* platform, const Case& c, const std::vector<WindowResult>& windows) {
    if (windows.empty()) {
        std::printf("%-9s %-21s no complete window\n", platform, c.name);
        return;
    }
    long long records = 0, programRecords = 0;
    bool exact = true;
    for (const WindowResult& w : windows) {
        records += w.records;
        programRecords += w.programRecords;
        exact = exact && w.exact;
    }
    const Spread rate = over(windows, [](const WindowResult& w) { return w.rate; });
    const Spread core = over(windows, [](const WindowResult& w) { return w.corePercent; });
    if (c.roll) {
        std::printf(
            "%-9s %-21s samples/s %7.1f  CPU %5.2f %% of a core (%.2f-%.2f)  samples: emulator %lld, "
            "program %lld\n",
            platform, c.name, rate.median, core.median, core.low, core.high, records, programRecords);
        return;
    }
    const Spread link = over(windows, [](const WindowResult& w) { return w.linkRate; });
    const Spread ratio = over(windows, [](const WindowResult& w) { return w.ratio; });
    const Spread cpu = over(windows, [](const WindowResult& w) { return w.cpuMs; });
    const Spread user = over(windows, [](const WindowResult& w) { return w.userMs; });
    const Spread sys = over(windows, [](const WindowResult& w) { return w.systemMs; });
    const Spread polls = over(windows, [](const WindowResult& w) { return w.pollsPerRecord; });
    std::printf(
        "%-9s %-21s records/s %6.2f  link-limited %6.2f%s  ratio %.3f (%.3f-%.3f)%s  CPU/record %.3f ms "
        "(%.3f-%.3f; user %.3f, sys %.3f)  %.2f polls/record  records: emulator %lld, program %lld\n",
        platform, c.name, rate.median, link.median, exact ? "" : " (bound)", ratio.median, ratio.low, ratio.high,
        ratio.high > 1.0005 ? " ABOVE 1: the wire model is wrong" : "", cpu.median, cpu.low, cpu.high, user.median,
        sys.median, polls.median, records, programRecords);
}

int runPlatform(const Options& options, int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", options.platform.c_str());
    qputenv("QT_SCALE_FACTOR", options.scale.c_str());
    // As the program runs.
    quarnix::KeepFrameBuffersOnTheHeap();
    QApplication qtApp(argc, argv);
    EmulatorChild emulator({"--latency-ms", "2", "--precise"});
    if (emulator.device().empty()) {
        std::fprintf(stderr, "quarnix-emulator did not start\n");
        return 1;
    }
    setenv("QUARNIX_DEVICE", emulator.device().c_str(), 1);
    QTemporaryDir settingsDir;
    QtSerialPort serial;
    WatchedPort port(serial);
    QtSettings settings((settingsDir.path() + "/bench.ini").toStdString());
    BenchDialogs dialogs;
    QtApplication app(QtApplication::Overrides{&port, &settings, &dialogs});
    app.Start();
    Program& prog = app.program();
    if (prog.ComPortNo == -1) {
        std::fprintf(stderr, "the program did not find the emulator on %s\n", emulator.device().c_str());
        return 1;
    }
    if (!sizeMainWindow(app, options.window)) {
        std::fprintf(stderr, "cannot size the main window to %s\n", options.window.c_str());
        return 2;
    }
    const QSize plot = app.view(prog.MainPanel).widget("Plot_Display")->size();
    std::printf("%-9s plot %d x %d logical pixels\n", options.platform.c_str(), plot.width(), plot.height());
    CaseRunner runner(prog, port, emulator, options);
    for (const Case& c : kCases) {
        if (!options.only.empty() && std::string(c.name).find(options.only) == std::string::npos) continue;
        print(options.platform.c_str(), c, runner.run(c));
        if (!c.roll) runner.printSlack(options.platform.c_str());
        std::fflush(stdout);
    }
    prog.MainPanel.ScopeMode.Select();
    return 0;
}

// The bare client on the record cases, each against a fresh emulator: the yardstick for the
// program's ratio (and its CPU per record for the link's system calls alone).
int runBare(const Options& options) {
    for (const Case& c : kCases) {
        if (c.roll || (!options.only.empty() && std::string(c.name).find(options.only) == std::string::npos)) continue;
        EmulatorChild emulator({"--latency-ms", "2", "--precise"});
        BareClient client(emulator.device());
        if (!client.isOpen() || !client.selectTimeBase(c.timeBaseIndex, c.samplePeriod)) {
            std::fprintf(stderr, "the bare client could not set up the emulator\n");
            return 1;
        }
        // A first second finds how long a record samples (its trigger wait included): polled for at
        // once, each record is answered as soon as it is ready.
        const WireTally settled = emulator.tally().value_or(WireTally{});
        if (!client.records(c.spectrum, 0, 1.0)) return 1;
        const WireTally warmed = emulator.tally().value_or(WireTally{});
        const long long warmRecords = std::max(1LL, warmed.records - settled.records);
        const double sampling =
            1e-9 * static_cast<double>(warmed.samplingNs - settled.samplingNs) / static_cast<double>(warmRecords);
        std::vector<WindowResult> windows;
        FrameTimes frameTimes;
        client.logFrames(&frameTimes);
        WireTally before = emulator.tally().value_or(WireTally{});
        ProcessSample from = ProcessSample::now();
        for (int i = 0; i < options.windows; ++i) {
            const std::optional<BareClient::Run> run = client.records(c.spectrum, sampling, options.seconds);
            const WireTally after = emulator.tally().value_or(WireTally{});
            const ProcessSample to = ProcessSample::now();
            if (!run) return 1;
            WindowResult w;
            if (recordWindow(before, after, from, to, BareClient::kBlockBytes, w)) {
                w.programRecords = run->records;
                w.pollsPerRecord = static_cast<double>(run->polls) / static_cast<double>(std::max(1LL, run->records));
                windows.push_back(w);
            }
            before = after;
            from = to;
        }
        print("bare", c, windows);
        printReplySlack("bare", c.name, frameTimes, BareClient::kBlockBytes, sampling);
        std::fflush(stdout);
    }
    return 0;
}

// Runs this bench again on one platform and waits for it.
int runChild(int argc, char** argv, const char* platform) {
    std::vector<char*> args(argv, argv + argc);
    std::string flag = "--platform", value = platform;
    args.push_back(flag.data());
    args.push_back(value.data());
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execv("/proc/self/exe", args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--seconds") {
            options.seconds = std::atof(argv[i + 1]);
        } else if (name == "--windows") {
            options.windows = std::max(1, std::atoi(argv[i + 1]));
        } else if (name == "--scale") {
            options.scale = argv[i + 1];
        } else if (name == "--window") {
            options.window = argv[i + 1];
        } else if (name == "--only") {
            options.only = argv[i + 1];
        } else if (name == "--platform") {
            options.platform = argv[i + 1];
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (options.platform == "bare") return runBare(options);
    if (!options.platform.empty()) return runPlatform(options, argc, argv);

    if (!wireModelMatchesTheEmulator()) return 1;
    // The emulator delivers with --precise: late replies would count against the program.
    std::printf(
        "load average %.1f on %ld processors; %d windows of %.1f s per case; windows at scale %s; main window %s; "
        "emulator --precise\n",
        loadAverage(), sysconf(_SC_NPROCESSORS_ONLN), options.windows, options.seconds, options.scale.c_str(),
        options.window.empty() ? "as opened" : options.window.c_str());
    std::fflush(stdout);
    // Each in a process of its own: the bare client tightens its timer slack, which children
    // forked after it would inherit (the program tightens only its own thread's).
    int status = runChild(argc, argv, "bare");
    status = std::max(status, runChild(argc, argv, "offscreen"));
    if (std::getenv("DISPLAY")) {
        status = std::max(status, runChild(argc, argv, "xcb"));
    } else {
        std::printf("(no X display: DISPLAY is not set, the xcb figures are missing; run under xvfb-run -a)\n");
    }
    return status;
}
