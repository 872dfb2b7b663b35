// Roll mode with the live log on the real quarnix-emulator, whose line turns lossy for two seconds
// (a byte lost and a byte added at one per mille each): every logged value is the true signal,
// each gap in the log's times is reported with its size, and logging goes on after the fault.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/qt/qt_application.h"
#include "platform/qt/qt_serial_port.h"
#include "platform/qt/qt_settings.h"
#include "program.h"
#include "support/emulator_process.h"
#include "support/qt/qt_test_app.h"
#include "support/scripted_dialogs.h"

namespace quarnix {
namespace {

namespace fs = std::filesystem;

constexpr double kInterval = 0.001;
constexpr double kSineHz = 2;
constexpr double kDcVolts = 0.5;
constexpr double kFaultFrom = 1.5, kFaultUntil = 3.5, kStopAt = 5.5;  // seconds after Run

struct Line {
    double t, ch1, ch2;
};

std::vector<Line> readLog(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<Line> lines;
    std::string text;
    std::getline(in, text);
    while (std::getline(in, text)) {
        Line l{};
        if (std::sscanf(text.c_str(), "%lf,%lf,%lf", &l.t, &l.ch1, &l.ch2) == 3) lines.push_back(l);
    }
    return lines;
}

// a sin + b cos + c at a known frequency, fitted by least squares.
struct SineFit {
    double f = 0, a = 0, b = 0, c = 0;
    double at(double t) const { return a * std::sin(2 * M_PI * f * t) + b * std::cos(2 * M_PI * f * t) + c; }
};

SineFit fitAt(const std::vector<Line>& lines, double f) {
    double m[3][4] = {};
    for (const Line& l : lines) {
        const double x[3] = {std::sin(2 * M_PI * f * l.t), std::cos(2 * M_PI * f * l.t), 1};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) m[i][j] += x[i] * x[j];
            m[i][3] += x[i] * l.ch1;
        }
    }
    for (int i = 0; i < 3; ++i)
        for (int k = i + 1; k < 3; ++k) {
            const double r = m[k][i] / m[i][i];
            for (int j = i; j < 4; ++j) m[k][j] -= r * m[i][j];
        }
    double v[3];
    for (int i = 2; i >= 0; --i) {
        double sum = m[i][3];
        for (int j = i + 1; j < 3; ++j) sum -= m[i][j] * v[j];
        v[i] = sum / m[i][i];
    }
    return {f, v[0], v[1], v[2]};
}

// The unit's sample clock is off by up to a few per mille: the frequency is searched as well.
SineFit fitSine(const std::vector<Line>& lines) {
    SineFit best;
    double bestError = 1e300;
    for (double f = kSineHz * 0.98; f <= kSineHz * 1.02; f += kSineHz * 0.0001) {
        const SineFit fit = fitAt(lines, f);
        double error = 0;
        for (const Line& l : lines) error += (l.ch1 - fit.at(l.t)) * (l.ch1 - fit.at(l.t));
        if (error < bestError) {
            bestError = error;
            best = fit;
        }
    }
    return best;
}

