// The program on its Qt adapters against the real quarnix-emulator, in roll mode with the live
// log, ended by SIGTERM, SIGINT and SIGHUP: it ends as File > Exit does, with the port closed, the
// lock on the device released, the log closed after whole lines, the window's place saved, and
// exit status 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>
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

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lock file the serial port takes for a device in the system's lock folder, LCK..pts_N.
fs::path lockFileOf(const std::string& device) {
    std::string name = device.substr(std::string("/dev/").size());
    for (char& c : name)
        if (c == '/') c = '_';
    return fs::path("/run/lock") / ("LCK.." + name);
}

TEST(StopSignals, EachEndsARollRunWithItsLogAsExitDoes) {
    test::QtTestApp();
    const fs::path base = fs::temp_directory_path() / ("quarnix-signal-" + std::to_string(getpid()));
    fs::remove_all(base);
    fs::create_directories(base);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        test::EmulatorProcess emulator(QUARNIX_EMULATOR_PATH, {"--ch1", "sine:2:2", "--ch2", "dc:0.5"});
        ASSERT_FALSE(emulator.device().empty()) << "the emulator did not start";
        setenv("QUARNIX_DEVICE", emulator.device().c_str(), 1);
        const fs::path log = base / ("log" + std::to_string(signal) + ".csv");
        const std::string conf = (base / ("settings" + std::to_string(signal) + ".conf")).string();
        test::ScriptedDialogs dialogs;
        QtSerialPort serial;
        QtSettings settings(conf);
        QtApplication app(QtApplication::Overrides{&serial, &settings, &dialogs});
        Program& prog = app.program();
        bool lockedWhileRunning = false;
        bool loggingWhileRunning = false;
        // Once start-up has shown the main window (its dialogs run event loops of their own).
        QTimer ready;
        ready.setInterval(20);
        QObject::connect(&ready, &QTimer::timeout, [&] {
            MainPanel& panel = prog.MainPanel;
            if (!panel.Visible() || !prog.Link.Connected() || !panel.RunScan.Enabled()) return;
            ready.stop();
            panel.RollMode.Select();
            panel.TimeBase.setListIndex(0);
            dialogs.ExpectSaveFile(FileChoice{log.string(), 1});
            panel.LogToFile.Toggle();
            QTimer::singleShot(800, [&] {
                lockedWhileRunning = fs::exists(lockFileOf(emulator.device())) &&
                                     readAll(lockFileOf(emulator.device())).find(std::to_string(getpid())) == 0;
                loggingWhileRunning = panel.ScanRunning && prog.MainPanel.RollAcquisition.LiveLogOpen();
                ::kill(getpid(), signal);
            });
            // Bounded: a program that ignored the signal would end here, with another status.
            QTimer::singleShot(10000, [] { QCoreApplication::exit(3); });
            panel.RunScan.Press();
        });
        ready.start();
        EXPECT_EQ(app.Run(), 0);
        EXPECT_TRUE(app.Finished());
        EXPECT_TRUE(lockedWhileRunning);
        EXPECT_TRUE(loggingWhileRunning);
        EXPECT_FALSE(serial.IsOpen());
        EXPECT_FALSE(prog.MainPanel.RollAcquisition.LiveLogOpen());
        EXPECT_FALSE(fs::exists(lockFileOf(emulator.device()))) << "the lock is released";
        // The log ends after a whole line of three numbers.
        const std::string text = readAll(log);
        ASSERT_GT(text.size(), 1000u);
        ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
        const std::string last = text.substr(text.rfind("\r\n", text.size() - 3) + 2);
        double t = 0, ch1 = 0, ch2 = 0;
        EXPECT_EQ(std::sscanf(last.c_str(), "%lf,%lf,%lf", &t, &ch1, &ch2), 3) << last;
        EXPECT_GT(t, 0.3);
        EXPECT_NEAR(ch2, 0.5, 0.1);
        // The window's place is among the settings kept.
        EXPECT_NE(readAll(conf).find("Window"), std::string::npos) << readAll(conf);
        unsetenv("QUARNIX_DEVICE");
    }
    fs::remove_all(base);
}

}  // namespace
}  // namespace quarnix
