// The Quarnix II program: the command line, the program on the Qt adapters, its windows on screen,
// the start-up sequence, then the event loop until the main window has gone.
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstring>

#include "diagnostics/diagnostic_actions.h"
#include "platform/qt/allocator_tuning.h"
#include "platform/qt/capture_command.h"
#include "platform/qt/command_line.h"
#include "platform/qt/demo_instrument.h"
#include "platform/qt/diagnose_command.h"
#include "platform/qt/qt_application.h"
#include "program.h"

namespace {

void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// Help, version and usage errors need no display, so the command line is read before the GUI
// application exists.
quarnix::CommandLine readCommandLine(int& argc, char** argv) {
    QCoreApplication parsing(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quarnix"));
    return quarnix::ParseCommandLine(QCoreApplication::arguments(), QStringLiteral(QUARNIX_VERSION));
}

}  // namespace

int main(int argc, char** argv) {
    using quarnix::CommandLine;
    // A scripted capture needs no display: it never creates the GUI application.
    if (argc > 1 && std::strcmp(argv[1], "capture") == 0) return quarnix::RunCaptureCommand(argc, argv);
    // So does a diagnostic report, which a user may be asked for from a machine without one.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--diagnose") == 0) return quarnix::RunDiagnoseCommand(argc, argv);
    const CommandLine line = readCommandLine(argc, argv);
    if (line.action != CommandLine::Action::Run) {
        print(line.action == CommandLine::Action::Error ? stderr : stdout, line.text);
        return quarnix::CommandLineExitCode(line);
    }

    quarnix::KeepFrameBuffersOnTheHeap();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quarnix"));
    QApplication::setApplicationVersion(QStringLiteral(QUARNIX_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("quarnix"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("quarnix"), QIcon(QStringLiteral(":/quarnix.png"))));
    // Windows are hidden, never closed; the program ends when the main window unloads.
    QApplication::setQuitOnLastWindowClosed(false);

    if (!line.device.isEmpty()) qputenv("QUARNIX_DEVICE", line.device.toLocal8Bit());
    quarnix::DemoInstrument demo;
    if (line.demo) {
        const QString emulator = quarnix::DemoInstrument::FindEmulator(QCoreApplication::applicationDirPath());
        QString error = QStringLiteral("quarnix: no quarnix-emulator beside the program in %1")
                            .arg(QCoreApplication::applicationDirPath());
        if (emulator.isEmpty() || !demo.Start(emulator, error)) {
            print(stderr, error + QLatin1Char('\n'));
            return 1;
        }
        qputenv("QUARNIX_DEVICE", demo.Device().toLocal8Bit());
    }
    quarnix::QtApplication program;
    if (!line.recordWire.isEmpty() &&
        !quarnix::DiagnosticActions(program.program()).StartRecording(line.recordWire.toStdString())) {
        print(stderr, QStringLiteral("quarnix: cannot write the wire recording %1\n").arg(line.recordWire));
        return 1;
    }
    if (line.demo) program.program().MainPanel.setCaption(quarnix::QtApplication::kDemoTitle);
    return program.Run();
}
