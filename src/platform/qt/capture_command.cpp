/*
 * Runs a capture from the command line: parses the arguments, builds the program on the serial,
 * clock and event adapters, connects to the instrument, runs the capture and turns its result into
 * an exit status. Progress and messages go to standard error. Signals reach the run through a pipe
 * that the event loop watches, so the run is interrupted from ordinary code and not inside a
 * signal handler.
 */
#include "platform/qt/capture_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "calibration/calibration_store.h"
#include "capture/capture_options.h"
#include "capture/capture_run.h"
#include "diagnostics/diagnostic_actions.h"
#include "link/quarnix_startup.h"
#include "platform/console_dialogs.h"
#include "platform/qt/demo_instrument.h"
#include "platform/qt/libzip_archive_writer.h"
#include "platform/qt/qt_clock.h"
#include "platform/qt/qt_device_finder.h"
#include "platform/qt/qt_event_queue.h"
#include "platform/qt/qt_serial_port.h"
#include "platform/run_settings.h"
#include "program.h"

namespace quarnix {

namespace {

int g_signalPipe[2] = {-1, -1};

// A signal handler may call few functions, and write is one of them. The pipe does not block, so a
// full one drops the byte, which loses nothing: the bytes already in it wake the notifier.
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_signalPipe[1], &byte, 1);
}

// SIGINT and SIGTERM become an event of the loop the acquisition serves, so the capture ends as
// Stop ends a run and writes what it has.
void routeSignalsTo(CaptureRun& run, QSocketNotifier*& notifier) {
    // Without a pipe the notifier stays null and the signals keep their previous action.
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, [&run] {
        char bytes[16];
        // Empties the pipe, or the notifier would fire again; as reads do not block, the empty
        // pipe ends the loop. Several signals can so end in one Interrupt.
        while (read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        run.Interrupt();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void say(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

int runCapture(const CaptureOptions& options) {
    // Declared first so that it is destroyed last, after the port and the program that talk to it.
    DemoInstrument demo;
    if (options.demo) {
        const QString emulator = DemoInstrument::FindEmulator(QCoreApplication::applicationDirPath());
        QString error = QStringLiteral("quarnix capture: no quarnix-emulator beside the program");
        if (emulator.isEmpty() || !demo.Start(emulator, error)) {
            say(error.toStdString());
            return 1;
        }
        // Set before the startup looks for devices, because the finder puts the device named here
        // first.
        qputenv("QUARNIX_DEVICE", demo.Device().toLocal8Bit());
    } else if (!options.device.empty()) {
        if (access(options.device.c_str(), F_OK) != 0) {
            say("quarnix capture: " + options.device + " does not exist");
            return 1;
        }
        qputenv("QUARNIX_DEVICE", QByteArray::fromStdString(options.device));
    }
    QtSerialPort port;
    QtDeviceFinder devices;
    RunSettings settings;
    QtClock clock;
    QtEventQueue events;
    ConsoleDialogs dialogs(stderr, "quarnix capture: ");
    LibzipArchiveWriter archives;
    Program prog(Platform{port, devices, settings, clock, events, dialogs, nullptr, &archives,
                          CalibrationBackups::UserDataHome()});
    // Comes before the startup, so that the traffic of connecting is recorded too.
    if (!options.recordWire.empty() && !DiagnosticActions(prog).StartRecording(options.recordWire)) {
        say("quarnix capture: cannot write the wire recording " + options.recordWire);
        return 1;
    }
    Quarnix_Startup(prog).Main();
    if (!prog.Link.Connected()) {
        say("quarnix capture: no oscilloscope found");
        return 1;
    }
    CaptureRun run(prog, options);
    QSocketNotifier* notifier = nullptr;
    routeSignalsTo(run, notifier);
    const bool terminal = isatty(STDERR_FILENO);
    // Goes back to the line's start and clears what a longer line left there; redirected output
    // gets no progress.
    if (terminal) run.Progress = [](const std::string& line) { std::fprintf(stderr, "\r%s\033[K", line.c_str()); };
    const CaptureRun::Result result = run.Run();
    if (terminal) std::fputc('\n', stderr);
    // Its handler refers to run, so it has to go before run does.
    delete notifier;
    prog.MainPanel.Watch.Stop();
    if (port.IsOpen()) port.Close();
    if (!result.message.empty()) say(result.message);
    switch (result.status) {
        case CaptureRun::Status::Done:
            return 0;
        case CaptureRun::Status::Usage:
            return 2;
        case CaptureRun::Status::Failed:
            return 1;
    }
    return 1;
}

}  // namespace

int RunCaptureCommand(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quarnix"));
    // Skips the program name and the word "capture", so argc must be at least 2.
    std::vector<std::string> arguments(argv + 2, argv + argc);
    const auto parsed = ParseCaptureOptions(arguments);
    if (const auto* error = std::get_if<CaptureUsageError>(&parsed)) {
        // An empty text stands for a request for help, which is no error.
        if (error->text.empty()) {
            std::fputs(CaptureUsage().c_str(), stdout);
            return 0;
        }
        say(error->text);
        std::fputs(CaptureUsage().c_str(), stderr);
        return 2;
    }
    return runCapture(std::get<CaptureOptions>(parsed));
}

}  // namespace quarnix
