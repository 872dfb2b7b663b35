// The checks of values typed into the compensation window (LevelCompensation's entry checks):
// every stored field takes only numbers inside the range of the word it is saved in.
#include <charconv>
#include <cmath>
#include <string>

#include "calibration/level_compensation.h"
#include "program.h"
#include "util/number_format.h"

namespace quarnix {

namespace {

struct EntryRule {
    std::string name;
    double low;
    double high;
    bool whole;
};

// The whole text as one number (a comma may stand for the point); nothing for anything else.
std::optional<double> strictNumber(std::string text) {
    const std::size_t first = text.find_first_not_of(' ');
    const std::size_t last = text.find_last_not_of(' ');
    if (first == std::string::npos) return std::nullopt;
    text = text.substr(first, last - first + 1);
    for (char& c : text)
        if (c == ',') c = '.';
    if (!text.empty() && text.front() == '+') text.erase(0, 1);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string rangeText(const EntryRule& rule) {
    if (rule.whole)
        return "a whole number from " + std::to_string(static_cast<int>(rule.low)) + " to " +
               std::to_string(static_cast<int>(rule.high));
    return "a number from " + FormatShortest(rule.low) + " to " + FormatShortest(rule.high);
}

}  // namespace

namespace {

std::optional<EntryRule> ruleFor(const LevelCompensation& window, const ui::TextBox& box) {
    for (int c = 0; c < LevelCompensation::kColumns; ++c) {
        for (int row = 0; row < LevelCompensation::kNominalRow; ++row) {
            if (&const_cast<LevelCompensation&>(window).TableColumn(c)[row] != &box) continue;
            // Offset-DAC codes are 12 bits, converter readings 10 bits.
            const bool dac = c % 7 == 0 || c % 7 == 2 || c % 7 == 4;
            return EntryRule{box.AccessibleName(), 0, dac ? 4095.0 : 1023.0, true};
        }
    }
    if (&box == &window.GainCorrAvg) return EntryRule{"Avg. gain correction", 0.9, 1.1, false};
    if (&box == &window.TimebaseFactor) return EntryRule{"Clock correction factor", 0.99, 1.01, false};
    if (&box == &window.GainTolerance) return EntryRule{"Gain tolerance (%)", 0, 100, true};
    if (&box == &window.DACTolerance) return EntryRule{"DAC tolerance (%)", 0, 100, true};
    if (&box == &window.ADCTolerance) return EntryRule{"ADC tolerance (%)", 0, 100, true};
    if (&box == &window.ADC_averages) return EntryRule{"Averaging", 1, 100, true};
    return std::nullopt;
}

bool acceptable(const EntryRule& rule, const std::string& text) {
    const std::optional<double> value = strictNumber(text);
    return value && *value >= rule.low && *value <= rule.high && (!rule.whole || *value == std::floor(*value));
}

}  // namespace

std::vector<ui::TextBox*> LevelCompensation::entryBoxes() {
    std::vector<ui::TextBox*> boxes;
    for (int c = 0; c < kColumns; ++c)
        for (int row = 0; row < kNominalRow; ++row) boxes.push_back(&TableColumn(c)[row]);
    for (ui::TextBox* box :
         {&GainCorrAvg, &TimebaseFactor, &GainTolerance, &DACTolerance, &ADCTolerance, &ADC_averages})
        boxes.push_back(box);
    return boxes;
}

void LevelCompensation::wireEntryChecks() {
    for (ui::TextBox* box : entryBoxes()) box->LostFocus = [this, box] { RefuseInvalidEntry(*box); };
}

void LevelCompensation::RememberShownValues() {
    for (ui::TextBox* box : entryBoxes()) m_lastValid[box] = box->Text();
}

bool LevelCompensation::entryRefused(ui::TextBox& box, bool tell) {
    const std::optional<EntryRule> rule = ruleFor(*this, box);
    if (!rule) return false;
    const auto last = m_lastValid.find(&box);
    // What a load or a run showed is no entry of the user's, whatever it is.
    const bool shownByProgram = last != m_lastValid.end() && last->second == box.Text();
    if (shownByProgram || acceptable(*rule, box.Text())) {
        m_lastValid[&box] = box.Text();
        return false;
    }
    if (tell)
        m_prog.Dlg.MessageBox(rule->name + ": \"" + box.Text() + "\" is not accepted.\r\n\r\nPlease enter " +
                                  rangeText(*rule) + ". The last valid value is put back.",
                              MessageButtons::Ok, "Level and Timing Compensation", MessageIcon::Warning);
    if (last != m_lastValid.end()) box.setText(last->second);
    return true;
}

bool LevelCompensation::RefuseInvalidEntry(ui::TextBox& box) { return entryRefused(box, true); }

bool LevelCompensation::EntriesValid() {
    bool valid = true;
    for (ui::TextBox* box : entryBoxes()) {
        // Only what the user can type: locked boxes hold what a load or a run put there.
        if (box->Locked() || !box->Enabled()) continue;
        if (entryRefused(*box, valid)) valid = false;
    }
    return valid;
}

}  // namespace quarnix
