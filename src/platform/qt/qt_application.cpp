/*
 * Wires the program to its Qt adapters, or to the ports a caller supplies, and decides when the
 * process ends. The constructor creates the adapters, then the Program on them, then a view for
 * each of its forms. After that, control runs through the main window's visibility: an observer
 * restores the window's place on first show, and on the later hide saves it and ends the event
 * loop. Stop signals join the same path once the window has been shown.
 */
#include "platform/qt/qt_application.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <cassert>
#include <cstring>
#include <iostream>

#include "calibration/calibration_store.h"
#include "link/quarnix_startup.h"
#include "link/udev_rule_location.h"
#include "platform/qt/diagnose_command.h"
#include "platform/qt/form_view.h"
#include "platform/qt/libzip_archive_writer.h"
#include "platform/qt/qt_clock.h"
#include "platform/qt/qt_device_finder.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_event_queue.h"
#include "platform/qt/qt_picture_encoder.h"
#include "platform/qt/qt_serial_port.h"
#include "platform/qt/qt_settings.h"
#include "platform/qt/stop_signals.h"
#include "platform/qt/window_position.h"
#include "program.h"

namespace quarnix {

QtApplication::QtApplication() : QtApplication(Overrides{}) {}

QtApplication::QtApplication(const Overrides& overrides)
    : m_devices(std::make_unique<QtDeviceFinder>()),
      m_clock(std::make_unique<QtClock>()),
      m_events(std::make_unique<QtEventQueue>()),
      m_pictures(std::make_unique<QtPictureEncoder>()),
      m_archives(std::make_unique<LibzipArchiveWriter>()) {
    if (!overrides.port) m_qtPort = std::make_unique<QtSerialPort>();
    if (!overrides.settings) m_qtSettings = std::make_unique<QtSettings>();
    SerialPort& port = overrides.port ? *overrides.port : *m_qtPort;
    SettingsStore& settings = overrides.settings ? *overrides.settings : *m_qtSettings;
    // Comes after the settings are chosen, because the dialogs take a pointer to whichever store
    // is in use, the caller's or the Qt one.
    if (!overrides.dialogs) m_qtDialogs = std::make_unique<QtDialogs>(nullptr, "Quarnix II", &settings);
    Dialogs& dialogs = overrides.dialogs ? *overrides.dialogs : *m_qtDialogs;
    m_settings = &settings;
    m_prog =
        std::make_unique<Program>(Platform{port, *m_devices, settings, *m_clock, *m_events, dialogs, m_pictures.get(),
                                           m_archives.get(), CalibrationBackups::UserDataHome()});
    SetReportContext(*m_prog);
    m_prog->Doctor.SetRuleFix(LocateUdevRule(QCoreApplication::applicationFilePath().toStdString()));
    // Views before start-up, so that the splash window appears when start-up shows it.
    for (ui::Form* form : m_prog->Forms()) m_views.push_back(std::make_unique<FormView>(*form));
    watchMainWindow();
    m_stopSignals = std::make_unique<StopSignals>([this](int signal) { stopOnSignal(signal); });
}

// The views go first: they observe the forms of the program.
QtApplication::~QtApplication() {
    // Goes before the views, since a signal handled later would call into this object while it is
    // being taken down.
    m_stopSignals.reset();
    m_views.clear();
}

void QtApplication::stopOnSignal(int signal) {
    if (m_finished) return;
    std::cerr << "quarnix: " << strsignal(signal) << ": closing" << std::endl;
    if (m_mainWindowShown) {
        // As File > Exit: the run stops, the live log is closed, the port too, the window's place is kept.
        m_prog->MainPanel.MenuExit_Click();
        return;
    }
    // Still starting: only the port is open.
    m_finished = true;
    m_prog->Port.Close();
    QCoreApplication::exit(0);
}

FormView& QtApplication::view(const ui::Form& form) const {
    for (const auto& view : m_views)
        if (&view->form() == &form) return *view;
    assert(false && "every window of the program has a view");
    // Reached with an unknown form when asserts are compiled out; the caller then gets the first
    // view.
    return *m_views.front();
}

void QtApplication::watchMainWindow() {
    m_prog->MainPanel.AddObserver([this](ui::Control& control, ui::Property property) {
        if (property != ui::Property::Visible) return;
        QMainWindow* window = view(m_prog->MainPanel).window();
        if (control.Visible()) {
            // A window hidden and shown again is not moved back to the stored place.
            if (!m_mainWindowShown) RestoreWindowPosition(*window, *m_settings);
            m_mainWindowShown = true;
        } else if (m_mainWindowShown && !m_finished) {
            SaveWindowPosition(*window, *m_settings);
            // Windows are hidden, never closed: the program ends when the main window has gone.
            m_finished = true;
            // QCoreApplication::exit has no effect before exec. If the window goes during Start,
            // m_finished is set with m_inEventLoop still false, and Run returns 0 without entering
            // the loop. A caller that runs its own loop after Start has to check Finished itself.
            if (m_inEventLoop) QCoreApplication::exit(0);
        }
    });
}

void QtApplication::Start() { Quarnix_Startup(*m_prog).Main(); }

int QtApplication::Run() {
    Start();
    if (m_finished) return 0;
    m_inEventLoop = true;
    const int code = QCoreApplication::exec();
    m_inEventLoop = false;
    return code;
}

}  // namespace quarnix
