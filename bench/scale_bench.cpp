// Long runs of the whole program against quarnix-emulator, to show that nothing piles up (not run in CI):
//   roll         roll mode at 1000 samples/s with the live log on, default one hour: every sample in
//                the log, memory flat, CPU share of a core;
//   persistence  the fastest scope record rate with persistence on, default five minutes: memory flat.
// Every --every seconds (default 60) it prints the resident memory, the CPU share since the previous
// line and the counts so far. Runs on the X display when DISPLAY is set, else offscreen.
//
//   scale_bench roll|persistence [--seconds S] [--every S]
#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_rig.h"
#include "platform/qt/allocator_tuning.h"
#include "platform/qt/qt_application.h"
#include "platform/qt/qt_serial_port.h"
#include "platform/qt/qt_settings.h"
#include "program.h"

namespace {

using namespace quarnix;
using namespace quarnix::bench;

constexpr int kLastBlock = 36;
constexpr int kRollThousandPerSecond = 0;
constexpr int kFiveMicrosecondsPerDiv = 4;
// Memory that grows by more than this from the first report to the last is not flat.
constexpr long kFlatKb = 2048;

struct LogCheck {
    long long lines = 0;
    long long gaps = 0;
    bool readable = false;
};

// Data lines of the live log, and how many of them do not follow their predecessor by one sample.
LogCheck checkLog(const std::string& path, double secondsPerSample) {
    LogCheck check;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!std::getline(in, line)) return check;
    check.readable = true;
    double previous = -1;
    while (std::getline(in, line)) {
        const double seconds = std::atof(line.c_str());
        if (check.lines > 0 && std::abs(seconds - previous - secondsPerSample) > 1e-6) ++check.gaps;
        previous = seconds;
        ++check.lines;
    }
    return check;
}

class ScaleRun {
public:
    ScaleRun(Program& prog, WatchedPort& port, EmulatorChild& emulator, bool roll)
        : m_prog(prog), m_port(port), m_emulator(emulator), m_roll(roll) {}

    void report() {
        const ProcessSample now = ProcessSample::now();
        const WireTally wire = m_emulator.tally().value_or(WireTally{});
        const double share = 100 * (now.cpu - m_last.cpu) / (now.wall - m_last.wall);
        if (m_firstRssKb == 0) m_firstRssKb = now.rssKb;
        m_largestRssKb = std::max(m_largestRssKb, now.rssKb);
        m_lastRssKb = now.rssKb;
        m_shares.push_back(share);
        if (m_roll) {
            std::printf("%7.0f s  RSS %7ld kB  CPU %5.2f %% of a core  samples: emulator %lld, program %lld\n",
                        now.wall - m_start.wall, now.rssKb, share, wire.rollSamples,
                        static_cast<long long>(m_prog.MainPanel.RollAcquisition.SampleCounter));
        } else {
            std::printf("%7.0f s  RSS %7ld kB  CPU %5.2f %% of a core  records: emulator %lld, program %lld\n",
                        now.wall - m_start.wall, now.rssKb, share, wire.records, m_port.frames[kLastBlock]);
        }
        std::fflush(stdout);
        m_last = now;
    }

    void start() { m_start = m_last = ProcessSample::now(); }

