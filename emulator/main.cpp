// quarnix-emulator: the instrument model served on a pseudo-terminal.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "emulator/control_channel.h"
#include "emulator/control_command.h"
#include "emulator/options.h"
#include "emulator/pty_server.h"
#include "emulator/replay_server.h"
#include "emulator/wire_replay.h"

namespace {

using namespace quarnix::emulator;

// How long before a delivery --precise waits busily: longer than the scheduler is late to wake.
constexpr std::int64_t kPreciseSpinNs = 150'000;

// Volatile because a signal handler changes it behind the compiler's back, so each check has to
// read memory again. Nothing here sets it back to 0.
volatile int g_stopRequested = 0;
// Goes to server.run by address. A replay is not given this flag, so there SIGUSR1 sets it without
// printing a line.
volatile int g_reportRequested = 0;

// The handlers do no more than store a flag, because printing or allocating inside a signal
// handler can deadlock or corrupt state. The real work happens later in the serving loop.
void requestStop(int) { g_stopRequested = 1; }
void requestReport(int) { g_reportRequested = 1; }

// One line on standard output with what has crossed the wire so far (the sampling extremes since
// the previous line), for a bench that counts a client's records independently of the client.
void printTally(const quarnix::emulator::Tally& tally) {
    // The casts match %lld on platforms where std::int64_t is long as well as where it is long
    // long.
    std::printf("quarnix-emulator: records %lld sampling-ns %lld shortest-ns %lld longest-ns %lld roll-samples %lld\n",
                static_cast<long long>(tally.records), static_cast<long long>(tally.samplingNs),
                static_cast<long long>(tally.shortestSamplingNs), static_cast<long long>(tally.longestSamplingNs),
                static_cast<long long>(tally.rollSamples));
    // Standard output is fully buffered when it goes to a pipe, so without the flush a bench would
    // not see the line until much later.
    std::fflush(stdout);
}

// Points the symbolic link at the device in one step, so a client never finds it missing or stale.
bool pointLink(const std::string& link, const std::string& device) {
    // The temporary name sits beside the link, hence on the same file system, which rename needs.
    // A leftover from an interrupted run is removed first, because symlink refuses an existing
    // name; that unlink may fail harmlessly when there is none.
    const std::string fresh = link + ".new";
    ::unlink(fresh.c_str());
    // The rename swaps the finished link in atomically, replacing a link or plain file already at
    // that path. If symlink fails, the old link stays as it was.
    return ::symlink(device.c_str(), fresh.c_str()) == 0 && ::rename(fresh.c_str(), link.c_str()) == 0;
}

// Called at start and after each replug, since the device path may differ. std::endl flushes, so a
// script waiting for the path gets it at once.
void announce(const PtyServer& server) {
    std::cout << "quarnix-emulator: serving on " << server.devicePath() << std::endl;
}

// What the control channel asks for, in the order it arrives.
class Controller {
public:
    // Keeps references only, so all three objects must outlive the controller. The options are the
    // ones main parsed, and they stay the record of what is attached to the inputs.
    Controller(PtyServer& server, Instrument& instrument, EmulatorOptions& options)
        : m_server(server), m_instrument(instrument), m_options(options) {}

    void run(const std::string& line) {
        const ControlCommand command = parseControlLine(line);
        switch (command.kind) {
            case ControlCommand::Kind::Empty:
                return;
            case ControlCommand::Kind::Invalid:
                return complain(command.error);
            case ControlCommand::Kind::Unplug:
                return unplug();
            case ControlCommand::Kind::Replug:
                return replug();
            case ControlCommand::Kind::Set:
                return set(command);
            case ControlCommand::Kind::Line:
                return m_instrument.setOutputPerMille(command.garbagePerMille, command.dropPerMille);
        }
    }

private:
    void complain(const std::string& error) { std::cerr << "quarnix-emulator: control: " << error << std::endl; }

    void unplug() {
        // The check comes first so that a repeated command changes nothing and is only reported.
        if (!m_server.plugged()) return complain("already unplugged");
        m_server.unplug();
        if (!m_options.linkPath.empty()) ::unlink(m_options.linkPath.c_str());
        std::cout << "quarnix-emulator: unplugged" << std::endl;
    }

    void replug() {
        if (m_server.plugged()) return complain("already plugged in");
        std::string error;
        if (!m_server.open(error)) return complain(error);
        // A link that cannot be moved is reported but does not undo the replug: the device is
        // served and announced all the same. At startup the same failure ends the program.
        if (!m_options.linkPath.empty() && !pointLink(m_options.linkPath, m_server.devicePath()))
            complain("cannot move the link " + m_options.linkPath);
        announce(m_server);
    }

