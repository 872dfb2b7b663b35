#include "calibration/level_compensation.h"

#include <string>

#include "program.h"
#include "util/number_format.h"

namespace quarnix {

namespace {

constexpr const char* kColumnHeadings[7] = {"DAC DC 1x",  "ADC DC 1x",  "DAC DC 10x", "ADC DC 10x",
                                            "DAC DC inf", "ADC DC inf", "ADC AC"};
constexpr const char* kRowLabels[8] = {"max", "", "", "", "", "", "min", "nominal"};
constexpr char kTitle[] = "Level and Timing Compensation";

// Grid of the table, in twips.
constexpr int kTableLeft = 900;
constexpr int kTableTop = 840;
constexpr int kCellWidth = 750;
constexpr int kCellHeight = 285;
constexpr int kChannelGap = 180;

// Columns 7 to 13 move right by the channel gap: column 6 starts at 900 + 6 x 750 = 5400, column 7
// at 6150 + 180 = 6330.
int cellLeft(int column) { return kTableLeft + column * kCellWidth + (column >= 7 ? kChannelGap : 0); }

void placeLabelledBox(ui::Label& label, ui::TextBox& box, const std::string& caption, int left, int top) {
    label.setCaption(caption);
    label.setGeometry(left, top + 30, 2000, 255);
    box.setGeometry(left + 2050, top, 1000, 285);
}

}  // namespace

LevelCompensation::LevelCompensation(Program& prog)
    : ui::Form("LevelCompensation"),
      m_prog(prog),
      m_columns{&CH1_DAC_DC_x1,  &CH1_ADC_DC_x1,  &CH1_DAC_DC_x10, &CH1_ADC_DC_x10, &CH1_DAC_DC_inf,
                &CH1_ADC_DC_inf, &CH1_ADC_AC,     &CH2_DAC_DC_x1,  &CH2_ADC_DC_x1,  &CH2_DAC_DC_x10,
                &CH2_ADC_DC_x10, &CH2_DAC_DC_inf, &CH2_ADC_DC_inf, &CH2_ADC_AC},
      m_backups(CalibrationBackups::FolderIn(prog.DataFolder)) {
    setUpControls();
    layOut();
    wireEvents();
    m_prog.Link.AddObserver(*this);
}

void LevelCompensation::enableInstrumentActions(bool enabled) {
    for (ui::Button* button : {&StartCompensation, &LoadValuesButton, &SaveValuesButton}) button->setEnabled(enabled);
}

// True means refused. The port itself is asked, so the answer does not rest on whether the buttons
// are enabled.
bool LevelCompensation::RefuseWithoutInstrument() {
    if (m_prog.Port.IsOpen()) return false;
    m_prog.Dlg.MessageBox("This function is only available when the oscilloscope is connected!", MessageButtons::Ok,
                          "Level and Timing Compnesation", MessageIcon::None);
    return true;
}

namespace {

// What a screen reader calls a table row: its label, and for the unlabelled rows between "max" and
// "min" their place from "max", as the eye counts them.
std::string rowName(int row) {
    if (*kRowLabels[row]) return kRowLabels[row];
    static const char* const kOrdinals[] = {"", "2nd", "3rd", "4th", "5th", "6th"};
    return std::string(kOrdinals[row]) + " from max";
}

}  // namespace

void LevelCompensation::setUpControls() {
    setCaption(kTitle);
    setBorderStyle(ui::BorderStyle::FixedDialog);
    setMinButton(false);
    setMaxButton(false);
    setShowInTaskbar(false);
    for (int c = 0; c < kColumns; ++c) {
        ColumnLabel[c].setCaption(kColumnHeadings[c % 7]);
        ColumnLabel[c].setAlignment(ui::Alignment::Center);
        for (int row = 0; row <= kNominalRow; ++row) {
            ui::TextBox& box = TableColumn(c)[row];
            box.setAlignment(ui::Alignment::Center);
            box.setBackColor(kWindowBackground);
            const std::string cell =
                std::string("CH") + (c < 7 ? "1 " : "2 ") + kColumnHeadings[c % 7] + ", " + rowName(row);
            box.setToolTipText(cell);
            // The grid's headings are labels a screen reader cannot tie to a cell; the cell says it.
            box.setAccessibleName(cell);
        }
    }
    for (int row = 0; row <= kNominalRow; ++row) RowLabel[row].setCaption(kRowLabels[row]);
    ChannelLabel[1].setCaption("CH1");
    ChannelLabel[1].setForeColor(Rgb(255, 0, 0));
    ChannelLabel[2].setCaption("CH2");
    ChannelLabel[2].setForeColor(Rgb(0, 0, 255));
    // The procedure's options: a row per channel, headed by the channel.
    OptionChannelLabel[1].setCaption("CH1");
    OptionChannelLabel[1].setForeColor(Rgb(255, 0, 0));
    OptionChannelLabel[2].setCaption("CH2");
    OptionChannelLabel[2].setForeColor(Rgb(0, 0, 255));
    for (ui::TextBox* box : {&GainCorrCH1, &GainCorrCH2, &GainCorrAvg, &GainTolerance, &DACTolerance, &ADCTolerance,
                             &SerialNumber, &CompDate, &CompTime, &ADC_averages, &TimebaseFactor})
        box->setBackColor(kWindowBackground);
    SerialNumber.setText("12345");
    ADC_averages.setText("20");
    FrameTiming.setCaption("Timing");
    LblTimebaseFactor.setCaption("Clock correction factor:");
    LblTimebaseHint.setCaption("0.99 ...1.01");
    LblClockAdjust.setCaption("Sample clock adjust:");
    for (const char* entry : {"-3", "-2", "-1", "0", "+1"}) ClockAdjust.AddItem(entry);
    const std::pair<ui::CheckBox*, const char*> options[] = {
        {&CH1_DC_x1, "DC, 1x"}, {&CH1_DC_x10, "DC, 10x"}, {&CH1_DC_inf, "DC, inf"}, {&CH1_AC, "AC"},
        {&CH2_DC_x1, "DC, 1x"}, {&CH2_DC_x10, "DC, 10x"}, {&CH2_DC_inf, "DC, inf"}, {&CH2_AC, "AC"}};
    for (const auto& [box, caption] : options) {
        box->setCaption(caption);
        // Both rows have the same captions; the channel heads the row on screen only.
        box->setAccessibleName(std::string(box->Name().substr(0, 3)) + " " + caption);
        box->setValue(1);
    }
    for (ui::CheckBox* box : {&CH2_DC_x1, &CH2_DC_x10, &CH2_DC_inf, &CH2_AC}) box->setEnabled(false);
    LevelCompensationProgress.setRange(0, 53);
    StartCompensation.setCaption("Start");
    SanityCheck.setCaption("Sanity-Check Values");
    RestoreDefaultsButton.setCaption("Restore Defaults");
    LoadValuesButton.setCaption("Load Values from Scope");
    SaveValuesButton.setCaption("Save Values to Scope");
    UnlockValuesButton.setCaption("Unlock Comp Values");
    for (ui::TextBox* box : {&GainCorrCH1, &GainCorrCH2, &SerialNumber, &CompDate, &CompTime}) {
        box->setEnabled(false);
        box->setLocked(true);
    }
    for (int c = 0; c < kColumns; ++c) {
        TableColumn(c)[kNominalRow].setEnabled(false);
        TableColumn(c)[kNominalRow].setLocked(true);
    }
    setEditable(false);
}

void LevelCompensation::layOut() {
    ChannelLabel[1].setGeometry(cellLeft(0), 60, 7 * kCellWidth, 255);
    ChannelLabel[2].setGeometry(cellLeft(7), 60, 7 * kCellWidth, 255);
    // Headings take two lines ("DAC DC" over "1x").
    for (int c = 0; c < kColumns; ++c) {
        ColumnLabel[c].setGeometry(cellLeft(c), 330, kCellWidth - 30, 480);
        for (int row = 0; row <= kNominalRow; ++row)
            TableColumn(c)[row].setGeometry(cellLeft(c), kTableTop + row * kCellHeight, kCellWidth - 30, kCellHeight);
    }
    for (int row = 0; row <= kNominalRow; ++row)
        RowLabel[row].setGeometry(120, kTableTop + row * kCellHeight + 30, kTableLeft - 150, 255);

    const int top = kTableTop + 8 * kCellHeight + 240;
    placeLabelledBox(LblGainCorrCH1, GainCorrCH1, "CH1 gain correction:", 120, top);
    placeLabelledBox(LblGainCorrCH2, GainCorrCH2, "CH2 gain correction:", 120, top + 360);
    placeLabelledBox(LblGainCorrAvg, GainCorrAvg, "Avg. gain correction:", 120, top + 720);
    placeLabelledBox(LblGainTolerance, GainTolerance, "Gain tolerance (%):", 3600, top);
    placeLabelledBox(LblDACTolerance, DACTolerance, "DAC tolerance (%):", 3600, top + 360);
    placeLabelledBox(LblADCTolerance, ADCTolerance, "ADC tolerance (%):", 3600, top + 720);
    placeLabelledBox(LblSerialNumber, SerialNumber, "Serial Number:", 7200, top);
    placeLabelledBox(LblCompDate, CompDate, "Compensation Date:", 7200, top + 360);
    // The date needs more room than the other boxes: "2016-12-02".
    CompDate.setGeometry(7200 + 2050, top + 360, 1250, 285);
    CompTime.setGeometry(7200 + 3350, top + 360, 700, 285);
    CompDate.setAccessibleName("Compensation date");
    CompTime.setAccessibleName("Compensation time");
    placeLabelledBox(LblADC_averages, ADC_averages, "Averaging:", 7200, top + 720);

    FrameTiming.setGeometry(120, top + 1140, 6600, 1000);
    LblTimebaseFactor.setGeometry(120, 300, 2300, 255);
    TimebaseFactor.setGeometry(2470, 270, 1000, 285);
    LblTimebaseHint.setGeometry(3550, 300, 1400, 255);
    LblClockAdjust.setGeometry(120, 650, 2300, 255);
    ClockAdjust.setGeometry(2470, 620, 1000, 315);

    const int optionsTop = top + 1140;
    ui::CheckBox* ch1[] = {&CH1_DC_x1, &CH1_DC_x10, &CH1_DC_inf, &CH1_AC};
    ui::CheckBox* ch2[] = {&CH2_DC_x1, &CH2_DC_x10, &CH2_DC_inf, &CH2_AC};
    for (int ch = 1; ch <= 2; ++ch) OptionChannelLabel[ch].setGeometry(7200, optionsTop + (ch - 1) * 300, 420, 255);
    for (int i = 0; i < 4; ++i) {
        ch1[i]->setGeometry(7650 + i * 1040, optionsTop, 1000, 255);
        ch2[i]->setGeometry(7650 + i * 1040, optionsTop + 300, 1000, 255);
    }

    const int buttonsTop = top + 2300;
    ui::Button* buttons[] = {&StartCompensation, &SanityCheck,      &RestoreDefaultsButton,
                             &LoadValuesButton,  &SaveValuesButton, &UnlockValuesButton};
    // Two rows of three: the captions need more room than a sixth of the window.
    for (int i = 0; i < 6; ++i) buttons[i]->setGeometry(120 + (i % 3) * 2700, buttonsTop + (i / 3) * 500, 2600, 420);
    LevelCompensationProgress.setGeometry(120, buttonsTop + 1100, cellLeft(13) + kCellWidth - 120, 255);
    // Two lines: the notices name the button that helps.
    ValuesNotice.setGeometry(120, buttonsTop + 1450, cellLeft(13) + kCellWidth - 120, 480);
    setSize(cellLeft(13) + kCellWidth + 300, buttonsTop + 1450 + 480 + 240);
}

void LevelCompensation::wireEvents() {
    OnLoad = [this] {
        stopAcquisition();
        RestoreDefaults();
    };
    OnActivate = [this] {
        // Shown again while its run goes on (a prompt's return): the run's results stay.
        if (m_procedure.Running()) return;
        stopAcquisition();
        ApplyCompRecord();
        AskForSave = true;
    };
    OnQueryUnload = [this](bool& cancel, ui::UnloadMode) { form_QueryUnload(cancel); };
    ClockAdjust.Click = [this] { CompRecord[109] = ClockAdjust.ListIndex(); };
    RestoreDefaultsButton.Click = [this] { RestoreDefaults(); };
    LoadValuesButton.Click = [this] { LoadValues_Click(); };
    SaveValuesButton.Click = [this] { SaveValues(); };
    UnlockValuesButton.Click = [this] { UnlockValues(); };
    SanityCheck.Click = [this] { SanityCheck_Click(); };
    StartCompensation.Click = [this] { m_procedure.Start(); };
    wireEntryChecks();
    const std::pair<ui::CheckBox*, ui::CheckBox*> mirrored[] = {
        {&CH1_DC_x1, &CH2_DC_x1}, {&CH1_DC_x10, &CH2_DC_x10}, {&CH1_DC_inf, &CH2_DC_inf}, {&CH1_AC, &CH2_AC}};
    // Plain names, not a structured binding: older compilers cannot capture bindings.
    for (const auto& pair : mirrored) {
        ui::CheckBox* from = pair.first;
        ui::CheckBox* to = pair.second;
        from->Click = [from, to] { to->setValue(from->Value()); };
    }
}

void LevelCompensation::form_QueryUnload(bool& cancel) {
    // The window lives for the whole run; closing only hides it and keeps unsaved edits.
    cancel = true;
    if (m_procedure.Running()) {
        // Hidden, the run would go on with its prompts and no window behind them: it is cancelled
        // (the program ending does not ask), and the window closes once the run has unwound.
        if (!m_prog.Exiting &&
            m_prog.Dlg.MessageBox("The compensation run is still going on.\r\n\r\nDo you want to cancel it? Nothing "
                                  "is saved, and the values from before the run are shown again.",
                                  MessageButtons::YesNo, kTitle, MessageIcon::Question) != MessageResult::Yes)
            return;
        m_procedure.Cancel();
        CloseAfterRun();
        return;
    }
    // Closed straight from a box: a refused value goes back before it reaches the image.
    if (!m_prog.Exiting) {
        EntriesValid();
        PackCompRecord();
    }
    Hide();
}

void LevelCompensation::CloseAfterRun() { m_closeAfterRun = true; }

void LevelCompensation::stopAcquisition() {
    MainPanel& panel = m_prog.MainPanel;
    if (!panel.ScanRunning) return;
    panel.StopScan.Click();
    panel.ScanRunning = false;
    // Opened inside the loop's wait, the Stop button may have left its command to the loop, which
    // cannot run while this window is open; and what the interrupted exchange still had on the
    // wire must not be read as the reply to a load or save.
    m_prog.Link.StopInstrument();
}

// Enabled and Locked change together. UnlockValues takes the lock of GainCorrAvg as the state of
// the whole group, so that box must stay in this list. The row loop stops before kNominalRow,
// whose cells are computed.
void LevelCompensation::setEditable(bool editable) {
    auto set = [editable](ui::Control& control) { control.setEnabled(editable); };
    for (ui::TextBox* box : {&GainCorrAvg, &TimebaseFactor, &GainTolerance, &DACTolerance, &ADCTolerance}) {
        set(*box);
        box->setLocked(!editable);
    }
    set(ClockAdjust);
    for (int c = 0; c < kColumns; ++c) {
        for (int row = 0; row < kNominalRow; ++row) {
            set(TableColumn(c)[row]);
            TableColumn(c)[row].setLocked(!editable);
        }
    }
}

// Here editable is the state before the click. The caption names what the next click will do:
// boxes that were open are closed now, and the button then offers to unlock them.
void LevelCompensation::UnlockValues() {
    const bool editable = !GainCorrAvg.Locked();
    UnlockValuesButton.setCaption(editable ? "Unlock Comp Values" : "Lock Comp Values");
    setEditable(!editable);
}

void LevelCompensation::RestoreDefaults() {
    if (!m_prog.SuppressPlot &&
        m_prog.Dlg.MessageBox("Do you really want to restore all values to their default?", MessageButtons::YesNo,
                              "Restore Defaults", MessageIcon::Question) != MessageResult::Yes)
        return;
    AvgCount = 20;
    CompYear = 1900;
    CompMonth = CompDay = CompHour = CompMinute = 0;
    ShowCompDate();
    for (ui::TextBox* box : {&GainTolerance, &DACTolerance, &ADCTolerance}) box->setText("5");
    for (ui::TextBox* box : {&GainCorrCH1, &GainCorrCH2, &GainCorrAvg, &TimebaseFactor}) box->setText("1.00000");
    UpdateNominalRow();
    for (int c = 0; c < kColumns; ++c)
        for (int row = 0; row < kNominalRow; ++row) TableColumn(c)[row].setText(TableColumn(c)[kNominalRow].Text());
    ClearFails(NormalBackground());
    ClockAdjust.setListIndex(2);
    RememberShownValues();
    // Start-up's defaults are the values nothing has changed yet; the button's are an edit.
    if (m_prog.SuppressPlot) m_shownWords = packedWords();
}

// Keeps the divisions in UpdateNominalRow and UpdateCompensationTable finite: a loaded word 98 of
// 0 puts a zero gain in the box, yet both then work with 1.0.
double LevelCompensation::gainCorrAvgValue() const {
    // The tables divide by it; 0 (refused when typed) must not reach them from elsewhere either.
    const double g = ParseNumber(GainCorrAvg.Text());
    return g == 0 ? 1.0 : g;
}

}  // namespace quarnix
