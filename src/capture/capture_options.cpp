/*
 * Turns the arguments after "capture" into a checked CaptureOptions or the first usage error met.
 * ParseCaptureOptions walks the list once and hands compound values to parseChannel, parseTrigger
 * and formatOf; volts and times go through numberWithUnit. Rules that span several options wait
 * for checkCombination after the walk, so the order of the options does not matter to them. An
 * option given twice keeps its last value, which replaces the earlier one whole. Nothing here
 * touches the instrument or a file.
 */
#include "capture/capture_options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace quarnix {

namespace {

// Changes ASCII letters only, whatever the locale, so the other bytes of a UTF-8 name pass through
// untouched.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Strips spaces only, not tabs. A text of nothing but spaces gives an empty string, which the
// early return needs because there is no first character to count from.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A number followed by a unit from the table (the longest match wins); the factor applied.
std::optional<double> numberWithUnit(const std::string& raw,
                                     std::initializer_list<std::pair<const char*, double>> units, bool unitOptional) {
    const std::string text = trimmed(lower(raw));
    double value = 0;
    // Reads the longest leading number, with a point as the decimal sign in any locale, and leaves
    // end at the first character after it. For "0.1ms" the value is 0.1, the rest is "ms" and the
    // result is 0.0001.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also accepts "inf" and "nan", which the finite test turns away.
    if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
    const std::string unit = trimmed(std::string(end, text.data() + text.size()));
    // A bare number is taken in the base unit, seconds or volts, if the caller allows it.
    if (unit.empty()) return unitOptional ? std::optional<double>(value) : std::nullopt;
    // The whole remaining text must equal a table name, so "m" cannot match the start of "mv" and
    // the order of the table has no effect.
    for (const auto& [name, factor] : units)
        if (unit == name) return value * factor;
    return std::nullopt;
}

// Keeps empty parts: "a,,b" gives three and an empty text gives one empty part. Callers may
// therefore use parts[0] without a check.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (true) {
        const auto at = text.find(separator, start);
        // On the last part at is npos, and the count is then so large that substr stops at the end
        // of the text. After a trailing separator start equals the size, which substr allows and
        // answers with an empty part.
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

CaptureUsageError bad(const std::string& option, const std::string& value, const std::string& why) {
    return {"quarnix capture: " + option + " " + value + ": " + why};
}

// Reads "0.5,ac,x10" as 0.5 volts per division, AC coupling and a 1:10 probe. The words after the
// volts may come in any order, and the later of two that contradict each other wins. Coupling and
// probe stay empty when not named, which keeps "not asked for" apart from dc and x1. A trailing
// comma is an error, since the empty part is none of the words.
std::variant<CaptureOptions::Channel, CaptureUsageError> parseChannel(const std::string& option,
                                                                      const std::string& value) {
    CaptureOptions::Channel channel;
    const std::vector<std::string> parts = split(value, ',');
    const auto volts = ParseVolts(parts[0]);
    if (!volts || *volts <= 0) return bad(option, value, "volts per division must be a positive number such as 0.2");
    channel.voltsPerDiv = *volts;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string part = lower(trimmed(parts[i]));
        if (part == "ac" || part == "dc") {
            channel.ac = part == "ac";
        } else if (part == "x10" || part == "x1") {
            channel.probe10 = part == "x10";
        } else {
            return bad(option, value, "'" + parts[i] + "' is none of ac, dc, x1, x10");
        }
    }
    return channel;
}

