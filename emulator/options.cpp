/*
 * Turns command-line words into EmulatorOptions. parseOptions handles the plain switches itself
 * and passes every option with a value through takesValue to applyOption, which checks and stores
 * it. The control channel's set commands use applyOption too, so both routes accept the same
 * values. Errors travel as text: an empty string from applyOption means success, and parseOptions
 * returns no options when anything was wrong. A new option with a value needs an entry in
 * takesValue, a branch in applyOption and a line in the usage text.
 */
#include "emulator/options.h"

#include <cstdlib>

namespace quarnix::emulator {
namespace {

// The whole text must be a number: "0.3" passes, while "2k" stops at the k and is refused. Empty
// text needs its own check, because strtod would stop at its start, which is also its end, and
// yield 0.
std::optional<double> number(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return std::nullopt;
    return value;
}

// Same whole-text rule for decimal integers, with a leading minus refused. A number too big for
// long long comes back as the largest one, so callers with an upper limit still refuse it.
std::optional<long long> integer(const std::string& text) {
    if (text.empty() || text[0] == '-') return std::nullopt;
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 10);
    if (end != text.c_str() + text.size()) return std::nullopt;
    return value;
}

// Splits at the first dot, so "1.7" gives 1 and 7, while "1.7.2" leaves "7.2" for the minor part
// and fails. The parts are integers, not a decimal fraction: "1.10" is minor 10 and "1.07" is
// minor 7. Nothing is stored until both are valid.
bool parseFirmware(const std::string& text, InstrumentConfig& config) {
    auto dot = text.find('.');
    if (dot == std::string::npos) return false;
    auto major = integer(text.substr(0, dot));
    auto minor = integer(text.substr(dot + 1));
    if (!major || !minor || *major > 255 || *minor > 255) return false;
    config.firmwareMajor = static_cast<int>(*major);
    config.firmwareMinor = static_cast<int>(*minor);
    return true;
}

// Each call sets one field, so repeated --fault options with different kinds combine, and the same
// kind given twice keeps the last number.
bool parseFault(const std::string& text, FaultConfig& faults) {
    auto eq = text.find('=');
    if (eq == std::string::npos) return false;
    std::string kind = text.substr(0, eq);
    auto n = integer(text.substr(eq + 1));
    if (!n) return false;
    // Rates are per mille and end at 1000. A larger one matches no branch and falls to the last
    // else, refused just like an unknown kind. The two counts have no upper limit here.
    if (kind == "die-after-bytes")
        faults.dieAfterBytes = *n;
    else if (kind == "mute-after-commands")
        faults.muteAfterCommands = *n;
    else if (kind == "garbage-per-mille" && *n <= 1000)
        faults.garbagePerMille = static_cast<int>(*n);
    else if (kind == "drop-per-mille" && *n <= 1000)
        faults.dropPerMille = static_cast<int>(*n);
    else if (kind == "drop-host-per-mille" && *n <= 1000)
        faults.hostDropPerMille = static_cast<int>(*n);
    else
        return false;
    return true;
}

// Has to agree with the branches of applyOption: a name missing here is refused before applyOption
// sees it. Switches are left out on purpose of the match, so "--help=1" is reported as an unknown
// option.
bool takesValue(const std::string& name) {
    for (const char* known : {"--firmware", "--ch1", "--ch2", "--probe1", "--probe2", "--probe-comp", "--seed",
                              "--eeprom", "--noise", "--latency-ms", "--fault", "--link", "--control", "--replay"}) {
        if (name == known) return true;
    }
    return false;
}

}  // namespace

// Stores a value only after it has passed its check, so after an error the options are unchanged
// and a running emulator can carry on with them.
std::string applyOption(const std::string& name, const std::string& value, EmulatorOptions& options) {
    InstrumentConfig& config = options.instrument;
    if (name == "--firmware") return parseFirmware(value, config) ? "" : "bad firmware version '" + value + "'";
    if (name == "--ch1" || name == "--ch2") {
        auto source = SignalSource::parse(value);
        if (!source) return "bad signal source '" + value + "'";
        // Replaces the source alone and leaves the probe factor, so --ch1 and --probe1 may come in
        // either order.
        config.inputs[name == "--ch1" ? 0 : 1].source = *source;
        return "";
    }
    if (name == "--probe1" || name == "--probe2") {
        // Compares the text itself, so "10.0" is refused although it is the same number.
        if (value != "1" && value != "10") return "probe factor must be 1 or 10, not '" + value + "'";
        config.inputs[name == "--probe1" ? 0 : 1].probeFactor = value == "1" ? 1.0 : 10.0;
        return "";
    }
    if (name == "--probe-comp") {
        auto v = number(value);
        if (!v || *v <= 0) return "bad probe compensation factor '" + value + "'";
        config.probeCompensation = *v;
        return "";
    }
    if (name == "--seed") {
        auto v = integer(value);
        if (!v) return "bad seed '" + value + "'";
        config.seed = static_cast<std::uint64_t>(*v);
        return "";
    }
    if (name == "--eeprom") {
        config.eepromFile = value;
        return "";
    }
    if (name == "--noise") {
        auto v = number(value);
        // Zero is allowed, unlike for the probe compensation, and turns the converter noise off.
        if (!v || *v < 0) return "bad noise level '" + value + "'";
        config.noiseCodes = *v;
        return "";
    }
    if (name == "--latency-ms") {
        auto v = number(value);
        if (!v || *v < 0) return "bad latency '" + value + "'";
        // Milliseconds to nanoseconds: 2 becomes 2,000,000 and 0.5 becomes 500,000. Fractions of a
        // nanosecond are cut off.
        options.timing.latencyNs = static_cast<std::int64_t>(*v * 1e6);
        return "";
    }
    if (name == "--fault") return parseFault(value, config.faults) ? "" : "bad fault '" + value + "'";
    if (name == "--link") {
        options.linkPath = value;
        return "";
    }
    if (name == "--control") {
        options.controlPath = value;
        return "";
    }
    if (name == "--replay") {
        options.replayPath = value;
        return "";
    }
    return "unknown option '" + name + "'";
}