    int summary(const std::string& logPath) {
        std::vector<double> shares = m_shares;
        std::sort(shares.begin(), shares.end());
        const double medianShare = shares.empty() ? 0 : shares[shares.size() / 2];
        const long growth = m_lastRssKb - m_firstRssKb;
        std::printf("RSS first report %ld kB, last %ld kB, largest %ld kB: %s\n", m_firstRssKb, m_lastRssKb,
                    m_largestRssKb, growth <= kFlatKb ? "flat" : "GROWING");
        std::printf("CPU median %.2f %% of a core (%.2f-%.2f) over %zu reports\n", medianShare,
                    shares.empty() ? 0 : shares.front(), shares.empty() ? 0 : shares.back(), shares.size());
        if (!m_roll) return growth <= kFlatKb ? 0 : 1;
        const long long samples = m_prog.MainPanel.RollAcquisition.SampleCounter;
        const WireTally wire = m_emulator.tally().value_or(WireTally{});
        // The unit's own sample clock, as its compensation record corrects it: not exactly 1 ms.
        const LogCheck log = checkLog(logPath, m_prog.SecondsPerSample);
        std::printf(
            "log: %lld lines, %lld out of step (%.9f s a sample); program samples %lld; emulator samples %lld "
            "(%lld on the wire at Stop, dropped with the stream's tail)\n",
            log.lines, log.gaps, m_prog.SecondsPerSample, samples, wire.rollSamples, wire.rollSamples - samples);
        const bool everySample = log.readable && log.lines == samples && log.gaps == 0;
        std::printf("every sample in the log: %s\n", everySample ? "yes" : "NO");
        return everySample && growth <= kFlatKb ? 0 : 1;
    }

private:
    Program& m_prog;
    WatchedPort& m_port;
    EmulatorChild& m_emulator;
    bool m_roll;
    ProcessSample m_start;
    ProcessSample m_last;
    long m_firstRssKb = 0;
    long m_lastRssKb = 0;
    long m_largestRssKb = 0;
    std::vector<double> m_shares;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: scale_bench roll|persistence [--seconds S] [--every S]\n");
        return 2;
    }
    const std::string mode = argv[1];
    const bool roll = mode == "roll";
    if (!roll && mode != "persistence") {
        std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
        return 2;
    }
    double seconds = roll ? 3600 : 300;
    double every = 60;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--seconds") seconds = std::atof(argv[i + 1]);
        if (name == "--every") every = std::atof(argv[i + 1]);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", std::getenv("DISPLAY") ? "xcb" : "offscreen");
    // As the program runs.
    quarnix::KeepFrameBuffersOnTheHeap();
    QApplication qtApp(argc, argv);
    EmulatorChild emulator({"--latency-ms", "2", "--precise"});
    if (emulator.device().empty()) {
        std::fprintf(stderr, "quarnix-emulator did not start\n");
        return 1;
    }
    setenv("QUARNIX_DEVICE", emulator.device().c_str(), 1);
    QTemporaryDir dir;
    QtSerialPort serial;
    WatchedPort port(serial);
    QtSettings settings((dir.path() + "/bench.ini").toStdString());
    BenchDialogs dialogs;
    const std::string logPath = (dir.path() + "/roll.csv").toStdString();
    dialogs.saveFileName = logPath;
    QtApplication app(QtApplication::Overrides{&port, &settings, &dialogs});
    app.Start();
    Program& prog = app.program();
    if (prog.ComPortNo == -1) {
        std::fprintf(stderr, "the program did not find the emulator on %s\n", emulator.device().c_str());
        return 1;
    }
    MainPanel& panel = prog.MainPanel;
    if (roll) {
        panel.RollMode.Select();
        panel.TimeBase.setListIndex(kRollThousandPerSecond);
        panel.LogToFile.setChecked(true);
        if (!panel.LogToFile.Checked()) {
            std::fprintf(stderr, "the live log did not open\n");
            return 1;
        }
    } else {
        panel.TimeBase.setListIndex(kFiveMicrosecondsPerDiv);
        panel.ShowChan[2].setValue(1);
        panel.RunCont.setValue(true);
        panel.AcqAvg.setListIndex(0);
        panel.Persistence.setValue(1);
    }
    std::printf("%s for %.0f s on %s, load average %.1f\n", mode.c_str(), seconds,
                qgetenv("QT_QPA_PLATFORM").constData(), loadAverage());
    ScaleRun run(prog, port, emulator, roll);
    QTimer reports;
    reports.setInterval(static_cast<int>(every * 1000));
    QObject::connect(&reports, &QTimer::timeout, [&run] { run.report(); });
    QTimer::singleShot(0, [&] {
        run.start();
        reports.start();
    });
    QTimer::singleShot(static_cast<int>(seconds * 1000), [&panel] { panel.StopScan.Press(); });
    panel.RunScan.Press();
    reports.stop();
    if (roll) panel.LogToFile.setChecked(false);
    const int status = run.summary(logPath);
    panel.ScopeMode.Select();
    return status;
}
