// The program's own wiring (QtApplication: Qt adapters, Program, one view per window) in-process,
// offscreen, against the real quarnix-emulator on a pseudo-terminal, paced like the real link. The
// serial port is the real one, wrapped to see what the program writes.
#include "platform/qt/qt_application.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <filesystem>
#include <string>

#include "platform/qt/form_view.h"
#include "platform/qt/qt_serial_port.h"
#include "platform/qt/qt_settings.h"
#include "program.h"
#include "support/emulator_process.h"
#include "support/qt/qt_test_app.h"
#include "support/recording_serial_port.h"
#include "support/scripted_dialogs.h"

namespace quarnix {
namespace {

namespace fs = std::filesystem;

std::string labelText(FormView& view, const std::string& name) {
    auto* label = qobject_cast<QLabel*>(view.widget(name));
    return label ? label->text().toStdString() : "<no label " + name + ">";
}

TEST(QtApplicationOnTheEmulator, StartsShowsTheUnitAndExits) {
    test::QtTestApp();
    // Seed 42 makes a unit with serial number 10042.
    test::EmulatorProcess emulator(QUARNIX_EMULATOR_PATH, {"--seed", "42"});
    ASSERT_FALSE(emulator.device().empty()) << "the emulator did not start";
    setenv("QUARNIX_DEVICE", emulator.device().c_str(), 1);
    const fs::path ini = fs::temp_directory_path() / ("quarnix-e2e-" + std::to_string(getpid()) + ".conf");

    QtSerialPort serial;
    test::RecordingSerialPort port(serial);
    QtSettings settings(ini.string());
    test::ScriptedDialogs dialogs;
    {
        QtApplication app(QtApplication::Overrides{&port, &settings, &dialogs});
        Program& prog = app.program();
        FormView& mainView = app.view(prog.MainPanel);
        app.Start();

        EXPECT_TRUE(mainView.window()->isVisible());
        EXPECT_FALSE(app.view(prog.StartupScreen).window()->isVisible());
        EXPECT_TRUE(prog.MainPanel.RunScan.Enabled());
        // The emulator is named by path: its made-up number is no COM port to offer next time.
        EXPECT_EQ(settings.Get("ComPort", "PortNo"), std::nullopt);

        QAction* about = mainView.menuAction("Help/About");
        ASSERT_NE(about, nullptr);
        about->trigger();
        FormView& aboutView = app.view(prog.frmAbout);
        EXPECT_TRUE(aboutView.window()->isVisible());
        EXPECT_EQ(labelText(aboutView, "LblScopeSerial"), "Scope Serial# 10042");
        EXPECT_EQ(labelText(aboutView, "LblScopeFirmware"), "Scope Firmware Version V1.7");
        EXPECT_EQ(labelText(aboutView, "lblVersion"), "Version 1.4.7 (Build 2016-12-02)");
        prog.frmAbout.cmdOK.Press();
        EXPECT_FALSE(aboutView.window()->isVisible());

        // Where the user leaves the main window is where the next run puts it.
        mainView.window()->move(140, 90);
        const int closesBefore = port.closes;
        QAction* exit = mainView.menuAction("File/Exit");
        ASSERT_NE(exit, nullptr);
        exit->trigger();
        EXPECT_TRUE(app.Finished());
        EXPECT_FALSE(mainView.window()->isVisible());
        EXPECT_EQ(settings.Get("Window", "MainPanel.Position"), "140,90");
        // Stop went out (and was answered before the close), then the port was closed.
        EXPECT_EQ(port.closes, closesBefore + 1);
        ASSERT_GE(port.writesAtLastClose, 1u);
        EXPECT_EQ(port.writes[port.writesAtLastClose - 1], std::vector<std::uint8_t>{6});
        EXPECT_FALSE(serial.IsOpen());
        EXPECT_TRUE(dialogs.AllUsed());
        EXPECT_TRUE(dialogs.History().empty());
    }
    unsetenv("QUARNIX_DEVICE");
    fs::remove(ini);
}

}  // namespace
}  // namespace quarnix