OptionsResult parseOptions(const std::vector<std::string>& arguments) {
    EmulatorOptions options;
    // The same signals as the defaults in InstrumentConfig and in the usage text; a change to one
    // has to be made in all three.
    options.instrument.inputs[0].source = SignalSource::sine(1000.0, 2.0);
    options.instrument.inputs[1].source = SignalSource::cal();
    bool noPacing = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (arg == "--help") {
            // Parsing goes on after --help, so a later mistake still yields an error and status 2
            // instead of the help.
            options.help = true;
        } else if (arg == "--uncalibrated") {
            options.instrument.uncalibrated = true;
        } else if (arg == "--no-pacing") {
            noPacing = true;
        } else if (arg == "--precise") {
            options.precise = true;
        } else if (arg == "--replay-fast") {
            options.replayFast = true;
        } else if (arg.rfind("--", 0) == 0) {
            // Accepts both "--seed=5" and "--seed 5". Only the first equals sign splits, so
            // "--fault=drop-per-mille=5" gives the name "--fault" and the value
            // "drop-per-mille=5", which parseFault splits again.
            std::string name = arg;
            std::string value;
            auto eq = arg.find('=');
            if (eq != std::string::npos) name = arg.substr(0, eq);
            // Checked before a value is looked for, so a misspelt option at the end is called
            // unknown and not short of a value.
            if (!takesValue(name)) return {std::nullopt, "unknown option '" + name + "'"};
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
            } else if (i + 1 < arguments.size()) {
                // Takes the next argument whatever it looks like, even if it starts with dashes;
                // the increment keeps the loop from reading it again as an option.
                value = arguments[++i];
            } else {
                return {std::nullopt, "option " + arg + " needs a value"};
            }
            std::string error = applyOption(name, value, options);
            // The first error ends parsing. An option given twice without error keeps its last
            // value.
            if (!error.empty()) return {std::nullopt, error};
        } else {
            return {std::nullopt, "unexpected argument '" + arg + "'"};
        }
    }
    // Applied after the loop because it replaces the whole timing: --no-pacing overrides
    // --latency-ms wherever either stands on the command line.
    if (noPacing) options.timing = WireTiming::instant();
    return {options, ""};
}

// Adjacent literals join into one string, so a line of output ends only at a \n. main prints it to
// standard output for --help and to standard error after a bad command line.
const char* usageText() {
    return "usage: quarnix-emulator [--firmware MAJOR.MINOR] [--ch1 SOURCE] [--ch2 SOURCE] [--probe1 1|10] "
           "[--probe2 1|10]\n"
           "                        [--probe-comp FACTOR] [--seed N] [--eeprom FILE] [--uncalibrated] "
           "[--noise CODES]\n"
           "                        [--latency-ms MS] [--no-pacing] [--precise] [--fault KIND=N] [--link PATH] "
           "[--control PATH] [--help]\n"
           "       quarnix-emulator --replay FILE [--replay-fast] [--link PATH]\n"
           "SOURCE := sine:FREQ:VPP[:OFFSET] | square:FREQ:VPP[:OFFSET[:DUTY]] | triangle:FREQ:VPP[:OFFSET]\n"
           "        | dc:VOLTS | noise:VRMS | cal | SOURCE+SOURCE        (FREQ takes k and M suffixes, DUTY in %)\n"
           "        | open                                               (nothing attached: the input floats)\n"
           "KIND   := die-after-bytes | mute-after-commands | garbage-per-mille | drop-per-mille\n"
           "        | drop-host-per-mille                                (bytes lost on their way to the instrument)\n"
           "--precise       each reply leaves on time to the microsecond: the last 150 us before it are\n"
           "                waited out busily instead of by the scheduler (for benches; costs CPU)\n"
           "--link PATH     a symbolic link at PATH to the pseudo-terminal served\n"
           "--control PATH  reads commands, one a line, from the FIFO at PATH (made when there is nothing at PATH)\n"
           "                or from the Unix socket listening at PATH:\n"
           "                  unplug                  the cable is pulled: the client sees a hang-up, then the\n"
           "                                          device (and the --link symlink) is gone\n"
           "                  replug                  plugged in again, served on a new pseudo-terminal; the\n"
           "                                          --link symlink moves there and the new path is printed\n"
           "                  set ch1|ch2 SOURCE      attaches another signal to an input\n"
           "                  set probe1|probe2 1|10  another probe on an input\n"
           "                  line GARBAGE DROP       from now on a random byte is added after, or a sent\n"
           "                                          byte lost, at these rates per mille (line 0 0: sound)\n"
           "--replay FILE   plays the instrument's side of a wire recording (quarnix --record-wire FILE):\n"
           "                replies as recorded, at the recorded times after the host's bytes (at once with\n"
           "                --replay-fast); where the host first departs from the recording is told on\n"
           "                standard error (its byte offset, the byte expected and the byte it sent)\n"
           "Defaults: --firmware 1.7 --ch1 sine:1k:2 --ch2 cal --probe1 1 --probe2 1 --seed 1 --noise 0.3 "
           "--latency-ms 2\n"
           "SIGUSR1 prints one line: records sent, their sampling time (the extremes since the last line) and roll "
           "samples sent.\n";
}

}  // namespace quarnix::emulator
