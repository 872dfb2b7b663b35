/*
 * Turns a compensation record into lines of text and back, and keeps dated copies of it on disk,
 * one folder per serial number. Keep calls List to find the newest copy, compares its words with
 * the new record, and writes the output of Format when they differ. List puts each file through
 * Parse, so a damaged or incomplete file drops out of the list instead of stopping it. The file
 * names carry the order in time, so Keep and List must agree on how a name is built.
 */
#include "calibration/calibration_store.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "files/file_access.h"

namespace quarnix {

namespace {

// Format writes this word as the serial line, Parse checks it against that line, and Keep and List
// use it to tie a record to its unit's folder.
constexpr int kSerialWord = 105;
// A full record takes about 2 KB: 128 word lines of at most 15 bytes and a short head.
constexpr std::size_t kMaxFileBytes = 64 * 1024;

std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// The text must be used up to its last character, so "12x", an empty string and a number too large
// for int all give nothing. A minus sign is accepted, so callers check the range themselves.
std::optional<int> wholeNumber(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string trimmed(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    const std::size_t first = line.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : line.substr(first);
}

// "2027-01-03 07:30:12" from a file name "2027-01-03_07-30-12.txt" (a "-2" suffix kept apart).
std::string dateFromFileName(const std::string& stem) {
    std::string date = stem.substr(0, 19);
    if (date.size() == 19) {
        date[10] = ' ';
        date[13] = ':';
        date[16] = ':';
    }
    return date;
}

}  // namespace

std::string CalibrationText::Format(const CompWords& words, const std::string& date) {
    std::string text = "# Quarnix II compensation record: word number and value, 128 words\n";
    text += "serial " + std::to_string(words[kSerialWord]) + "\n";
    text += "date " + date + "\n";
    for (std::size_t w = 0; w < words.size(); ++w)
        text += "word " + std::to_string(w) + " " + std::to_string(words[w]) + "\n";
    return text;
}

// Reads line by line and gives up at the first line that breaks the form; the checks on the record
// as a whole wait until the end, because the serial line comes before the word it must match.
std::optional<CalibrationText::Parsed> CalibrationText::Parse(const std::string& text) {
    Parsed parsed;
    std::array<bool, 128> seen{};
    std::optional<int> serial;
    std::istringstream in(text);
    for (std::string raw; std::getline(in, raw);) {
        const std::string line = trimmed(raw);
        if (line.empty() || line.front() == '#') continue;
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        if (name == "date") {
            // The date is taken as free text and is not checked; 4 is the length of "date".
            parsed.date = trimmed(line.substr(4));
            continue;
        }
        std::string first;
        std::string second;
        std::string extra;
        // A missing field stays empty and then fails as a number, while a filled extra shows that
        // the line has too many fields.
        fields >> first >> second >> extra;
        if (name == "serial" && second.empty()) {
            serial = wholeNumber(first);
            if (!serial) return std::nullopt;
            continue;
        }
        const std::optional<int> word = wholeNumber(first);
        const std::optional<int> value = wholeNumber(second);
        // The range test on the word number must come before the lookup in seen, which it would
        // otherwise index out of bounds. A repeated word rejects the text, even with the same
        // value.
        if (name != "word" || !extra.empty() || !word || !value || *word < 0 || *word > 127 || *value < 0 ||
            *value > 65535 || seen[static_cast<std::size_t>(*word)])
            return std::nullopt;
        seen[static_cast<std::size_t>(*word)] = true;
        parsed.words[static_cast<std::size_t>(*word)] = *value;
    }
    const bool whole = std::all_of(seen.begin(), seen.end(), [](bool s) { return s; });
    if (!whole || !serial || *serial != parsed.words[kSerialWord] || parsed.words[127] != kMarker) return std::nullopt;
    return parsed;
}

std::string CalibrationBackups::FolderIn(const std::string& dataHome) {
    return dataHome.empty() ? std::string() : dataHome + "/quarnix/calibration";
}

std::string CalibrationBackups::UserDataHome() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    std::string base;
    // Relative values are to be ignored, as the base directory rules say.
    if (dataHome && dataHome[0] == '/') {
        base = dataHome;
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        base = std::string(home) + "/.local/share";
    } else {
        return {};
    }
    return base;
}

std::string CalibrationBackups::DateText(const DateTime& when) {
    return std::to_string(when.year) + "-" + twoDigits(when.month) + "-" + twoDigits(when.day) + " " +
           twoDigits(when.hour) + ":" + twoDigits(when.minute) + ":" + twoDigits(when.second);
}

std::string CalibrationBackups::UnitFolder(int serial) const {
    // An empty folder stays empty here; otherwise the path would become "/4711", at the root of
    // the file system.
    return m_folder.empty() ? std::string() : m_folder + "/" + std::to_string(serial);
}

bool CalibrationBackups::Keep(const CompWords& words, const DateTime& readOn) {
    if (m_folder.empty()) return false;
    const int serial = words[kSerialWord];
    const std::vector<Backup> existing = List(serial);
    // Looks at the newest backup alone, so a record that returns to an older state is stored
    // again. An unchanged record counts as kept without a new file.
    if (!existing.empty() && existing.front().words == words) return true;
    std::error_code ec;
    const std::filesystem::path folder = UnitFolder(serial);
    std::filesystem::create_directories(folder, ec);
    if (ec) return false;
    std::string stem = DateText(readOn);
    // The name becomes "2027-01-03_07-30-12", without spaces or colons; dateFromFileName turns it
    // back, so the two must change together.
    std::replace(stem.begin(), stem.end(), ' ', '_');
    std::replace(stem.begin(), stem.end(), ':', '-');
    std::filesystem::path path = folder / (stem + ".txt");
    // Two different records within one second: the later one gets a number.
    for (int n = 2; std::filesystem::exists(path, ec); ++n) path = folder / (stem + "-" + std::to_string(n) + ".txt");
    return ReplaceFileContents(path.string(), CalibrationText::Format(words, DateText(readOn)));
}

std::vector<CalibrationBackups::Backup> CalibrationBackups::List(int serial) const {
    std::vector<Backup> backups;
    if (m_folder.empty()) return backups;
    std::error_code ec;
    // With the error code passed in, a unit that has no folder yet gives an empty list instead of
    // an exception.
    for (const auto& entry : std::filesystem::directory_iterator(UnitFolder(serial), ec)) {
        if (!entry.is_regular_file(ec) || entry.path().extension() != ".txt") continue;
        const std::optional<std::string> text = ReadFileText(entry.path().string(), kMaxFileBytes);
        const std::optional<CalibrationText::Parsed> parsed = text ? CalibrationText::Parse(*text) : std::nullopt;
        // A valid record of another unit that was copied into this folder is left out.
        if (!parsed || parsed->words[kSerialWord] != serial) continue;
        backups.push_back({entry.path().string(), dateFromFileName(entry.path().stem().string()), parsed->words});
    }
    // The names are the dates, so their order is the order in time; a second file within the same
    // second ("-2") is the later one.
    auto order = [](const Backup& b) {
        const std::string stem = std::filesystem::path(b.path).stem().string();
        // The plain name has 19 characters, so a number after the dash starts at position 20:
        // "2027-01-03_07-30-12-2" gives 2, and a name without one counts as 1. Comparing numbers
        // puts "-10" after "-9", which comparing text would not.
        const std::optional<int> n = stem.size() > 20 ? wholeNumber(std::string_view(stem).substr(20)) : std::nullopt;
        return std::make_pair(stem.substr(0, 19), n.value_or(1));
    };
    std::sort(backups.begin(), backups.end(), [&](const Backup& a, const Backup& b) { return order(a) > order(b); });
    return backups;
}

}  // namespace quarnix