TEST(LossyLine, RollLogHoldsOnlyTrueValuesAndEachGapIsReported) {
    test::QtTestApp();
    const fs::path base = fs::temp_directory_path() / ("quarnix-lossy-" + std::to_string(getpid()));
    fs::remove_all(base);
    fs::create_directories(base);
    const std::string fifo = (base / "control").string();
    test::EmulatorProcess emulator(QUARNIX_EMULATOR_PATH, {"--ch1", "sine:2:2", "--ch2", "dc:0.5", "--control", fifo});
    ASSERT_FALSE(emulator.device().empty());
    const int control = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(control, 0);
    auto send = [control](const std::string& line) {
        const std::string text = line + "\n";
        EXPECT_EQ(::write(control, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    };
    setenv("QUARNIX_DEVICE", emulator.device().c_str(), 1);
    test::ScriptedDialogs dialogs;
    QtSerialPort serial;
    QtSettings settings((base / "settings.conf").string());
    QtApplication app(QtApplication::Overrides{&serial, &settings, &dialogs});
    Program& prog = app.program();
    MainPanel& panel = prog.MainPanel;
    std::vector<std::string> notices;
    panel.StatusBar.AddObserver([&](ui::Control&, ui::Property) {
        if (!panel.StatusBar.Notice().empty() && (notices.empty() || notices.back() != panel.StatusBar.Notice()))
            notices.push_back(panel.StatusBar.Notice());
    });
    QTimer ready;
    ready.setInterval(20);
    QObject::connect(&ready, &QTimer::timeout, [&] {
        if (!panel.Visible() || !prog.Link.Connected() || !panel.RunScan.Enabled()) return;
        ready.stop();
        panel.RollMode.Select();
        panel.TimeBase.setListIndex(0);
        for (int ch = 1; ch <= 2; ++ch) panel.AmpGain[ch].setListIndex(2);
        dialogs.ExpectSaveFile(FileChoice{(base / "log").string(), 1});
        panel.LogToFile.Toggle();
        QTimer::singleShot(static_cast<int>(kFaultFrom * 1000), [&] { send("line 1 1"); });
        QTimer::singleShot(static_cast<int>(kFaultUntil * 1000), [&] { send("line 0 0"); });
        QTimer::singleShot(static_cast<int>(kStopAt * 1000), [&] { panel.StopScan.Press(); });
        QTimer::singleShot(20000, [] { QCoreApplication::exit(3); });
        panel.RunScan.Press();
        panel.MenuExit->Invoke();
    });
    ready.start();
    EXPECT_EQ(app.Run(), 0);
    ::close(control);
    unsetenv("QUARNIX_DEVICE");

    const std::vector<Line> log = readLog(base / "log.csv");
    ASSERT_GT(log.size(), 3000u);
    // The gaps: each jump in the log's times, against what the status bar said.
    std::vector<std::size_t> after{0};
    for (std::size_t i = 1; i < log.size(); ++i)
        if (log[i].t - log[i - 1].t > 1.5 * kInterval) after.push_back(i);
    after.push_back(log.size());
    const std::size_t gaps = after.size() - 2;
    EXPECT_GE(gaps, 3u) << "the line faults hit the stream";
    // A fault soon after a restart adds its loss to the same gap: the notices of one gap chain,
    // each starting where the one before it ended.
    std::size_t n = 0;
    for (std::size_t g = 1; g + 1 < after.size(); ++g) {
        const Line& before = log[after[g] - 1];
        double at = before.t + kInterval;
        long lost = 0;
        while (n < notices.size() && at < log[after[g]].t - kInterval / 2) {
            // The notice gives the time to the millisecond: compared as a number, not as text, so
            // a time on a half millisecond may round either way.
            const std::string marker = " samples lost at t = ";
            const std::size_t timeAt = notices[n].find(marker);
            ASSERT_NE(timeAt, std::string::npos) << notices[n];
            ASSERT_NE(notices[n].find(" s (line errors)"), std::string::npos) << notices[n];
            EXPECT_NEAR(std::stod(notices[n].substr(timeAt + marker.size())), at, 0.0011)
                << notices[n] << " for the gap after " << before.t;
            const long part = std::stol(notices[n]);
            lost += part;
            at += static_cast<double>(part) * kInterval;
            ++n;
        }
        EXPECT_EQ(lost, std::lround((log[after[g]].t - before.t) / kInterval) - 1) << "gap after " << before.t;
        std::printf("gap after %.3f s: %ld samples lost, in %zu notice(s)\n", before.t, lost, n);
    }
    EXPECT_EQ(n, notices.size()) << "every notice is a gap in the log";
    // Every value against the true signal: the sine fitted to the second before the fault, each
    // stretch between gaps allowed the few samples by which the sizes of the gaps before it may be
    // off (half a sample each, the restarted stream's phase).
    std::vector<Line> clean;
    for (const Line& l : log)
        if (l.t < kFaultFrom - 0.2) clean.push_back(l);
    const SineFit sine = fitSine(clean);
    EXPECT_NEAR(std::hypot(sine.a, sine.b), 1.0, 0.05);
    double worst[3] = {0, 0, 0};  // before, during, after the fault
    int counted[3] = {0, 0, 0};
    std::printf("stretch  from(s)   to(s)   samples  shift(ms)  worst |CH1-sine|(V)  worst |CH2-0.5|(V)\n");
    for (std::size_t s = 0; s + 1 < after.size(); ++s) {
        double bestWorst = 1e9;
        int bestShift = 0;
        for (int shift = -10; shift <= 10; ++shift) {
            double w = 0;
            for (std::size_t i = after[s]; i < after[s + 1]; ++i)
                w = std::max(w, std::abs(log[i].ch1 - sine.at(log[i].t + shift * kInterval)));
            if (w < bestWorst) {
                bestWorst = w;
                bestShift = shift;
            }
        }
        double worstDc = 0;
        for (std::size_t i = after[s]; i < after[s + 1]; ++i) {
            worstDc = std::max(worstDc, std::abs(log[i].ch2 - kDcVolts));
            const double t = log[i].t;
            const int phase = t < kFaultFrom - 0.2 ? 0 : t < kFaultUntil + 0.5 ? 1 : 2;
            worst[phase] = std::max(worst[phase], std::abs(log[i].ch1 - sine.at(t + bestShift * kInterval)));
            ++counted[phase];
        }
        std::printf("%7zu %8.3f %8.3f %9zu %9d %18.4f %19.4f\n", s, log[after[s]].t, log[after[s + 1] - 1].t,
                    after[s + 1] - after[s], bestShift, bestWorst, worstDc);
        EXPECT_LT(bestWorst, 0.08) << "stretch from " << log[after[s]].t;
        EXPECT_LT(worstDc, 0.06) << "stretch from " << log[after[s]].t;
    }
    std::printf("before: %d samples, worst %.4f V; during: %d, worst %.4f V; after: %d, worst %.4f V\n", counted[0],
                worst[0], counted[1], worst[1], counted[2], worst[2]);
    EXPECT_GT(counted[2], 1000) << "logging goes on after the fault";
    fs::remove_all(base);
}

}  // namespace
}  // namespace quarnix
