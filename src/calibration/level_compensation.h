#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "calibration/calibration_store.h"
#include "calibration/comp_procedure.h"
#include "calibration/record_transfer.h"
#include "link/link_observer.h"
#include "platform/color.h"
#include "platform/ui/button.h"
#include "platform/ui/check_box.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/control_array.h"
#include "platform/ui/form.h"
#include "platform/ui/frame.h"
#include "platform/ui/label.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/text_box.h"
#include "util/one_based.h"

namespace quarnix {

class Program;

// The "Level and Timing Compensation" window: shows and edits the program's image of the
// instrument's 256-byte compensation record (CompRecord), loads it from and saves it to the
// instrument, restores the defaults and rebuilds the correction tables acquisition reads.
// The record logic lives in comp_record.cpp, the tolerance check in comp_check.cpp, the checks of
// typed values in comp_entries.cpp, and what keeps a calibration from being lost (the records of
// this session, the backups, export and import) in comp_recovery.cpp; RecordTransfer moves the
// record over the link and checks what a save left in the instrument.
// Without an instrument its Start, Load and Save buttons are disabled.
class LevelCompensation : public ui::Form, public LinkObserver {
public:
    using Column = ui::ControlArray<ui::TextBox, 0, 7>;
    static constexpr int kColumns = 14;
    static constexpr int kNominalRow = 7;
    static constexpr int kRecordMarker = 12345;

    explicit LevelCompensation(Program& prog);

    // Column c (0..13) of the compensation table: word 14 x row + c.
    Column& TableColumn(int c) { return *m_columns[static_cast<std::size_t>(c)]; }

    // The buttons' actions. Load and save report whether they completed (false after a refusal,
    // a declined question or a lost link). A record with an invalid marker is read up to three
    // times; if it stays invalid, a valid record of the same unit read earlier in this session, or
    // else its newest backup (when the user takes the offer), is used instead of the defaults. At
    // a connection (InitialLoad) values a failed save left for the same unit are kept.
    bool LoadValues();
    bool SaveValues();
    // The "Load Values from Scope" button: asks before it discards unsaved edits.
    bool LoadValues_Click();
    // The values shown differ from what the last load, save or restore put there.
    bool HasUnsavedEdits() const;
    void RestoreDefaults();
    void UnlockValues();

    int GetOsctune() const;
    void UpdateCompensationTable();
    void PackCompRecord();
    void ApplyCompRecord();
    void ShowCompDate();
    void UpdateNominalRow();
    void ClearFails(Color background);

    static bool WithinTolerance(const std::string& valueText, double nominal, double tolerance);
    bool CheckCompValues();
    void SanityCheck_Click();
    // The guided compensation run behind "Start".
    CompProcedure& Procedure() { return m_procedure; }
    const CompProcedure& Procedure() const { return m_procedure; }

    // Calibration menu: "Restore Saved Calibration...", "Export Calibration...", "Import Calibration...".
    void RestoreSavedCalibration();
    void ExportCalibration();
    void ImportCalibration();
    CalibrationBackups& Backups() { return m_backups; }

    // Why the values shown are not (or no longer) what the unit holds; shown under the table.
    enum class Notice { None, SaveFailed, StoredRecordDamaged, NotSaved, RunCancelled, RunFailed };
    Notice CurrentNotice() const { return m_notice; }
    void SetNotice(Notice notice);

    // A value the user typed outside its word's range (or no number) is refused at once: the
    // message names the field and the box gets its last valid value back. True when it refused.
    bool RefuseInvalidEntry(ui::TextBox& box);
    // Checks every open field as above (one message, for the first); false when one was refused.
    bool EntriesValid();
    // The values now shown are the valid ones a refused entry goes back to.
    void RememberShownValues();
    // The window closes when the procedure it was waiting for has ended.
    void CloseAfterRun();
    bool ConsumeCloseAfterRun() { return std::exchange(m_closeAfterRun, false); }

