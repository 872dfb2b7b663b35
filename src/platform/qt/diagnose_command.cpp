/*
 * Runs the program's start-up without a window and delivers a diagnostic report to the terminal or
 * a file. RunDiagnoseCommand reads its options, builds the platform objects, lets SetReportContext
 * fill in versions and folders, runs start-up and then builds the report from the resulting
 * program state. The context has to be set before start-up, since it also gives the journal its
 * folders.
 */
#include "platform/qt/diagnose_command.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <cstring>
#include <string>

#include "calibration/calibration_store.h"
#include "diagnostics/diagnostic_report.h"
#include "files/file_access.h"
#include "link/quarnix_startup.h"
#include "platform/console_dialogs.h"
#include "platform/qt/qt_clock.h"
#include "platform/qt/qt_device_finder.h"
#include "platform/qt/qt_event_queue.h"
#include "platform/qt/qt_serial_port.h"
#include "platform/run_settings.h"
#include "program.h"

namespace quarnix {

void SetReportContext(Program& prog) {
    ReportContext& context = prog.DiagnosticContext;
    context.programVersion = QCoreApplication::applicationVersion().toStdString();
    context.toolkitVersion = qVersion();
    // The system's folders under another root: a report about a chroot or a container's image,
    // and the tests' own small system.
    const std::string root = qEnvironmentVariable("QUARNIX_SYSTEM_ROOT").toStdString();
    // With no other root set the prefix is empty and these are the system's own paths.
    context.folders = {root + "/sys/class/tty", root + "/dev", root + "/run/lock", root + "/proc"};
    context.osRelease = root + "/etc/os-release";
    // This installation's prefix first (the program lives in PREFIX/bin), then where udev reads.
    const QString prefix = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    context.ruleLocations = {(prefix + QStringLiteral("/lib/udev/rules.d/70-quarnix.rules")).toStdString()};
    for (const char* folder : {"/usr/lib/udev/rules.d", "/etc/udev/rules.d"}) {
        const std::string location = root + folder + "/70-quarnix.rules";
        // A program in /usr/bin has the prefix /usr, whose rules path equals the first one here;
        // it is listed once.
        if (location != context.ruleLocations.front()) context.ruleLocations.push_back(location);
    }
    prog.Journal.Folders = context.folders;
}

int RunDiagnoseCommand(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quarnix"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUARNIX_VERSION));
    std::string output;
    // Stops one short of the end because both options look at the next argument. A final
    // "--diagnose" thus names no file, and the report goes to standard output.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--diagnose") == 0 && argv[i + 1][0] != '-') {
            output = argv[i + 1];
        } else if (std::strcmp(argv[i], "--device") == 0) {
            // Handed on through the environment, so it must be set before start-up runs.
            qputenv("QUARNIX_DEVICE", argv[i + 1]);
        }

    QtSerialPort port;
    QtDeviceFinder devices;
    RunSettings settings;
    QtClock clock;
    QtEventQueue events;
    // What start-up would tell the user goes into the report's event log, not onto the terminal.
    ConsoleDialogs dialogs(nullptr, {});
    Program prog(Platform{port, devices, settings, clock, events, dialogs, nullptr, nullptr,
                          CalibrationBackups::UserDataHome()});
    SetReportContext(prog);
    Quarnix_Startup(prog).Main();
    prog.MainPanel.Watch.Stop();
    const std::string report = BuildDiagnosticReport(prog, prog.DiagnosticContext);
    // Closed only after the report is built, so the report sees the port as start-up left it.
    if (port.IsOpen()) port.Close();
    if (output.empty()) {
        std::fputs(report.c_str(), stdout);
        return 0;
    }
    // A report that cannot be written gives exit code 1; both successful ways give 0.
    if (!ReplaceFileContents(output, report)) {
        std::fprintf(stderr, "quarnix --diagnose: could not write %s\n", output.c_str());
        return 1;
    }
    return 0;
}

}  // namespace quarnix
