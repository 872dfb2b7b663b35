#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quarnix {

// What `quarnix capture` was asked for, checked but not yet applied: the instrument, the settings,
// what to acquire and where to write it.
struct CaptureOptions {
    enum class Format { Csv, Sigrok };
    enum class TriggerSource { Auto, Ch1, Ch2 };

    struct Channel {
        double voltsPerDiv = 0;
        std::optional<bool> ac;
        std::optional<bool> probe10;
    };
    struct Trigger {
        TriggerSource source = TriggerSource::Auto;
        std::optional<bool> rising;
        std::optional<double> levelVolts;
    };

    std::string device;
    bool demo = false;
    std::string setupFile;
    // A wire recording of the whole capture, start-up included; empty for none.
    std::string recordWire;
    std::optional<Channel> channel[3];
    std::optional<double> secondsPerDiv;
    std::optional<Trigger> trigger;
    std::optional<int> average;
    bool spectrum = false;

    // Scope or spectrum records, or a roll stream of the given length.
    int records = 0;
    bool roll = false;
    double seconds = 0;

    // "-" writes CSV to standard output.
    std::string output;
    Format format = Format::Csv;
    bool ToStandardOutput() const { return output == "-"; }
};

// A usage error: what was wrong, naming the option and the value.
struct CaptureUsageError {
    std::string text;
};

// Reads the arguments after "capture". Help is a usage error with an empty text.
std::variant<CaptureOptions, CaptureUsageError> ParseCaptureOptions(const std::vector<std::string>& arguments);

// The option summary `quarnix capture --help` prints.
std::string CaptureUsage();

// "0.1ms", "100us", "2 s", "1min": seconds; nothing for anything else.
std::optional<double> ParseSeconds(const std::string& text);
// "0.2", "200m", "200mV", "0.2V": volts; nothing for anything else.
std::optional<double> ParseVolts(const std::string& text);

}  // namespace quarnix