    // Refuses, telling the user, an action that needs the instrument when there is none.
    bool RefuseWithoutInstrument();
    void OnLinkLost() override { enableInstrumentActions(false); }
    void OnLinkConnected(const SerialDevice&) override { enableInstrumentActions(true); }

    // The normal background of the boxes (that of ADC_averages); failures turn red.
    Color NormalBackground() const { return ADC_averages.BackColor(); }
    static constexpr Color kFailColor = Rgb(255, 0, 0);

    // ---- The compensation table: rows 0..6 stored, row 7 the nominal expectation ----
    Column CH1_DAC_DC_x1{this, "CH1_DAC_DC_x1"};
    Column CH1_ADC_DC_x1{this, "CH1_ADC_DC_x1"};
    Column CH1_DAC_DC_x10{this, "CH1_DAC_DC_x10"};
    Column CH1_ADC_DC_x10{this, "CH1_ADC_DC_x10"};
    Column CH1_DAC_DC_inf{this, "CH1_DAC_DC_inf"};
    Column CH1_ADC_DC_inf{this, "CH1_ADC_DC_inf"};
    Column CH1_ADC_AC{this, "CH1_ADC_AC"};
    Column CH2_DAC_DC_x1{this, "CH2_DAC_DC_x1"};
    Column CH2_ADC_DC_x1{this, "CH2_ADC_DC_x1"};
    Column CH2_DAC_DC_x10{this, "CH2_DAC_DC_x10"};
    Column CH2_ADC_DC_x10{this, "CH2_ADC_DC_x10"};
    Column CH2_DAC_DC_inf{this, "CH2_DAC_DC_inf"};
    Column CH2_ADC_DC_inf{this, "CH2_ADC_DC_inf"};
    Column CH2_ADC_AC{this, "CH2_ADC_AC"};
    ui::ControlArray<ui::Label, 0, 7> RowLabel{this, "RowLabel"};
    ui::ControlArray<ui::Label, 0, 13> ColumnLabel{this, "ColumnLabel"};
    ui::ControlArray<ui::Label> ChannelLabel{this, "ChannelLabel"};

    // ---- Gains, tolerances, identity ----
    ui::Label LblGainCorrCH1{this, "LblGainCorrCH1"};
    ui::TextBox GainCorrCH1{this, "GainCorrCH1"};
    ui::Label LblGainCorrCH2{this, "LblGainCorrCH2"};
    ui::TextBox GainCorrCH2{this, "GainCorrCH2"};
    ui::Label LblGainCorrAvg{this, "LblGainCorrAvg"};
    ui::TextBox GainCorrAvg{this, "GainCorrAvg"};
    ui::Label LblGainTolerance{this, "LblGainTolerance"};
    ui::TextBox GainTolerance{this, "GainTolerance"};
    ui::Label LblDACTolerance{this, "LblDACTolerance"};
    ui::TextBox DACTolerance{this, "DACTolerance"};
    ui::Label LblADCTolerance{this, "LblADCTolerance"};
    ui::TextBox ADCTolerance{this, "ADCTolerance"};
    ui::Label LblSerialNumber{this, "LblSerialNumber"};
    ui::TextBox SerialNumber{this, "SerialNumber"};
    ui::Label LblCompDate{this, "LblCompDate"};
    ui::TextBox CompDate{this, "CompDate"};
    ui::TextBox CompTime{this, "CompTime"};
    ui::Label LblADC_averages{this, "LblADC_averages"};
    ui::TextBox ADC_averages{this, "ADC_averages"};

    // ---- Timing ----
    ui::Frame FrameTiming{this, "FrameTiming"};
    ui::Label LblTimebaseFactor{&FrameTiming, "LblTimebaseFactor"};
    ui::TextBox TimebaseFactor{&FrameTiming, "TimebaseFactor"};
    ui::Label LblTimebaseHint{&FrameTiming, "LblTimebaseHint"};
    ui::Label LblClockAdjust{&FrameTiming, "LblClockAdjust"};
    ui::ComboBox ClockAdjust{&FrameTiming, "ClockAdjust"};

