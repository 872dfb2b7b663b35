// The program on its Qt adapters against the real quarnix-emulator, unplugged and plugged in again
// through the emulator's control channel: the loss is noticed while idle and during a run, the
// program finds the unit again by itself, and Run gives records again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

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

constexpr char kLostLink[] =
    "The oscilloscope does not respond. Please check the USB connection and restart the program.";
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
    int lostMessages() const {
        int count = 0;
        for (const auto& shown : dialogs.History()) count += shown.text == kLostLink;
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
    app.Start();
    ASSERT_TRUE(prog.Link.Connected());
    dialogs.AllowMessage(kLostLink);

    // Unplugged while idle: noticed at once, without anybody waiting for the unit.
    send("unplug");
    EXPECT_TRUE(runUntil([&] { return lostMessages() == 1; }, 2.0));
    EXPECT_FALSE(prog.MainPanel.RunScan.Enabled());
    EXPECT_FALSE(serial.IsOpen());
    // Nothing there: the watch finds nobody and says nothing.
    runUntil([] { return false; }, 1.5);
    EXPECT_FALSE(prog.Link.Connected());
    EXPECT_EQ(lostMessages(), 1);

    send("replug");
    EXPECT_TRUE(runUntil([&] { return prog.Link.Connected(); }, 3.0));
    EXPECT_TRUE(prog.MainPanel.RunScan.Enabled());
    EXPECT_EQ(prog.MainPanel.StatusBar.SimpleText(), "Oscilloscope connected on " + fs::canonical(link()).string());
    expectARecordOnRun(prog);

    // Unplugged in the middle of a continuous run: the run ends with the one message.
    prog.MainPanel.RunCont.Select();
    QTimer::singleShot(500, [this] { send("unplug"); });
    prog.MainPanel.RunScan.Press();
    EXPECT_EQ(lostMessages(), 2);
    EXPECT_FALSE(prog.MainPanel.ScanRunning);
    EXPECT_GT(recordRows(prog), 700) << "the last record stays on screen";

    send("replug");
    EXPECT_TRUE(runUntil([&] { return prog.Link.Connected(); }, 3.0));
    expectARecordOnRun(prog);
    EXPECT_EQ(lostMessages(), 2);
    prog.MainPanel.MenuExit->Invoke();
}

}  // namespace
}  // namespace quarnix
