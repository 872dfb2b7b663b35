// The program on its Qt adapters against the real quarnix-emulator, unplugged and plugged in again
// through the emulator's control channel: the loss is noticed while idle and during a run and shown
// in the banner with no box, the program finds the unit again by itself, a run the loss ended goes
// on without a click (a roll log in the same file, its time continuing), and a start without the
// unit opens the window and connects once the unit appears.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "display/connection_status.h"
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
using Clock = std::chrono::steady_clock;

constexpr double kEmpty = -1000;

// Runs the event loop until `done` or the time is up; whether `done` came true.
bool runUntil(const std::function<bool()>& done, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && Clock::now() < end) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

int recordRows(Program& prog) {
    int rows = 0;
    for (int row = 1; row <= 800; ++row) rows += prog.TraceData(row, 2) != kEmpty;
    return rows;
}

void expectARecordOnRun(Program& prog) {
    for (int row = 1; row <= 800; ++row) prog.TraceData(row, 2) = kEmpty;
    prog.MainPanel.RunSingle.Select();
    prog.MainPanel.RunScan.Press();
    EXPECT_GT(recordRows(prog), 700);
}

class ReconnectOnTheEmulator : public ::testing::Test {
protected:
    void SetUp() override {
        test::QtTestApp();
        m_base = fs::temp_directory_path() / ("quarnix-reconnect-" + std::to_string(getpid()));
        m_emulator = std::make_unique<test::EmulatorProcess>(
            QUARNIX_EMULATOR_PATH, std::vector<std::string>{"--link", link(), "--control", fifo()});
        ASSERT_FALSE(m_emulator->device().empty()) << "the emulator did not start";
        m_control = ::open(fifo().c_str(), O_WRONLY);
        ASSERT_GE(m_control, 0);
        setenv("QUARNIX_DEVICE", link().c_str(), 1);
    }
    void TearDown() override {
        if (m_control >= 0) ::close(m_control);
        m_emulator.reset();
        unsetenv("QUARNIX_DEVICE");
        fs::remove(m_base.string() + ".conf");
    }
    std::string link() const { return m_base.string() + ".link"; }
    std::string fifo() const { return m_base.string() + ".fifo"; }
    void send(const std::string& line) {
        const std::string text = line + "\n";
        ASSERT_EQ(::write(m_control, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    int messages() const {
        int count = 0;
        for (const auto& shown : dialogs.History()) count += shown.kind == "message";
        return count;
    }
    test::ScriptedDialogs dialogs;
    fs::path m_base;
    std::unique_ptr<test::EmulatorProcess> m_emulator;
    int m_control = -1;
};

TEST_F(ReconnectOnTheEmulator, UnpluggedWhileIdleOrDuringARunAndPluggedInAgain) {
    QtSerialPort serial;
    QtSettings settings(m_base.string() + ".conf");
    QtApplication app(QtApplication::Overrides{&serial, &settings, &dialogs});
    Program& prog = app.program();
    MainPanel& panel = prog.MainPanel;
    app.Start();
    ASSERT_TRUE(prog.Link.Connected());
    EXPECT_FALSE(panel.ConnectionBanner.Visible());

    // Unplugged while idle: noticed at once, without anybody waiting for the unit; said by the banner.
    send("unplug");
    EXPECT_TRUE(runUntil([&] { return panel.ConnectionBanner.Visible(); }, 2.0));
    EXPECT_EQ(panel.ConnectionMessage.Caption(), ConnectionStatus::kDisconnectedText);
    EXPECT_FALSE(panel.RunScan.Enabled());
    EXPECT_FALSE(serial.IsOpen());
    // Nothing there: the watch finds nobody and says nothing.
    runUntil([] { return false; }, 1.5);
    EXPECT_FALSE(prog.Link.Connected());

    send("replug");
    EXPECT_TRUE(runUntil([&] { return prog.Link.Connected(); }, 3.0));
    EXPECT_FALSE(panel.ConnectionBanner.Visible());
    EXPECT_TRUE(panel.RunScan.Enabled());
    EXPECT_EQ(panel.StatusBar.SimpleText(), "Oscilloscope connected on " + fs::canonical(link()).string());
    expectARecordOnRun(prog);

    // Unplugged in the middle of a continuous run and plugged in again: the run goes on by itself.
    panel.RunCont.Select();
    int runs = 0;
    // The resumed run starts from the event loop: once the unit is back, the first run seen is it.
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (runs == 0 && panel.ScanRunning && prog.Link.Connected()) {
            ++runs;
            QTimer::singleShot(500, [&] { panel.StopScan.Press(); });
        }
    });
    QTimer::singleShot(500, [this] { send("unplug"); });
    QTimer::singleShot(1500, [&] {
        EXPECT_TRUE(panel.ConnectionBanner.Visible());
        EXPECT_TRUE(panel.Connection.ResumePending());
        EXPECT_FALSE(panel.ScanRunning);
        send("replug");
        watcher.start(20);
    });
    panel.RunScan.Press();
    EXPECT_TRUE(runUntil([&] { return runs >= 1 && !panel.ScanRunning; }, 8.0)) << "the run did not go on";
    EXPECT_TRUE(prog.Link.Connected());
    EXPECT_GT(recordRows(prog), 700);
    EXPECT_EQ(messages(), 0);
    prog.MainPanel.MenuExit->Invoke();
}

// Roll mode with the live log: unplugged and plugged in again, the log goes on in the same file,
// one gap line with empty channels, the times continuing across it by as long as the unit was away.
TEST_F(ReconnectOnTheEmulator, ARollLogGoesOnInTheSameFileWithItsTimeContinuing) {
    QtSerialPort serial;
    QtSettings settings(m_base.string() + ".conf");
    QtApplication app(QtApplication::Overrides{&serial, &settings, &dialogs});
    Program& prog = app.program();
    MainPanel& panel = prog.MainPanel;
    app.Start();
    ASSERT_TRUE(prog.Link.Connected());
    const std::string log = m_base.string() + ".csv";
    panel.RollMode.Select();
    panel.TimeBase.setListIndex(3);  // 100 samples a second
    dialogs.ExpectSaveFile(FileChoice{log, 1});
    panel.LogToFile.Toggle();
    ASSERT_EQ(prog.LogFileName, log);

    QTimer::singleShot(1000, [this] { send("unplug"); });
    QTimer::singleShot(3000, [this] { send("replug"); });
    bool resumed = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (!resumed && panel.ScanRunning && prog.Link.Connected() && panel.RollAcquisition.SampleCounter > 0 &&
            !panel.ConnectionBanner.Visible() && prog.Link.Connected()) {
            resumed = true;
            QTimer::singleShot(1000, [&] { panel.StopScan.Press(); });
        }
    });
    // Only a run after the loss counts: watching starts once the banner is up.
    QTimer::singleShot(1500, [&] { watcher.start(20); });
    panel.RunScan.Press();
    EXPECT_TRUE(runUntil([&] { return resumed && !panel.ScanRunning; }, 10.0)) << "the roll did not go on";
    EXPECT_EQ(messages(), 0);
    panel.LogToFile.setChecked(false);

    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.find('\r')));
    ASSERT_GT(lines.size(), 100u);
    EXPECT_EQ(lines[0], "\"time(s)\",\"CH1(V)\",\"CH2(V)\"");
    int gaps = 0;
    double previous = -1;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const double seconds = std::stod(lines[i]);
        EXPECT_GT(seconds, previous) << "line " << i << ": " << lines[i];
        if (lines[i].ends_with(",,") && i + 1 < lines.size()) {
            ++gaps;
            // Away from the unplug to the connection again: about two seconds.
            EXPECT_GT(std::stod(lines[i + 1]) - seconds, 1.5) << lines[i + 1];
            EXPECT_LT(std::stod(lines[i + 1]) - seconds, 5.0) << lines[i + 1];
        }
        previous = seconds;
    }
    EXPECT_EQ(gaps, 1);
    fs::remove(log);
    prog.MainPanel.MenuExit->Invoke();
}

