#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarnix {

class Program;
struct SetupItem;

// Setup files (".qrx"): the main panel's acquisition and display settings as 44 groups of a
// quoted key line and its value lines, 134 lines in a fixed order. A load is all or nothing: the
// whole file is read and every value checked first; only then are the values applied in file
// order through the controls' setters, so that each control's own reaction runs, exactly as if
// the user had made the changes one after another.
class SetupFile {
public:
    explicit SetupFile(Program& prog) : m_prog(prog) {}

    // Menu "Save Setup As" (Ctrl+S) and "Load Setup" (Ctrl+L).
    void MenuSaveSetup_Click();
    void MenuLoadSetup_Click();

    // The file's text for the panel as it is now (CR LF line ends).
    std::string SetupText() const;

    // Reads a whole setup text, checks every value (type, 16- or 32-bit range, list indexes inside
    // their lists, the values each control takes) and only then applies them in file order. A
    // value that a control refuses only once the earlier groups have reshaped it (a time base
    // beyond the list of the file's mode) puts the panel back as it was. On a problem nothing has
    // changed and lastKey is the key of the group where it lies, the last key read ("" when none was).
    struct LoadResult {
        bool ok = false;
        std::string lastKey;
    };
    LoadResult ApplySetupText(const std::string& text);

    // A key as a message may show it: at most 60 printable characters, anything else as '?'.
    static std::string ShownKey(const std::string& key);

    static constexpr char kFilter[] = "Setup Files (*.qrx)|*.qrx";

private:
    enum class ValueType { Boolean, Integer, Long };
    struct Value {
        ValueType type;
        std::function<std::int32_t()> get;
        // False when the control refuses the value.
        std::function<bool(std::int32_t)> set;
        // What the value must be whatever the groups before it did (empty: anything of its type).
        std::function<bool(std::int32_t)> valid = {};
    };
    struct Group {
        std::string key;
        std::vector<Value> values;
        // A check across the group's values (a scroll value against the group's own Max).
        std::function<bool(const std::vector<std::int32_t>&)> valid = {};
    };
    std::vector<Group> groups() const;
    static std::optional<std::int32_t> convert(const SetupItem& item, ValueType type);
    // The values in file order, group by group; applying stops at the first refusal and returns
    // that group's index (nothing when every value was taken).
    std::optional<std::size_t> applyValues(const std::vector<Group>& groups,
                                           const std::vector<std::vector<std::int32_t>>& values);
    void stopAcquisition();

    Program& m_prog;
};

}  // namespace quarnix