    void set(const ControlCommand& command) {
        // Uses the command line's own checks and stores the value in the options. Then the whole
        // input is attached, so a new probe keeps the signal and a new signal keeps the probe:
        // "--probe2" with "10" sets inputs[1].probeFactor to 10.0 and attaches inputs[1], source
        // included, to channel 2.
        const std::string error = applyOption(command.option, command.value, m_options);
        if (!error.empty()) return complain(error);
        // Relies on the option name ending in its channel digit; whatever does not end in 1 counts
        // as channel 2.
        const int channel = command.option.back() == '1' ? 1 : 2;
        m_instrument.attach(channel, m_options.instrument.inputs[channel - 1]);
    }

    PtyServer& m_server;
    Instrument& m_instrument;
    EmulatorOptions& m_options;
};

}  // namespace

// Blocks the stop signals; the servers let them in only while they wait, so none is lost.
void blockStopSignals() {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGUSR1);
    // Blocking comes before the handlers are installed, so a signal arriving in between stays
    // pending instead of ending the process by its default action.
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    // Value-initialised, so sa_flags lacks SA_RESTART and a wait interrupted by the signal returns
    // instead of resuming.
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    struct sigaction reportAction {};
    reportAction.sa_handler = requestReport;
    sigaction(SIGUSR1, &reportAction, nullptr);
    // Writing to a pipe or socket whose reader is gone then fails with EPIPE instead of killing
    // the process.
    signal(SIGPIPE, SIG_IGN);
}

// Plays a wire recording instead of emulating an instrument.
int replay(const EmulatorOptions& options) {
    std::ifstream in(options.replayPath, std::ios::binary);
    if (!in) {
        std::cerr << "quarnix-emulator: cannot read the recording " << options.replayPath << "\n";
        return 1;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    WireReplay recording;
    std::string error;
    if (!recording.load(text, error)) {
        std::cerr << "quarnix-emulator: " << options.replayPath << ": " << error << "\n";
        return 1;
    }
    recording.setFast(options.replayFast);
    // Done only after loading, so an interrupt while a long recording is read still ends the
    // program at once.
    blockStopSignals();
    return serveReplay(recording, options.linkPath, g_stopRequested);
}

// Exit status 2 means a bad command line, 1 a failed setup, and 0 help or a normal end. A replay
// returns its own status.
int main(int argc, char** argv) {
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
    // Decided before the instrument is built, so a replay never opens the EEPROM file.
    if (!options.replayPath.empty()) return replay(options);
    Instrument instrument(options.instrument);
    if (!instrument.setupError().empty()) {
        std::cerr << "quarnix-emulator: " << instrument.setupError() << "\n";
        return 1;
    }
    blockStopSignals();

    PtyServer server(instrument, options.timing);
    if (options.precise) server.setSpin(kPreciseSpinNs);
    std::string error;
    if (!server.open(error)) {
        std::cerr << "quarnix-emulator: " << error << "\n";
        return 1;
    }
    // The link is made before the announcement, so a client that waits for the printed line finds
    // it in place.
    if (!options.linkPath.empty() && !pointLink(options.linkPath, server.devicePath())) {
        std::cerr << "quarnix-emulator: cannot create the link " << options.linkPath << "\n";
        return 1;
    }
    ControlChannel control;
    if (!options.controlPath.empty() && !control.open(options.controlPath, error)) {
        std::cerr << "quarnix-emulator: " << error << "\n";
        // The link already exists at this point and would be left dangling after the exit.
        if (!options.linkPath.empty()) ::unlink(options.linkPath.c_str());
        return 1;
    }
    Controller controller(server, instrument, options);
    server.watch([&control] { return control.fd(); },
                 [&] {
                     for (const std::string& line : control.readLines()) controller.run(line);
                 });
    announce(server);
    // The callback prints first and then restarts the extremes. Record count, total sampling time
    // and roll samples keep running from line to line.
    server.run(g_stopRequested, &g_reportRequested, [&instrument] {
        printTally(instrument.tally());
        instrument.restartTallyExtremes();
    });
    // Tells an end caused by the die-after-bytes fault from a requested stop; the exit status is 0
    // in both cases.
    if (instrument.linkDead()) std::cerr << "quarnix-emulator: the link died as asked" << std::endl;
    if (!options.linkPath.empty()) ::unlink(options.linkPath.c_str());
    return 0;
}