    // ---- The compensation procedure's options and progress ----
    ui::ControlArray<ui::Label> OptionChannelLabel{this, "OptionChannelLabel"};
    ui::CheckBox CH1_DC_x1{this, "CH1_DC_x1"};
    ui::CheckBox CH1_DC_x10{this, "CH1_DC_x10"};
    ui::CheckBox CH1_DC_inf{this, "CH1_DC_inf"};
    ui::CheckBox CH1_AC{this, "CH1_AC"};
    ui::CheckBox CH2_DC_x1{this, "CH2_DC_x1"};
    ui::CheckBox CH2_DC_x10{this, "CH2_DC_x10"};
    ui::CheckBox CH2_DC_inf{this, "CH2_DC_inf"};
    ui::CheckBox CH2_AC{this, "CH2_AC"};
    ui::ProgressBar LevelCompensationProgress{this, "LevelCompensationProgress"};

    // Under the table: why the values shown still need saving, or what became of a run.
    ui::Label ValuesNotice{this, "ValuesNotice"};

    // ---- Actions ----
    ui::Button StartCompensation{this, "StartCompensation"};
    ui::Button SanityCheck{this, "SanityCheck"};
    ui::Button RestoreDefaultsButton{this, "RestoreDefaults"};
    ui::Button LoadValuesButton{this, "LoadValues"};
    ui::Button SaveValuesButton{this, "SaveValues"};
    ui::Button UnlockValuesButton{this, "UnlockValues"};

    // ---- Record image and form state ----
    OneBasedArray<int, 0> CompRecord{127, 0};
    bool InitialLoad = false;
    bool AskForSave = true;
    bool CompensationValid = false;
    int AvgCount = 20;
    int CompYear = 1900;
    int CompMonth = 0;
    int CompDay = 0;
    int CompHour = 0;
    int CompMinute = 0;

private:
    void setUpControls();
    void layOut();
    void wireEvents();
    // The boxes the unlock toggle opens and closes.
    void setEditable(bool editable);
    // Stops a running acquisition before the window uses the link.
    void stopAcquisition();
    void enableInstrumentActions(bool enabled);
    void form_QueryUnload(bool& cancel);
    double gainCorrAvgValue() const;

    // The image as the window's values would pack into it (PackCompRecord without storing).
    CompWords packedWords() const;
    static CompWords wordsOf(const RecordTransfer::Bytes& bytes);
    // The record into the image and the window, as a load does; the values shown are then the
    // ones "unsaved edits" are measured against.
    void takeRecord(const CompWords& words);
    // Reads the record, again while its marker is invalid (a noisy line), up to kReadTries times.
    std::optional<RecordTransfer::Bytes> readRecord();
    // A valid record of the unit: kept for this session and backed up.
    void keepValidRecord(const CompWords& words);
    // The record read is not valid: the session's or a backup's instead. False when neither is.
    bool replaceInvalidRecord(int serial);
    // Asks, and saves the values shown with the verified save. True when saved.
    bool offerSave(const std::string& text);
    void wireEntryChecks();
    std::vector<ui::TextBox*> entryBoxes();
    // The check behind RefuseInvalidEntry; `tell`: with its message.
    bool entryRefused(ui::TextBox& box, bool tell);
    void layOutNotice(int top);

    static constexpr int kReadTries = 3;

    Program& m_prog;
    std::array<Column*, kColumns> m_columns;
    CompProcedure m_procedure{m_prog, *this};
    CalibrationBackups m_backups;
    // Valid records read from or verified in a unit this session, by serial number.
    std::map<int, CompWords> m_sessionRecords;
    // The unit (serial number) the values shown still have to be saved into.
    std::optional<int> m_pendingSerial;
    CompWords m_shownWords{};
    Notice m_notice = Notice::None;
    std::map<const ui::TextBox*, std::string> m_lastValid;
    bool m_closeAfterRun = false;
};

}  // namespace quarnix
