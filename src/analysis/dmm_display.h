#pragma once

#include <string>

#include "platform/ui/combo_box.h"
#include "platform/ui/form.h"
#include "platform/ui/frame.h"
#include "platform/ui/label.h"
#include "platform/ui/option_button.h"
#include "platform/ui/text_box.h"
#include "platform/ui/timer.h"

namespace quarnix {

class Program;

// "DMM Display": one measurement of one channel in large digits, like a bench multimeter. It
// computes nothing: after every computation of the waveform or spectrum measurements it takes the
// chosen result text, at most once per period of the chosen update rate. Closing unloads it (the
// timer stops, the read-out goes back to "---" on reopening); its choices live on in the public
// variables below, which the next load selects again.
class DMM_Display : public ui::Form {
public:
    static constexpr int kWaveformEntries = 13;  // list indices 0..12: the Measurements window's rows
    static constexpr int kLastEntry = 17;        // 13..17: the Spectrum Measurements entries

    explicit DMM_Display(Program& prog);

    // Attaches to the main window's Init and to the measurement windows' computations; the main
    // window is built after this one.
    void ConnectMainPanel();

    // The text that list entry `index` would show now for the channel selected here; "---" when
    // there is none (no entry, or the measurement has not produced a text yet).
    std::string EntryText(int index) const;

    // The choices, kept while the window is closed.
    int DMM_Measurement_ListIndex = 3;
    int DMM_UpdateRate_ListIndex = 2;
    int DMM_Chan = 1;
    // Set by each timer tick: the next result may be written into the read-out.
    bool DMM_Update_Enabled = false;

    ui::Frame ValueFrame{this, "ValueFrame"};
    ui::TextBox DMM_Value{&ValueFrame, "DMM_Value"};
    ui::OptionButton DMM_CH1{this, "DMM_CH1"};
    ui::OptionButton DMM_CH2{this, "DMM_CH2"};
    // "over range" beside the channel buttons while the read-out comes from a clipped record.
    ui::Label DMM_OverRange{this, "DMM_OverRange"};
    ui::Label LabelMeasurement{this, "LabelMeasurement"};
    ui::ComboBox DMM_Measurement{this, "DMM_Measurement"};
    ui::Label LabelUpdateRate{this, "LabelUpdateRate"};
    ui::ComboBox DMM_Update_Rate{this, "DMM_Update_Rate"};
    ui::Timer DMM_Timer{this, "DMM_Timer"};

private:
    void setUpControls();
    void layOut();
    void wireEvents();
    void Form_Load();
    void DMM_Update_Rate_Click();
    // The writers' hand-off: the waveform measurements (channel buttons enabled) and the spectrum
    // measurements (channel buttons disabled: that window chooses the channel).
    void takeWaveformResult();
    void takeSpectrumResult();
    // Writes the read-out and the over-range note of the channel its value came from.
    void showValue(const std::string& text, int channel, bool overRange);
    // Whether this computation may write the read-out; consumes the timer's permission except at "Max.".
    bool mayWrite();

    Program& m_prog;
};

}  // namespace quarnix