// No unit at the start, and a device named that is not there yet: the main window opens with the
// banner saying so, and connects once the unit appears at that path.
TEST(StartWithoutTheUnit, TheWindowOpensAndConnectsWhenTheUnitAppears) {
    test::QtTestApp();
    const fs::path base = fs::temp_directory_path() / ("quarnix-late-" + std::to_string(getpid()));
    const std::string link = base.string() + ".link";
    setenv("QUARNIX_DEVICE", link.c_str(), 1);
    test::ScriptedDialogs dialogs;
    QtSerialPort serial;
    QtSettings settings(base.string() + ".conf");
    QtApplication app(QtApplication::Overrides{&serial, &settings, &dialogs});
    Program& prog = app.program();
    app.Start();
    EXPECT_TRUE(prog.MainPanel.Visible());
    EXPECT_FALSE(prog.Link.Connected());
    EXPECT_TRUE(prog.MainPanel.ConnectionBanner.Visible());
    EXPECT_EQ(prog.MainPanel.ConnectionMessage.Caption(), ConnectionStatus::kNotFoundText);
    EXPECT_EQ(prog.MainPanel.ConnectionHint.Caption().rfind(link + " does not exist. ", 0), 0u)
        << prog.MainPanel.ConnectionHint.Caption();
    EXPECT_TRUE(dialogs.History().empty());

    test::EmulatorProcess emulator(QUARNIX_EMULATOR_PATH, {"--link", link});
    ASSERT_FALSE(emulator.device().empty());
    EXPECT_TRUE(runUntil([&] { return prog.Link.Connected(); }, 4.0));
    EXPECT_FALSE(prog.MainPanel.ConnectionBanner.Visible());
    expectARecordOnRun(prog);
    prog.MainPanel.MenuExit->Invoke();
    unsetenv("QUARNIX_DEVICE");
    fs::remove(base.string() + ".conf");
}

}  // namespace
}  // namespace quarnix
