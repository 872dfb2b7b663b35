// quarnix-emulator: the instrument model served on a pseudo-terminal.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "emulator/options.h"
#include "emulator/pty_server.h"

namespace {

volatile int g_stopRequested = 0;

void requestStop(int) { g_stopRequested = 1; }

}  // namespace

int main(int argc, char** argv) {
    using namespace quarnix::emulator;
    std::vector<std::string> arguments(argv + 1, argv + argc);
    OptionsResult parsed = parseOptions(arguments);
    if (!parsed.options) {
        std::cerr << "quarnix-emulator: " << parsed.error << "\n" << usageText();
        return 2;
    }
    EmulatorOptions& options = *parsed.options;
    if (options.help) {
        std::cout << usageText();
        return 0;
    }
    Instrument instrument(options.instrument);
    if (!instrument.setupError().empty()) {
        std::cerr << "quarnix-emulator: " << instrument.setupError() << "\n";
        return 1;
    }
    // Block the stop signals; the server lets them in only while it waits, so none is lost.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);

    PtyServer server(instrument, options.timing);
    std::string error;
    if (!server.open(error)) {
        std::cerr << "quarnix-emulator: " << error << "\n";
        return 1;
    }
    if (!options.linkPath.empty()) {
        ::unlink(options.linkPath.c_str());
        if (::symlink(server.devicePath().c_str(), options.linkPath.c_str()) != 0) {
            std::cerr << "quarnix-emulator: cannot create the link " << options.linkPath << "\n";
            return 1;
        }
    }
    std::cout << "quarnix-emulator: serving on " << server.devicePath() << std::endl;
    server.run(g_stopRequested);
    if (instrument.linkDead()) std::cerr << "quarnix-emulator: the link died as asked" << std::endl;
    if (!options.linkPath.empty()) ::unlink(options.linkPath.c_str());
    return 0;
}
