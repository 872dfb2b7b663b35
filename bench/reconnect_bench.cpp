// Port etiquette and reconnection on a faked device database (umockdev), the program on its Qt
// adapters (offscreen) with no device named, quarnix-emulator behind a 0403:6015 bridge:
//  1. With the unit pulled out and only a silent 0403:6015 bridge left, the bytes written to that
//     bridge over a window (30 s by default): it must get nothing after its one probe, while a
//     second silent bridge plugged in meanwhile gets exactly one.
//  2. Replug to connected: the unit pulled out and plugged in again at random moments (20 times by
//     default); the time from its node appearing to the program's "connected" (the connection
//     steps done, the status line saying "Oscilloscope connected"), median and worst.
// Usage: reconnect_bench [--quiet-seconds S] [--replugs N] [--seed N]
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "link/link_observer.h"
#include "platform/qt/qt_application.h"
#include "platform/qt/qt_serial_port.h"
#include "platform/qt/qt_settings.h"
#include "program.h"
#include "support/fake_devices/fake_device_tree.h"
#include "support/fake_devices/instrument_on_bridge.h"
#include "support/scripted_dialogs.h"

namespace {

using namespace quarnix;
using test::FakeDeviceTree;
using test::RunEventsUntil;
using test::SteadyClock;

constexpr char kLostLink[] =
    "The oscilloscope does not respond. Please check the USB connection and restart the program.";

struct ConnectedAt : LinkObserver {
    void OnLinkLost() override {}
    void OnLinkConnected(const SerialDevice&) override { at = SteadyClock::now(); }
    SteadyClock::time_point at{};
};

double ms(SteadyClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Options {
    double quietSeconds = 30;
    int replugs = 20;
    unsigned seed = 1;
};

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--quiet-seconds") == 0) options.quietSeconds = std::atof(argv[i + 1]);
        if (std::strcmp(argv[i], "--replugs") == 0) options.replugs = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--seed") == 0) options.seed = static_cast<unsigned>(std::atoi(argv[i + 1]));
    }
    return options;
}

FakeDeviceTree::Bridge ft230x(int number, std::string serial) {
    return {"ttyUSB" + std::to_string(number), 0x0403, 0x6015, std::move(serial), "FT230X Basic UART", "ftdi_sio"};
}

}  // namespace

int main(int argc, char** argv) {
    FakeDeviceTree::RunInsideUmockdev(argv);
    const std::string unavailable = FakeDeviceTree::Unavailable();
    if (!unavailable.empty()) {
        std::fprintf(stderr, "reconnect_bench: no faked device database: %s\n", unavailable.c_str());
        return 2;
    }
    const Options options = parse(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    unsetenv("QUARNIX_DEVICE");
    int qtArgc = 1;
    QApplication qt(qtArgc, argv);

    FakeDeviceTree tree;
    const int base = FakeDeviceTree::TtyNumberBase();
    test::InstrumentOnBridge unit(tree, ft230x(base + 1, "QX2A0417"), QUARNIX_EMULATOR_PATH);
    if (!unit.Running()) {
        std::fprintf(stderr, "reconnect_bench: quarnix-emulator did not start\n");
        return 1;
    }
    const std::string silent = "ttyUSB" + std::to_string(base);
    tree.Plug(ft230x(base, "DQ00SILENT"), true);

    test::ScriptedDialogs dialogs;
    dialogs.AllowMessage(kLostLink);
    QtSerialPort serial;
    QtSettings settings(tree.Root() + "/settings.conf");
    QtApplication app(QtApplication::Overrides{&serial, &settings, &dialogs});
    Program& prog = app.program();
    ConnectedAt connected;
    prog.Link.AddObserver(connected);
    app.Start();
    if (!prog.Link.Connected()) {
        std::fprintf(stderr, "reconnect_bench: the program did not find the unit at start-up\n");
        return 1;
    }
    std::printf("start-up: %zu byte(s) written to the silent bridge\n", tree.TakeWritten(silent));

    // 1. Only the silent bridge; another one plugged in halfway.
    unit.Unplug();
    RunEventsUntil([&] { return !prog.Link.Connected(); }, 3);
    const std::string second = "ttyUSB" + std::to_string(base + 2);
    RunEventsUntil([] { return false; }, options.quietSeconds / 2);
    tree.Plug(ft230x(base + 2, "DQ00OTHER"), true);
    RunEventsUntil([] { return false; }, options.quietSeconds / 2);
    std::printf("%.0f s without the unit: %zu byte(s) to the silent bridge, %zu to the one plugged in meanwhile\n",
                options.quietSeconds, tree.TakeWritten(silent), tree.TakeWritten(second));

    // 2. Replugs at random moments.
    std::mt19937 random(options.seed);
    std::uniform_int_distribution<int> outFor(50, 1500);
    std::uniform_int_distribution<int> inFor(100, 800);
    std::vector<double> times;
    for (int i = 0; i < options.replugs; ++i) {
        RunEventsUntil([] { return false; }, outFor(random) / 1000.0);
        connected.at = {};
        const SteadyClock::time_point appeared = unit.Plug();
        if (!RunEventsUntil([&] { return prog.Link.Connected(); }, 5)) {
            std::printf("replug %d: not connected within 5 s\n", i + 1);
            times.push_back(5000);
        } else {
            times.push_back(ms(connected.at - appeared));
        }
        std::printf("replug %2d: %.1f ms\n", i + 1, times.back());
        RunEventsUntil([] { return false; }, inFor(random) / 1000.0);
        unit.Unplug();
        RunEventsUntil([&] { return !prog.Link.Connected(); }, 3);
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    if (!sorted.empty()) {
        std::printf("node appearing to connected over %zu replugs: median %.1f ms, worst %.1f ms\n", sorted.size(),
                    sorted[sorted.size() / 2], sorted.back());
    }
    prog.MainPanel.MenuExit->Invoke();
    return 0;
}
