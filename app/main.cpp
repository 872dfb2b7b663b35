// The Quarnix II program: the Qt adapters of the platform ports, the Program on them, the
// start-up sequence, then the event loop until the main window has gone.
#include <QApplication>

#include "link/quarnix_startup.h"
#include "platform/qt/qt_clock.h"
#include "platform/qt/qt_device_finder.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_event_queue.h"
#include "platform/qt/qt_serial_port.h"
#include "platform/qt/qt_settings.h"
#include "program.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Windows are hidden, never closed; the program ends when the main window unloads.
    app.setQuitOnLastWindowClosed(false);

    quarnix::QtSerialPort port;
    quarnix::QtDeviceFinder devices;
    quarnix::QtSettings settings;
    quarnix::QtClock clock;
    quarnix::QtEventQueue events;
    quarnix::QtDialogs dialogs;
    quarnix::Program prog(quarnix::Platform{port, devices, settings, clock, events, dialogs});

    bool mainWindowShown = false;
    prog.MainPanel.AddObserver([&](quarnix::ui::Control& control, quarnix::ui::Property property) {
        if (property != quarnix::ui::Property::Visible) return;
        if (control.Visible())
            mainWindowShown = true;
        else if (mainWindowShown)
            QCoreApplication::quit();
    });

    quarnix::Quarnix_Startup(prog).Main();
    return app.exec();
}