// The parts are positional, so a level can be given only after a slope, as in "ch1,falling,0.5". A
// slope or level left out stays empty in the result.
std::variant<CaptureOptions::Trigger, CaptureUsageError> parseTrigger(const std::string& value) {
    CaptureOptions::Trigger trigger;
    const std::vector<std::string> parts = split(value, ',');
    const std::string source = lower(trimmed(parts[0]));
    if (source == "auto") {
        trigger.source = CaptureOptions::TriggerSource::Auto;
    } else if (source == "ch1" || source == "ch2") {
        trigger.source = source == "ch1" ? CaptureOptions::TriggerSource::Ch1 : CaptureOptions::TriggerSource::Ch2;
    } else {
        return bad("--trigger", value, "the source must be ch1, ch2 or auto");
    }
    if (parts.size() > 3) return bad("--trigger", value, "expected SOURCE[,rising|falling[,LEVEL_VOLTS]]");
    if (parts.size() > 1) {
        const std::string slope = lower(trimmed(parts[1]));
        if (slope != "rising" && slope != "falling")
            return bad("--trigger", value, "the slope must be rising or falling");
        trigger.rising = slope == "rising";
    }
    if (parts.size() > 2) {
        // Zero and negative levels are valid here, unlike volts per division.
        trigger.levelVolts = ParseVolts(parts[2]);
        if (!trigger.levelVolts) return bad("--trigger", value, "the level must be a number of volts such as 0.5");
    }
    return trigger;
}

// The format an output name asks for; nothing for an extension the capture cannot write.
std::optional<CaptureOptions::Format> formatOf(const std::string& output) {
    // Tested first because "-" has no extension to go by.
    if (output == "-") return CaptureOptions::Format::Csv;
    const std::string name = lower(output);
    auto endsWith = [&](const std::string& tail) {
        // The strict size comparison keeps the subtraction from wrapping on short names, and
        // refuses a bare ".csv" with no name in front.
        return name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (endsWith(".csv")) return CaptureOptions::Format::Csv;
    if (endsWith(".sr")) return CaptureOptions::Format::Sigrok;
    return std::nullopt;
}

// Returns the first broken rule. The parser accepts only positive values for --records and
// --seconds, so a 0 in either field means the option was not given.
std::optional<CaptureUsageError> checkCombination(const CaptureOptions& options) {
    if (options.output.empty()) return CaptureUsageError{"quarnix capture: --output FILE is required (.csv, .sr or -)"};
    // The two sides are equal when both --roll and --records were given or neither was, so one
    // test covers both mistakes.
    if (options.roll == (options.records > 0))
        return CaptureUsageError{"quarnix capture: give either --records N or --roll --seconds T"};
    if (options.roll && options.seconds <= 0)
        return CaptureUsageError{"quarnix capture: --roll needs --seconds T (a positive number)"};
    if (!options.roll && options.seconds > 0) return CaptureUsageError{"quarnix capture: --seconds belongs to --roll"};
    if (options.roll && (options.spectrum || options.average || options.trigger))
        return CaptureUsageError{"quarnix capture: --spectrum, --average and --trigger do not apply to --roll"};
    if (options.spectrum && options.format == CaptureOptions::Format::Sigrok)
        return CaptureUsageError{"quarnix capture: a sigrok session holds time records; --spectrum needs .csv or -"};
    if (options.demo && !options.device.empty())
        return CaptureUsageError{"quarnix capture: --demo and --device exclude each other"};
    return std::nullopt;
}

}  // namespace

// The "/div" forms carry the same factors as the plain ones, so "0.1ms/div" and "0.1ms" give the
// same result, and "2min" gives 120.
std::optional<double> ParseSeconds(const std::string& text) {
    return numberWithUnit(text,
                          {{"us", 1e-6},
                           {"ms", 1e-3},
                           {"s", 1},
                           {"min", 60},
                           {"hr", 3600},
                           {"h", 3600},
                           {"us/div", 1e-6},
                           {"ms/div", 1e-3},
                           {"s/div", 1},
                           {"min/div", 60},
                           {"hr/div", 3600}},
                          true);
}

std::optional<double> ParseVolts(const std::string& text) {
    // A lone "m" means millivolts, so "200m" gives 0.2.
    return numberWithUnit(text, {{"mv", 1e-3}, {"v", 1}, {"m", 1e-3}, {"mv/div", 1e-3}, {"v/div", 1}}, true);
}

