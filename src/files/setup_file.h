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
// quoted key line and its value lines, 134 lines in a fixed order. Loading applies the values in
// file order through the controls' setters, so that each control's own reaction runs, exactly
// as if the user had made the changes one after another.
class SetupFile {
public:
    explicit SetupFile(Program& prog) : m_prog(prog) {}

    // Menu "Save Setup As" (Ctrl+S) and "Load Setup" (Ctrl+L).
    void MenuSaveSetup_Click();
    void MenuLoadSetup_Click();

    // The file's text for the panel as it is now (CR LF line ends).
    std::string SetupText() const;

    // Reads a setup text and applies each value to its control as it is read, in file order.
    // The first item that is missing, has the wrong type or is refused by its control stops the
    // load there; everything applied before it stays applied. On a problem, lastKey is the last
    // key read before it ("" when none was).
    struct LoadResult {
        bool ok = false;
        std::string lastKey;
    };
    LoadResult ApplySetupText(const std::string& text);

    static constexpr char kFilter[] = "Setup Files (*.qrx)|*.qrx";

private:
    enum class ValueType { Boolean, Integer, Long };
    struct Value {
        ValueType type;
        std::function<std::int32_t()> get;
        // False when the control refuses the value.
        std::function<bool(std::int32_t)> set;
    };
    struct Group {
        std::string key;
        std::vector<Value> values;
    };
    std::vector<Group> groups() const;
    static std::optional<std::int32_t> convert(const SetupItem& item, ValueType type);
    void stopAcquisition();

    Program& m_prog;
};

}  // namespace quarnix
