#pragma once

#include <optional>
#include <string>

#include "analysis/harmonic_analysis.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/control_array.h"
#include "platform/ui/event.h"
#include "platform/ui/form.h"
#include "platform/ui/frame.h"
#include "platform/ui/label.h"
#include "platform/ui/option_button.h"
#include "platform/ui/text_box.h"
#include "util/one_based.h"

namespace quarnix {

class Program;

// "Spectrum Measurements": analyses the displayed spectrum of one channel (fundamental,
// harmonics 2 to 10, THD, THD+N and noise) and supplies the DMM read-out's spectrum entries.
// It reads only TraceData, never the instrument. Closing it hides it.
class FFT_Measurements : public ui::Form {
public:
    static constexpr int kRows = 10;

    explicit FFT_Measurements(Program& prog);

    // Recomputes and shows everything from the chosen channel's spectrum in TraceData.
    void UpdateValues();

    // The text the DMM read-out shows for its measurement list index 13 (fundamental frequency)
    // to 17 (THD+N); nothing for other indices.
    std::optional<std::string> DMM_Text(int measurementListIndex) const;

    // The newest computation.
    const SpectrumResult& Result() const { return m_result; }
    // The channel chosen for analysis (1, 2).
    int AnalysedChannel() const { return CalcCH1.Value() ? 1 : 2; }
    // Whether the newest computation analysed a spectrum taken from a record that reached the
    // converter's limits.
    bool ResultOverRange() const { return m_overRange; }
    // Raised at the end of every UpdateValues: the DMM read-out takes its text then (DMM_Text).
    ui::Event<> Computed;

    ui::Frame FrameChannel{this, "FrameChannel"};
    ui::OptionButton CalcCH1{&FrameChannel, "CalcCH1"};
    ui::OptionButton CalcCH2{&FrameChannel, "CalcCH2"};
    // "over range" while the analysed spectrum comes from a clipped record.
    ui::Label OverRange{this, "OverRange"};
    ui::Label LabelPeakWidth{this, "LabelPeakWidth"};
    ui::ComboBox PeakWidth{this, "PeakWidth"};

    ui::Label LabelHarmonics{this, "LabelHarmonics"};
    ui::ControlArray<ui::Label, 1, kRows> LabelHarm{this, "LabelHarm"};
    ui::ControlArray<ui::TextBox, 1, kRows> FreqHarm{this, "FreqHarm"};
    ui::ControlArray<ui::TextBox, 1, kRows> AmplHarm{this, "AmplHarm"};

    ui::Label LabelDistortion{this, "LabelDistortion"};
    ui::Label LabelTHDAudio{this, "LabelTHDAudio"};
    ui::TextBox THDAudio{this, "THDAudio"};
    ui::Label LabelTHDNAudio{this, "LabelTHDNAudio"};
    ui::TextBox THDNAudio{this, "THDNAudio"};
    ui::Label LabelNoiseAudio{this, "LabelNoiseAudio"};
    ui::TextBox NoiseAudio{this, "NoiseAudio"};
    ui::Label LabelTHD{this, "LabelTHD"};
    ui::TextBox THD{this, "THD"};
    ui::Label LabelTHDN{this, "LabelTHDN"};
    ui::TextBox THDN{this, "THDN"};
    ui::Label LabelNoise{this, "LabelNoise"};
    ui::TextBox Noise{this, "Noise"};

    ui::Label LabelFormat{this, "LabelFormat"};
    ui::Frame FrameFormat{this, "FrameFormat"};
    ui::OptionButton DisplayPercent{&FrameFormat, "DisplayPercent"};
    ui::OptionButton DisplaydB{&FrameFormat, "DisplaydB"};

private:
    void setUpControls();
    void setUpTable();
    void setUpDistortion();
    void wireEvents();
    void Form_Load();
    void CalcCH_Click(int channel);
    void readSpectrum(int column);
    void showDistortion();
    void showHarmonics();
    template <typename F>
    void forEachResultBox(F f);

    Program& m_prog;
    OneBasedArray<double> m_power{kSpectrumMeasBins, 0.0};
    SpectrumResult m_result;
    bool m_overRange = false;
};

}  // namespace quarnix