// Written by hand, not derived from the parser, so a new option has to be added in both places.
std::string CaptureUsage() {
    return "Usage: quarnix capture [--device PATH | --demo] [--setup FILE.qrx]\n"
           "         [--ch1 VOLTS_PER_DIV[,ac|dc][,x1|x10]] [--ch2 ...] [--timebase TIME_PER_DIV]\n"
           "         [--trigger ch1|ch2|auto[,rising|falling[,LEVEL_VOLTS]]] [--average N] [--spectrum]\n"
           "         (--records N | --roll --seconds T) --output FILE.csv|FILE.sr|- [--record-wire FILE]\n"
           "Acquires without a window and writes CSV (\"-\": standard output) or a sigrok session.\n"
           "Exit status: 0 done, 1 instrument or file failure, 2 usage error.\n";
}

std::variant<CaptureOptions, CaptureUsageError> ParseCaptureOptions(const std::vector<std::string>& arguments) {
    CaptureOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        // Help ends the walk at once: mistakes after it go unreported, while one before it has
        // already been returned.
        if (option == "--help" || option == "-h") return CaptureUsageError{};
        // The options without a value have to be handled before the value check below, or a
        // closing "--demo" would be refused for lacking one.
        if (option == "--demo") {
            options.demo = true;
            continue;
        }
        if (option == "--roll") {
            options.roll = true;
            continue;
        }
        if (option == "--spectrum") {
            options.spectrum = true;
            continue;
        }
        // rfind with position 0 tests whether the text starts with "--". A value may not start
        // that way, so a forgotten value is caught instead of swallowing the next option. A single
        // dash passes, which is what lets "--output -" work.
        if (i + 1 >= arguments.size() || option.rfind("--", 0) != 0 || arguments[i + 1].rfind("--", 0) == 0) {
            return CaptureUsageError{"quarnix capture: " +
                                     (option.rfind("--", 0) == 0 ? option + " needs a value" : "unexpected " + option)};
        }
        // Steps over the value; the loop's own increment then moves on to the next option.
        const std::string& value = arguments[++i];
        if (option == "--device") {
            options.device = value;
        } else if (option == "--setup") {
            options.setupFile = value;
        } else if (option == "--record-wire") {
            options.recordWire = value;
        } else if (option == "--ch1" || option == "--ch2") {
            auto channel = parseChannel(option, value);
            if (auto* error = std::get_if<CaptureUsageError>(&channel)) return *error;
            // Entries are numbered like the channels, 1 and 2; entry 0 stays empty.
            options.channel[option == "--ch1" ? 1 : 2] = std::get<CaptureOptions::Channel>(channel);
        } else if (option == "--timebase") {
            options.secondsPerDiv = ParseSeconds(value);
            // The empty case is tested first, so the value is read only when there is one.
            if (!options.secondsPerDiv || *options.secondsPerDiv <= 0)
                return bad(option, value, "expected a time per division such as 0.1ms");
        } else if (option == "--trigger") {
            auto trigger = parseTrigger(value);
            if (auto* error = std::get_if<CaptureUsageError>(&trigger)) return *error;
            options.trigger = std::get<CaptureOptions::Trigger>(trigger);
        } else if (option == "--average") {
            int n = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (error != std::errc() || end != value.data() + value.size() || n < 1)
                return bad(option, value, "expected 1, 2, 5, 10, 20, 50 or 100");
            options.average = n;
        } else if (option == "--records") {
            int n = 0;
            // The number has to use up the whole value: "10x" parses as 10 but leaves end short of
            // the end, and is refused.
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (error != std::errc() || end != value.data() + value.size() || n < 1)
                return bad(option, value, "expected a whole number of records, 1 or more");
            options.records = n;
        } else if (option == "--seconds") {
            const auto seconds = ParseSeconds(value);
            if (!seconds || *seconds <= 0) return bad(option, value, "expected a positive number of seconds");
            options.seconds = *seconds;
        } else if (option == "--output") {
            // The name alone decides the format, so an unsupported extension is reported before
            // anything is acquired.
            const auto format = formatOf(value);
            if (!format) return bad(option, value, "the name must end in .csv or .sr, or be - for standard output");
            options.output = value;
            options.format = *format;
        } else {
            return CaptureUsageError{"quarnix capture: unknown option " + option};
        }
    }
    if (auto error = checkCombination(options)) return *error;
    return options;
}

}  // namespace quarnix
