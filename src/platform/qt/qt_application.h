#pragma once

#include <memory>
#include <vector>

namespace quarnix {

class Dialogs;
class FormView;
class Program;
class SerialPort;
class SettingsStore;
class QtClock;
class QtDeviceFinder;
class QtDialogs;
class QtEventQueue;
class QtPictureEncoder;
class LibzipArchiveWriter;
class QtSerialPort;
class QtSettings;
class StopSignals;
namespace ui {
class Form;
}

// The program on the Qt adapters: the platform ports, the Program on them and one FormView per
// window, so every window the program shows appears on screen. SIGTERM, SIGINT and SIGHUP end it as
// File > Exit does. Start runs the start-up sequence up
// to the shown main window; the program is over once the main window has gone again. A running
// QApplication is needed. The quarnix program is this class and an event loop.
class QtApplication {
public:
    // Ports to use in place of the Qt ones; a null pointer takes the Qt adapter. A caller that
    // wants to watch the link wraps the real serial port and passes the wrapper.
    struct Overrides {
        SerialPort* port = nullptr;
        SettingsStore* settings = nullptr;
        Dialogs* dialogs = nullptr;
    };
    // The main window's title while the program runs on the instrument emulator.
    static constexpr char kDemoTitle[] = "Quarnix II (demo)";

    QtApplication();
    explicit QtApplication(const Overrides& overrides);
    ~QtApplication();
    QtApplication(const QtApplication&) = delete;
    QtApplication& operator=(const QtApplication&) = delete;

    Program& program() { return *m_prog; }
    // The view of one of the program's windows.
    FormView& view(const ui::Form& form) const;

    // The start-up sequence: splash window, discovery, main window shown.
    void Start();
    // The main window has been shown and has closed since (title bar or File, "Exit").
    bool Finished() const { return m_finished; }
    // Start, then the event loop until Finished; the program's exit code.
    int Run();

private:
    void watchMainWindow();
    void stopOnSignal(int signal);

    std::unique_ptr<QtSerialPort> m_qtPort;
    std::unique_ptr<QtDeviceFinder> m_devices;
    std::unique_ptr<QtSettings> m_qtSettings;
    std::unique_ptr<QtClock> m_clock;
    std::unique_ptr<QtEventQueue> m_events;
    std::unique_ptr<QtPictureEncoder> m_pictures;
    std::unique_ptr<LibzipArchiveWriter> m_archives;
    std::unique_ptr<QtDialogs> m_qtDialogs;
    SettingsStore* m_settings = nullptr;
    std::unique_ptr<Program> m_prog;
    std::vector<std::unique_ptr<FormView>> m_views;
    std::unique_ptr<StopSignals> m_stopSignals;
    bool m_mainWindowShown = false;
    bool m_finished = false;
    bool m_inEventLoop = false;
};

}  // namespace quarnix
