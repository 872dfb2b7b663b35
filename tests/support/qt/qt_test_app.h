#pragma once

#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QtGlobal>
#include <filesystem>
#include <string>

namespace quarnix::test {

// The one application object of a Qt test executable, created on first use. A QApplication (not a
// QCoreApplication) so that widget tests in the same executable work whichever runs first; offscreen
// unless the environment picks a platform.
inline QApplication& QtTestApp() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    // A program built here keeps its calibration backups in a temporary folder, never the user's.
    const std::string data =
        (std::filesystem::temp_directory_path() / ("quarnix-test-data-" + std::to_string(::getpid()))).string();
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data));
    static const struct RemovedAtExit {
        std::string folder;
        ~RemovedAtExit() {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        }
    } removed{data};
    static int argc = 1;
    static char name[] = "quarnix-test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit the input devices Qt made for a shown widget would be torn down
    // after the application's statics they depend on, and the process would crash there.
    static auto* app = new QApplication(argc, argv);
    return *app;
}

}  // namespace quarnix::test
