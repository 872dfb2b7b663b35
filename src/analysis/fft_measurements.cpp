/*
 * Turns the displayed spectrum of one channel into fundamental, harmonic and distortion read-outs.
 * UpdateValues drives it: the chosen TraceData column is converted to bin powers in m_power,
 * AnalyseSpectrum fills m_result from them, and the show methods write the texts into the boxes
 * before Computed is raised. DMM_Text hands out those box texts instead of computing again, so it
 * is as fresh as the last UpdateValues. Peak width, channel and display format are read from the
 * controls during each computation.
 */
#include "analysis/fft_measurements.h"

#include <string>

#include "display/plot_colors.h"
#include "program.h"
#include "util/number_format.h"
#include "util/trace_columns.h"

namespace quarnix {

namespace {

// Indexed from 0, while the control arrays and harmonic numbers start at 1, so row n takes entry n
// - 1.
constexpr const char* kRowNames[FFT_Measurements::kRows] = {
    "Fundamental",  "2nd Harmonic", "3rd Harmonic", "4th Harmonic", "5th Harmonic",
    "6th Harmonic", "7th Harmonic", "8th Harmonic", "9th Harmonic", "10th Harmonic"};
// UpdateValues parses the chosen text, so an entry must read as a number. The widths are odd,
// which gives a window a middle bin: 7 bins are the centre and three on either side.
constexpr const char* kPeakWidths[] = {"1",  "3",  "5",  "7",  "9",  "11", "13", "15",
                                       "17", "19", "21", "23", "25", "27", "29"};
constexpr char kNoValue[] = "---";

constexpr int kLeft = 120;
constexpr int kBoxHeight = 285;
constexpr int kRowPitch = 330;
constexpr int kTableTop = 900;
constexpr int kFreqLeft = 1680;
constexpr int kFreqWidth = 1800;
constexpr int kAmplLeft = 3600;
constexpr int kAmplWidth = 1500;
// The tenth table row ends at 900 + 9 * 330 + 285 = 4155 and the distortion heading starts at 4620
// - 300 = 4320, so more rows or a larger pitch mean moving this and kFormatTop.
constexpr int kDistortionTop = 4620;
constexpr int kFormatTop = 5760;

void setUpReadOut(ui::TextBox& box, int left, int top, int width) {
    box.setGeometry(left, top, width, kBoxHeight);
    // Locked against typing, since DMM_Text passes the contents of some of these boxes on as
    // results.
    box.setLocked(true);
    box.setAlignment(ui::Alignment::Right);
}

}  // namespace

FFT_Measurements::FFT_Measurements(Program& prog) : ui::Form("FFT_Measurements"), m_prog(prog) {
    setUpControls();
    wireEvents();
}

void FFT_Measurements::setUpControls() {
    setCaption("Spectrum Measurements");
    setBorderStyle(ui::BorderStyle::FixedToolWindow);
    setMinButton(false);
    setMaxButton(false);
    setShowInTaskbar(false);
    setSize(5280, 6240);

    FrameChannel.setBorder(false);
    FrameChannel.setGeometry(kLeft, 120, 1800, 285);
    CalcCH1.setCaption("CH1");
    CalcCH1.setForeColor(kCH1Color);
    CalcCH1.setGeometry(0, 15, 780, 255);
    CalcCH2.setCaption("CH2");
    CalcCH2.setForeColor(kCH2Color);
    CalcCH2.setGeometry(900, 15, 780, 255);
    OverRange.setCaption("over range");
    OverRange.setForeColor(kCH1Color);
    OverRange.setAlignment(ui::Alignment::Right);
    OverRange.setToolTipText("The record reached the limits of the converter: the values may be wrong");
    OverRange.setGeometry(kAmplLeft, 600, kAmplWidth, 255);
    OverRange.setVisible(false);
    LabelPeakWidth.setCaption("Peak Width (pts.):");
    LabelPeakWidth.setGeometry(2160, 165, 1500, 255);
    PeakWidth.setGeometry(3720, 120, 900, 315);
    for (const char* w : kPeakWidths) PeakWidth.AddItem(w);

    setUpTable();
    setUpDistortion();

    LabelFormat.setCaption("Display format:");
    LabelFormat.setGeometry(kLeft, kFormatTop + 30, 1500, 255);
    FrameFormat.setBorder(false);
    FrameFormat.setGeometry(1680, kFormatTop, 1800, 285);
    DisplayPercent.setCaption("%");
    DisplayPercent.setGeometry(0, 15, 780, 255);
    DisplaydB.setCaption("dB");
    DisplaydB.setGeometry(900, 15, 780, 255);
    DisplayPercent.setValue(true);
}

void FFT_Measurements::setUpTable() {
    LabelHarmonics.setCaption("Harmonic Spectrum:");
    LabelHarmonics.setBold(true);
    LabelHarmonics.setGeometry(kLeft, 600, 3000, 255);
    for (int n = 1; n <= kRows; ++n) {
        const int top = kTableTop + (n - 1) * kRowPitch;
        LabelHarm[n].setCaption(kRowNames[n - 1]);
        LabelHarm[n].setGeometry(kLeft, top + 30, 1500, 255);
        setUpReadOut(FreqHarm[n], kFreqLeft, top, kFreqWidth);
        setUpReadOut(AmplHarm[n], kAmplLeft, top, kAmplWidth);
        FreqHarm[n].setAccessibleName(std::string(kRowNames[n - 1]) + " frequency");
        AmplHarm[n].setAccessibleName(std::string(kRowNames[n - 1]) + " amplitude");
    }
}

void FFT_Measurements::setUpDistortion() {
    LabelDistortion.setCaption("Distortion:");
    LabelDistortion.setBold(true);
    LabelDistortion.setGeometry(kLeft, kDistortionTop - 300, 3000, 255);
    struct Item {
        ui::Label& label;
        ui::TextBox& box;
        const char* caption;
        int column;
        int row;
    };
    const Item items[] = {{LabelTHDAudio, THDAudio, "THD (audio)", 0, 0},
                          {LabelTHDNAudio, THDNAudio, "THD+N (audio)", 0, 1},
                          {LabelNoiseAudio, NoiseAudio, "Noise (audio)", 0, 2},
                          {LabelTHD, THD, "THD", 1, 0},
                          {LabelTHDN, THDN, "THD+N", 1, 1},
                          {LabelNoise, Noise, "Noise", 1, 2}};
    for (const Item& item : items) {
        const int top = kDistortionTop + item.row * kRowPitch;
        const int left = item.column == 0 ? kLeft : 2880;
        item.label.setCaption(item.caption);
        item.label.setGeometry(left, top + 30, item.column == 0 ? 1140 : 720, 255);
        setUpReadOut(item.box, item.column == 0 ? 1260 : 3600, top, 1500);
    }
    // The harmonic windows add up whatever lies in them, the noise floor too: on a clean signal THD
    // reads well above what a fit of the harmonics alone would give. Said where the user reads it.
    for (ui::TextBox* box : {&THDAudio, &THD})
        box->setToolTipText(
            "Power in the peak windows of harmonics 2 to 100 relative to the fundamental, "
            "noise within those windows included (compare THD+N)");
}

void FFT_Measurements::wireEvents() {
    CalcCH1.Click = [this] { CalcCH_Click(1); };
    CalcCH2.Click = [this] { CalcCH_Click(2); };
    OnLoad = [this] { Form_Load(); };
    OnQueryUnload = [this](bool& cancel, ui::UnloadMode mode) {
        // A close by the user only hides the window, so its choices and texts remain for the DMM
        // read-out; other unload modes go through.
        if (mode != ui::UnloadMode::UserClose) return;
        cancel = true;
        Hide();
    };
}

void FFT_Measurements::Form_Load() {
    // The width first, so that the computation the channel button may start uses it.
    PeakWidth.setListIndex(3);
    // With neither button set AnalysedChannel gives 2; this makes channel 1 the starting choice.
    CalcCH1.setValue(true);
}

// Visits the ten frequency, ten amplitude and six distortion boxes. A new result box must be added
// here to follow the channel colour.
template <typename F>
void FFT_Measurements::forEachResultBox(F f) {
    for (int n = 1; n <= kRows; ++n) {
        f(FreqHarm[n]);
        f(AmplHarm[n]);
    }
    for (ui::TextBox* box : {&THDAudio, &THDNAudio, &NoiseAudio, &THD, &THDN, &Noise}) f(*box);
}

void FFT_Measurements::CalcCH_Click(int channel) {
    forEachResultBox([channel](ui::TextBox& box) { box.setForeColor(ChannelColor(channel)); });
    OverRange.setForeColor(ChannelColor(channel));
    const MainPanel& panel = m_prog.MainPanel;
    // Recomputes at once only with the spectrum display on and no scan running; otherwise the
    // texts stay until the next UpdateValues.
    if (panel.DoFFT.Checked() && !panel.ScanRunning) UpdateValues();
}

void FFT_Measurements::UpdateValues() {
    // The DMM read-out may ask before this window was ever shown; its choices must be set up.
    Load();
    const int column = AnalysedChannel() == 1 ? TraceColumn::Ch1Y : TraceColumn::Ch2Y;
    const int width = static_cast<int>(RoundHalfEven(ParseNumber(PeakWidth.Text())));
    readSpectrum(column);
    AnalyseSpectrum(m_power, width, m_result);
    showDistortion();
    showHarmonics();
    m_overRange = m_prog.ChannelOverRange[AnalysedChannel()].Any();
    OverRange.setVisible(m_overRange);
    // Raised last, so that a handler finds the new texts, m_result and m_overRange in step with
    // each other.
    Computed();
}

void FFT_Measurements::readSpectrum(int column) {
    const quarnix::FFTSetupPanel& setup = m_prog.FFTSetupPanel;
    // Before the setup window is first loaded its buttons say nothing; the values they stand for do.
    const bool linear = setup.Loaded() ? setup.FFTlin.Value() : m_prog.FFTScaleVal == 1;
    const bool power = setup.Loaded() ? setup.FFTpower.Value() : m_prog.FFTDisplayVal == 2;
    // Undoes the display scaling so that the analysis can add bins as powers: a display value of
    // 50 gives 50 on linear power and 2500 on linear voltage, and 80 on the logarithmic scale
    // gives 10^-2 = 0.01. The constant factor between these scales cancels in the ratios.
    for (int i = 1; i <= kSpectrumMeasBins; ++i) m_power[i] = BinPower(m_prog.TraceData(i, column), linear, power);
}

void FFT_Measurements::showDistortion() {
    const SpectrumResult& r = m_result;
    const bool percent = DisplayPercent.Value();
    // RatiosValid covers the six ratios together, so when it is false all six boxes show dashes. A
    // ratio of 0.01 reads as 1 % or as 20·log10(0.01) = -40 dB.
    auto show = [&](ui::TextBox& box, double ratio) {
        box.setText(r.RatiosValid ? FormatRatio(ratio, percent) : kNoValue);
    };
    show(THD, r.THD);
    show(THDAudio, r.THDAudio);
    show(THDN, r.THDN);
    show(THDNAudio, r.THDNAudio);
    show(Noise, r.Noise);
    show(NoiseAudio, r.NoiseAudio);
}

void FFT_Measurements::showHarmonics() {
    const SpectrumResult& r = m_result;
    const bool percent = DisplayPercent.Value();
    for (int n = 1; n <= kRows; ++n) {
        // Pos is a fractional bin, or -1 when the harmonic was not measured, hence the test
        // against 0. One bin is HzPerDiv * 0.048828125 Hz: with HzPerDiv at 1000, a centre at bin
        // 20.48 gives 1000 Hz.
        FreqHarm[n].setText(r.Pos[n] >= 0 ? FormatEng(m_prog.HzPerDiv * r.Pos[n] * 0.48828125 / 10, "Hz") : kNoValue);
        AmplHarm[n].setText(r.A[n] >= 0 ? FormatRatio(r.A[n], percent) : kNoValue);
    }
}

// Returns the text as it stands in the box, unit or dashes included, in the format chosen at the
// last computation. UpdateValues must have run first for it to hold a result.
std::optional<std::string> FFT_Measurements::DMM_Text(int measurementListIndex) const {
    switch (measurementListIndex) {
        case 13:
            return FreqHarm[1].Text();
        case 14:
            return THDAudio.Text();
        case 15:
            return THDNAudio.Text();
        case 16:
            return THD.Text();
        case 17:
            return THDN.Text();
        default:
            return std::nullopt;
    }
}

}  // namespace quarnix
