#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace quarnix {

// The 128 words of a compensation record, as the instrument holds them.
using CompWords = std::array<int, 128>;

// The text form of a compensation record, for the backups and for Export / Import Calibration.
// Plain text, one item a line (LF or CR LF), blank lines and lines starting with '#' ignored:
//
//   # Quarnix II compensation record
//   serial 4711
//   date 2027-01-03 07:30:12
//   word 0 1412
//   ...               (every word 0..127 exactly once, each 0..65535)
//   word 127 12345
//
// "serial" is word 105 and must match it; "date" is when the record was read or written. A
// record is only taken when it carries the valid marker (word 127 = 12345).
struct CalibrationText {
    static constexpr int kMarker = 12345;
    static std::string Format(const CompWords& words, const std::string& date);
    // Nothing when the text is not a whole, valid record.
    struct Parsed {
        CompWords words{};
        std::string date;
    };
    static std::optional<Parsed> Parse(const std::string& text);
};

// The backups of every valid record read from a unit: FOLDER/SERIAL/DATE.txt in the text form,
// a new file only when the record differs from that unit's newest backup. FOLDER is
// quarnix/calibration in the user's data folder (XDG data home); without one nothing is kept.
class CalibrationBackups {
public:
    struct Backup {
        std::string path;
        std::string date;  // "2027-01-03 07:30:12"
        CompWords words{};
    };

    explicit CalibrationBackups(std::string folder) : m_folder(std::move(folder)) {}

    // The user's data folder: $XDG_DATA_HOME, else $HOME/.local/share; "" when neither is set.
    static std::string UserDataHome();
    // The backups' folder in a data folder ("" for none).
    static std::string FolderIn(const std::string& dataHome);
    static std::string DateText(const DateTime& when);

    const std::string& Folder() const { return m_folder; }
    std::string UnitFolder(int serial) const;
    // False when the file could not be written (the record is still in use, only not kept).
    bool Keep(const CompWords& words, const DateTime& readOn);
    // The unit's backups that read back whole, newest first.
    std::vector<Backup> List(int serial) const;

private:
    std::string m_folder;
};

}  // namespace quarnix
