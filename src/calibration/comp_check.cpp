// The tolerance check of the compensation values (LevelCompensation's sanity check).
#include <cmath>

#include "calibration/level_compensation.h"
#include "program.h"
#include "util/number_format.h"

namespace quarnix {

// The tolerance is a fraction of the nominal value: with a nominal of 2000 and 0.05, values from
// about 1900 to 2100 pass. A nominal of practically zero fails at once, since the division would
// have no useful result.
bool LevelCompensation::WithinTolerance(const std::string& valueText, double nominal, double tolerance) {
    if (std::fabs(nominal) <= 1e-10) return false;
    return std::fabs(ParseNumber(valueText) / nominal - 1) <= tolerance;
}

void LevelCompensation::ClearFails(Color background) {
    for (ui::TextBox* box : {&GainCorrCH1, &GainCorrCH2, &GainCorrAvg, &TimebaseFactor}) box->setBackColor(background);
    for (int c = 0; c < kColumns; ++c)
        for (int row = 0; row < kNominalRow; ++row) TableColumn(c)[row].setBackColor(background);
}

// Marks every value that fails instead of stopping at the first, so the user sees them all in one
// run. Old marks are cleared first, and the nominal row is updated before the table loop reads it.
bool LevelCompensation::CheckCompValues() {
    bool passed = true;
    ClearFails(NormalBackground());
    // The boxes hold percent, so 5 becomes 0.05.
    const double gainTol = ParseNumber(GainTolerance.Text()) / 100;
    const double dacTol = ParseNumber(DACTolerance.Text()) / 100;
    const double adcTol = ParseNumber(ADCTolerance.Text()) / 100;
    UpdateNominalRow();
    auto check = [&](ui::TextBox& box, double nominal, double tolerance) {
        if (WithinTolerance(box.Text(), nominal, tolerance)) return;
        box.setBackColor(kFailColor);
        passed = false;
    };
    for (ui::TextBox* box : {&GainCorrCH1, &GainCorrCH2, &GainCorrAvg}) check(*box, 1, gainTol);
    check(TimebaseFactor, 1, 0.01);
    // Open inputs drift more: the DC inf columns get four times the tolerance.
    const double tolerances[7] = {dacTol, adcTol, dacTol, adcTol, 4 * dacTol, 4 * adcTol, adcTol};
    // The tolerances repeat every seven columns: with a DAC tolerance of 5 %, column 4 is allowed
    // 20 % and column 0 only 5 %.
    for (int row = 0; row <= 6; ++row) {
        for (int c = 0; c < kColumns; ++c) {
            Column& column = TableColumn(c);
            check(column[row], ParseNumber(column[kNominalRow].Text()), tolerances[c % 7]);
        }
    }
    return passed;
}

// After a failed check the compensation table is not updated here.
void LevelCompensation::SanityCheck_Click() {
    if (CheckCompValues()) {
        // Checked values are used for the next record at once, saved or not.
        UpdateCompensationTable();
        m_prog.Dlg.MessageBox("All values are within specified tolerances!", MessageButtons::Ok,
                              "Sanity Check - PASSED", MessageIcon::Information);
    } else {
        m_prog.Dlg.MessageBox(
            "Some values (marked in red) are are outside the expected tolerance.\r\n\r\nPlease "
            "re-run compensation!",
            MessageButtons::Ok, "Sanity Check - FAILED", MessageIcon::Warning);
    }
}

}  // namespace quarnix
