/*
 * Measures the waveform rows in TraceData for two channels and shows the results as texts.
 * UpdateMeasurements picks the valid rows, lets measureChannel fill m_texts and the annotation
 * levels and edges in Program, then has showChannel copy the ticked rows to the boxes and raises
 * Computed. Measuring and showing are separate steps because a visible DMM window needs values
 * even from a channel this window leaves blank. ConnectMainPanel installs the hooks through which
 * the main panel reaches this form.
 */
#include "analysis/measurements.h"

#include <algorithm>

#include "display/panel_scales.h"
#include "program.h"
#include "util/trace_columns.h"

namespace quarnix {

namespace {

// Rows of TraceData measured: the scope record shown with "full record", or the roll window.
constexpr int kScopeRecordRows = 800;
constexpr int kRollRecordRows = 200;

}  // namespace

// The two lists name the 13 quantities in the same order, because showChannel uses one row number
// for tick box, result box and text; a new quantity goes to the same place in both.
Measurements::Measurements(Program& prog)
    : ui::Form("Measurements"),
      m_prog(prog),
      m_enableBoxes{&MeasureLow,       &MeasureHigh,     &MeasureMid,      &MeasureDCMean, &MeasureAmplitude,
                    &MeasureACRMS,     &MeasureRiseTime, &MeasureFallTime, &MeasurePeriod, &MeasureFrequency,
                    &MeasureDutyCycle, &MeasurePosWidth, &MeasureNegWidth},
      m_resultBoxes{&LowCH,      &HighCH,   &MidCH,       &DCMeanCH,    &AmplitudeCH, &ACRMSCH,   &RiseTimeCH,
                    &FallTimeCH, &PeriodCH, &FrequencyCH, &DutyCycleCH, &PosWidthCH,  &NegWidthCH} {
    setUpControls();
    layOut();
    wireEvents();
}

void Measurements::wireEvents() {
    SelectAll.Click = [this] { SelectAll_Click(); };
    UnselectAll.Click = [this] { UnselectAll_Click(); };
    UpdateValues.Click = [this] { UpdateMeasurements(); };
    OnLoad = [this] { Form_Load(); };
    OnQueryUnload = [this](bool& cancel, ui::UnloadMode mode) {
        if (mode != ui::UnloadMode::UserClose) return;
        cancel = true;
        Hide();
    };
}

void Measurements::ConnectMainPanel() {
    MeasurementHooks& hooks = m_prog.MainPanel.Meas;
    // The DMM window may have set its own Init choices already; keep them.
    hooks.InitChoices = [this, previous = hooks.InitChoices] {
        if (previous) previous();
        Trf_Thresholds.setListIndex(0);
    };
    // These four replace whatever was set before and, like InitChoices, hold a pointer to this
    // form, so it must outlive their use.
    hooks.ClearMeasurements = [this] { ClearMeasurements(); };
    hooks.UpdateMeasurements = [this] { UpdateMeasurements(); };
    hooks.Annotate = [this](int channel) { return Annotate[channel].Checked(); };
    hooks.EnableMeas = [this](int channel, bool enabled) { EnableMeas[channel].setEnabled(enabled); };
}

void Measurements::Form_Load() {
    const int index = Trf_Thresholds.ListIndex();
    if (index < 0 || index > 1) Trf_Thresholds.setListIndex(0);
}

void Measurements::SelectAll_Click() {
    for (ui::CheckBox* box : m_enableBoxes) box->setValue(1);
}

void Measurements::UnselectAll_Click() {
    for (ui::CheckBox* box : m_enableBoxes) box->setValue(0);
}

// Blanks only what is displayed; m_texts and m_overRange keep the last measurement.
void Measurements::ClearMeasurements() {
    for (int row = 0; row < kMeasurementRows; ++row)
        for (int ch = 1; ch <= 2; ++ch) ResultBox(row, ch).setText("");
    for (int ch = 1; ch <= 2; ++ch) OverRangeCH[ch].setVisible(false);
}

bool Measurements::channelActive(int channel) const {
    return EnableMeas[channel].Checked() && m_prog.MainPanel.ShowChan[channel].Checked();
}

MeasuredRows Measurements::measuredRows() const {
    // Without a held record the range is 1 to 0, which measureChannel counts as no samples.
    if (m_prog.MainPanel.ScopeMode.Value()) return {1, m_prog.ScopeRecordHeld ? kScopeRecordRows : 0};
    // The roll window fills from its right end; the rows before its first sample are empty.
    const int firstHeld = m_prog.ViewPoints + 2 - m_prog.RollSamplesHeld;
    // With ViewPoints at 199 and 50 samples held, firstHeld is 151 and rows 151 to 200 are those
    // 50 samples; a firstHeld below 1 is raised to row 1.
    return {std::max(1, firstHeld), kRollRecordRows};
}

void Measurements::UpdateMeasurements() {
    const bool dmmVisible = m_prog.DMM_Display.Visible();
    const MeasuredRows rows = measuredRows();
    for (int ch = 1; ch <= 2; ++ch) {
        const int col = TraceColumn::ChannelY(ch);
        // Reset even for a channel that is not measured below, so that no edges of an earlier
        // record remain.
        m_prog.AnnotEdge1[col] = -1;
        m_prog.AnnotEdge2[col] = -1;
        m_prog.AnnotEdge3[col] = -1;
        // The DMM read-out may show either channel, so it needs both.
        if (channelActive(ch) || dmmVisible) {
            measureChannel(ch, rows);
            m_overRange[static_cast<std::size_t>(ch)] = m_prog.ChannelOverRange[ch].Any();
        }
    }
    for (int ch = 1; ch <= 2; ++ch) showChannel(ch);
    Computed();
}

void Measurements::measureChannel(int channel, MeasuredRows rows) {
    const int col = TraceColumn::ChannelY(channel);
    // Every value of a channel comes from these same rows, taken at one moment.
    const int count = std::max(0, rows.last - rows.first + 1);
    // The table has one row even for an empty range; the count of 0, passed separately, still
    // tells MeasureWaveform that there are no samples.
    OneBasedTable<double> samples{std::max(count, 1), 1};
    for (int i = 1; i <= count; ++i) samples(i, 1) = m_prog.TraceData(rows.first + i - 1, col);
    const WaveformResult r =
        MeasureWaveform(samples, 1, count, Trf_Thresholds.ListIndex(), m_prog.MainPanel.FrontEnd.ScaleFactorY());
    // With no samples the previous levels stay, while the edges below are overwritten in either
    // case.
    if (r.Samples > 0) {
        m_prog.AnnotLow[col] = r.Low;
        m_prog.AnnotMid[col] = r.Mid;
        m_prog.AnnotHigh[col] = r.High;
    }
    // Edges are counted from the first copied row: with rows.first at 151, position 10.5 becomes
    // row 160.5. Zero and negative values are not positions and pass through unshifted.
    const int shift = rows.first - 1;
    auto row = [shift](double position) { return position > 0 ? position + shift : position; };
    m_prog.AnnotEdge1[col] = row(r.Edge1);
    m_prog.AnnotEdge2[col] = row(r.Edge2);
    m_prog.AnnotEdge3[col] = row(r.Edge3);
    const ChannelScale scale{VoltsPerUnit(m_prog, channel), m_prog.MainPanel.GetGndPos(channel),
                             m_prog.SecondsPerSample};
    // Stored whether or not the rows are ticked; showChannel makes the selection.
    m_texts[static_cast<std::size_t>(channel)] = MeasurementTexts(r, scale);
}

void Measurements::showChannel(int channel) {
    const bool active = channelActive(channel);
    const auto& texts = m_texts[static_cast<std::size_t>(channel)];
    for (int row = 0; row < kMeasurementRows; ++row) {
        const bool shown = active && EnableBox(row).Checked();
        ResultBox(row, channel).setText(shown ? texts[static_cast<std::size_t>(row)] : "");
    }
    OverRangeCH[channel].setVisible(active && ResultOverRange(channel));
}

}  // namespace quarnix
