#pragma once

#include <array>
#include <string>

#include "analysis/waveform_measurements.h"
#include "platform/ui/button.h"
#include "platform/ui/check_box.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/control_array.h"
#include "platform/ui/event.h"
#include "platform/ui/form.h"
#include "platform/ui/label.h"
#include "platform/ui/text_box.h"

namespace quarnix {

class Program;

// The TraceData rows a computation measures, first..last.
struct MeasuredRows {
    int first = 1;
    int last = 0;
};

// "Waveform Measurements": thirteen level and timing results per channel from the displayed
// record, the levels and edges the plot annotates, and the texts the DMM read-out shows.
// Closing it only hides it, so its ticks, threshold choice and texts persist.
class Measurements : public ui::Form {
public:
    explicit Measurements(Program& prog);

    // Attaches the main window's hooks; the main window is built after this one.
    void ConnectMainPanel();

    // Computes both channels from TraceData, shows the results and publishes the annotations.
    void UpdateMeasurements();
    // Empties all 26 result boxes.
    void ClearMeasurements();
    void SelectAll_Click();
    void UnselectAll_Click();

    // The last text computed for a channel (1, 2) and row (MeasurementRow, the DMM's list order
    // 0..12), whether or not its box shows it; "" before the first computation.
    const std::string& ResultText(int channel, int row) const {
        return m_texts[static_cast<std::size_t>(channel)][static_cast<std::size_t>(row)];
    }
    // Whether the last computation of a channel (1, 2) came from a record (or roll window) that
    // reached the converter's limits.
    bool ResultOverRange(int channel) const { return m_overRange[static_cast<std::size_t>(channel)]; }
    // Raised at the end of every UpdateMeasurements: the DMM read-out takes its text then.
    ui::Event<> Computed;

    ui::ControlArray<ui::CheckBox> EnableMeas{this, "EnableMeas"};
    ui::ControlArray<ui::CheckBox> Annotate{this, "Annotate"};
    // "over range" above a channel's column while its values come from a clipped record.
    ui::ControlArray<ui::Label> OverRangeCH{this, "OverRangeCH"};
    ui::Label LabelLevel{this, "LabelLevel"};
    ui::Label LabelTime{this, "LabelTime"};
    ui::ComboBox Trf_Thresholds{this, "Trf_Thresholds"};

    ui::CheckBox MeasureLow{this, "MeasureLow"};
    ui::CheckBox MeasureHigh{this, "MeasureHigh"};
    ui::CheckBox MeasureMid{this, "MeasureMid"};
    ui::CheckBox MeasureDCMean{this, "MeasureDCMean"};
    ui::CheckBox MeasureAmplitude{this, "MeasureAmplitude"};
    ui::CheckBox MeasureACRMS{this, "MeasureACRMS"};
    ui::CheckBox MeasureRiseTime{this, "MeasureRiseTime"};
    ui::CheckBox MeasureFallTime{this, "MeasureFallTime"};
    ui::CheckBox MeasurePeriod{this, "MeasurePeriod"};
    ui::CheckBox MeasureFrequency{this, "MeasureFrequency"};
    ui::CheckBox MeasureDutyCycle{this, "MeasureDutyCycle"};
    ui::CheckBox MeasurePosWidth{this, "MeasurePosWidth"};
    ui::CheckBox MeasureNegWidth{this, "MeasureNegWidth"};

    ui::ControlArray<ui::TextBox> LowCH{this, "LowCH"};
    ui::ControlArray<ui::TextBox> HighCH{this, "HighCH"};
    ui::ControlArray<ui::TextBox> MidCH{this, "MidCH"};
    ui::ControlArray<ui::TextBox> DCMeanCH{this, "DCMeanCH"};
    ui::ControlArray<ui::TextBox> AmplitudeCH{this, "AmplitudeCH"};
    ui::ControlArray<ui::TextBox> ACRMSCH{this, "ACRMSCH"};
    ui::ControlArray<ui::TextBox> RiseTimeCH{this, "RiseTimeCH"};
    ui::ControlArray<ui::TextBox> FallTimeCH{this, "FallTimeCH"};
    ui::ControlArray<ui::TextBox> PeriodCH{this, "PeriodCH"};
    ui::ControlArray<ui::TextBox> FrequencyCH{this, "FrequencyCH"};
    ui::ControlArray<ui::TextBox> DutyCycleCH{this, "DutyCycleCH"};
    ui::ControlArray<ui::TextBox> PosWidthCH{this, "PosWidthCH"};
    ui::ControlArray<ui::TextBox> NegWidthCH{this, "NegWidthCH"};

    ui::Button SelectAll{this, "SelectAll"};
    ui::Button UnselectAll{this, "UnselectAll"};
    ui::Button UpdateValues{this, "UpdateValues"};

    // Row r's enable box and result boxes (MeasurementRow order).
    ui::CheckBox& EnableBox(int row) { return *m_enableBoxes[static_cast<std::size_t>(row)]; }
    ui::TextBox& ResultBox(int row, int channel) { return (*m_resultBoxes[static_cast<std::size_t>(row)])[channel]; }

private:
    void setUpControls();
    void layOut();
    void wireEvents();
    void Form_Load();
    bool channelActive(int channel) const;
    MeasuredRows measuredRows() const;
    void measureChannel(int channel, MeasuredRows rows);
    void showChannel(int channel);

    Program& m_prog;
    std::array<ui::CheckBox*, kMeasurementRows> m_enableBoxes;
    std::array<ui::ControlArray<ui::TextBox>*, kMeasurementRows> m_resultBoxes;
    // Indexed by channel 1..2 (0 unused).
    std::array<std::array<std::string, kMeasurementRows>, 3> m_texts{};
    std::array<bool, 3> m_overRange{};
};

}  // namespace quarnix
