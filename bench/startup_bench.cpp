// Start-up to the shown main window: the program's own wiring (QtApplication, offscreen) against
// quarnix-emulator on a pseudo-terminal, paced like the real link (10 us a byte, 2 ms reply
// latency). One iteration builds the windows, finds the unit, reads version and compensation
// record, sets the generator, initialises and shows the main window; then File, "Exit".
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <filesystem>
#include <string>

#include "platform/qt/form_view.h"
#include "platform/qt/qt_application.h"
#include "platform/qt/qt_settings.h"
#include "program.h"
#include "support/emulator_process.h"
#include "support/scripted_dialogs.h"

namespace {

using namespace quarnix;

void BM_StartUpToMainWindow(benchmark::State& state) {
    test::EmulatorProcess emulator(QUARNIX_EMULATOR_PATH);
    if (emulator.device().empty()) {
        state.SkipWithError("quarnix-emulator did not start");
        return;
    }
    setenv("QUARNIX_DEVICE", emulator.device().c_str(), 1);
    const std::filesystem::path ini =
        std::filesystem::temp_directory_path() / ("quarnix-bench-" + std::to_string(getpid()) + ".conf");
    QtSettings settings(ini.string());
    for (auto _ : state) {
        test::ScriptedDialogs dialogs;
        QtApplication app(QtApplication::Overrides{nullptr, &settings, &dialogs});
        app.Start();
        if (!app.view(app.program().MainPanel).window()->isVisible() || app.program().ComPortNo == -1) {
            state.SkipWithError("the main window did not come up connected");
            break;
        }
        state.PauseTiming();
        app.view(app.program().MainPanel).menuAction("File/Exit")->trigger();
        state.ResumeTiming();
    }
    std::filesystem::remove(ini);
}
BENCHMARK(BM_StartUpToMainWindow)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
