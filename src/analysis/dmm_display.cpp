/*
 * Shows one chosen measurement in large digits, taken from either the waveform or the spectrum
 * results. ConnectMainPanel hooks the window to both result sources; each finished result then
 * reaches a take function, which checks that the window is visible and that an update is due
 * before it writes. The timer draws nothing itself: it only permits the next write. The choices
 * are held in members outside the controls, so Form_Load can restore them when the window is
 * opened again.
 */
#include "analysis/dmm_display.h"

#include <iterator>

#include "display/plot_colors.h"
#include "program.h"

namespace quarnix {

namespace {

// Stands for a missing result as well as for a window that has just been loaded or is hidden.
constexpr const char* kNoValue = "---";

// The position in this list is the entry number passed to the result sources. Entries below
// kWaveformEntries come from the waveform measurements and the rest from the spectrum, so the
// order cannot change here alone.
constexpr const char* kMeasurementItems[DMM_Display::kLastEntry + 1] = {
    "Low",        "High",        "Mid",         "DC Mean",       "Amplitude",  "AC RMS",
    "Rise Time",  "Fall Time",   "Period",      "Frequency",     "Duty Cycle", "Pos. Width",
    "Neg. Width", "Fund. Freq.", "THD (audio)", "THD+N (audio)", "THD",        "THD+N",
};

struct UpdateRate {
    const char* text;
    int intervalMs;
};
// Position 0 is special: mayWrite does not hold results back there, whatever the interval.
constexpr UpdateRate kUpdateRates[] = {{"Max.", 50}, {"5 per sec", 200}, {"2 per sec", 500}, {"1 per sec", 1000}};
constexpr int kUpdateRateCount = static_cast<int>(std::size(kUpdateRates));
// Equals the interval of "2 per sec", the rate that InitChoices selects.
constexpr int kInitialIntervalMs = 500;

// Light red behind the digits.
constexpr Color kValueBackground = Rgb(255, 192, 192);

constexpr int kMargin = 120;
constexpr int kFrameWidth = 7680;
constexpr int kFrameHeight = 1350;
// 120 + 1350 + 150 = 1620, so a taller frame pushes the rows of controls down with it.
constexpr int kControlsTop = kMargin + kFrameHeight + 150;
constexpr int kRowHeight = 315;

}  // namespace

// Events are wired last, so the start values set before that do not run this window's handlers.
DMM_Display::DMM_Display(Program& prog) : ui::Form("DMM_Display"), m_prog(prog) {
    setUpControls();
    layOut();
    wireEvents();
}

void DMM_Display::setUpControls() {
    setCaption("DMM Display");
    setMaxButton(false);
    ValueFrame.setBackColor(kValueBackground);
    DMM_Value.setLocked(true);
    DMM_Value.setAccessibleName("DMM reading");
    DMM_Value.setAlignment(ui::Alignment::Right);
    DMM_Value.setFont(ui::Font{"Courier New", 48, true, false});
    DMM_Value.setBackColor(kValueBackground);
    DMM_Value.setText(kNoValue);
    DMM_CH1.setCaption("CH1");
    DMM_CH1.setForeColor(ChannelColor(1));
    DMM_CH1.setValue(true);
    DMM_CH2.setCaption("CH2");
    DMM_CH2.setForeColor(ChannelColor(2));
    DMM_OverRange.setCaption("over range");
    DMM_OverRange.setToolTipText("The record reached the limits of the converter: the value may be wrong");
    DMM_OverRange.setVisible(false);
    LabelMeasurement.setCaption("Measurement:");
    LabelUpdateRate.setCaption("Update rate:");
    DMM_Timer.setInterval(kInitialIntervalMs);
    // The timer runs only while the window is loaded.
    DMM_Timer.setTimerEnabled(false);
}

void DMM_Display::layOut() {
    ValueFrame.setGeometry(kMargin, kMargin, kFrameWidth, kFrameHeight);
    DMM_Value.setGeometry(120, 180, kFrameWidth - 240, kFrameHeight - 300);
    // Three columns of 2560 start at 120, 2680 and 5240; the last one ends at 7800, flush with the
    // right edge of the frame.
    const int third = kFrameWidth / 3;
    DMM_CH1.setGeometry(kMargin + 120, kControlsTop + kRowHeight, 900, kRowHeight);
    DMM_CH2.setGeometry(kMargin + 1140, kControlsTop + kRowHeight, 900, kRowHeight);
    DMM_OverRange.setGeometry(kMargin + 120, kControlsTop, 1920, 255);
    LabelMeasurement.setGeometry(kMargin + third, kControlsTop, third - 120, 255);
    DMM_Measurement.setGeometry(kMargin + third, kControlsTop + kRowHeight, third - 120, kRowHeight);
    LabelUpdateRate.setGeometry(kMargin + 2 * third, kControlsTop, third, 255);
    DMM_Update_Rate.setGeometry(kMargin + 2 * third, kControlsTop + kRowHeight, third, kRowHeight);
    setSize(kFrameWidth + 2 * kMargin, kControlsTop + 2 * kRowHeight + 2 * kMargin);
}

void DMM_Display::wireEvents() {
    DMM_CH1.Click = [this] {
        // Acts only when the button is now selected, so an event from the button being switched
        // off cannot overwrite the channel.
        if (DMM_CH1.Value()) DMM_Chan = 1;
    };
    DMM_CH2.Click = [this] {
        if (DMM_CH2.Value()) DMM_Chan = 2;
    };
    auto measurementChosen = [this] { DMM_Measurement_ListIndex = DMM_Measurement.ListIndex(); };
    DMM_Measurement.Click = measurementChosen;
    DMM_Measurement.Change = measurementChosen;
    DMM_Update_Rate.Click = [this] { DMM_Update_Rate_Click(); };
    DMM_Update_Rate.Change = [this] { DMM_Update_Rate_Click(); };
    // The reading changes with the next finished result after the tick, not at the tick.
    DMM_Timer.OnTimer = [this] { DMM_Update_Enabled = true; };
    OnLoad = [this] { Form_Load(); };
    OnUnload = [this](bool&) { DMM_Timer.setTimerEnabled(false); };
}

// InitChoices is chained, with the earlier hook run first, while the two Computed hooks are
// replaced outright. All three capture this object, so it must live as long as they can be called.
void DMM_Display::ConnectMainPanel() {
    MeasurementHooks& hooks = m_prog.MainPanel.Meas;
    hooks.InitChoices = [this, previous = hooks.InitChoices] {
        if (previous) previous();
        // Entry 3 is "DC Mean" and rate 2 is "2 per sec".
        DMM_Measurement_ListIndex = 3;
        DMM_UpdateRate_ListIndex = 2;
        DMM_Chan = 1;
    };
    m_prog.Measurements.Computed = [this] { takeWaveformResult(); };
    m_prog.FFT_Measurements.Computed = [this] { takeSpectrumResult(); };
}

void DMM_Display::Form_Load() {
    if (DMM_Chan == 1)
        DMM_CH1.setValue(true);
    else
        DMM_CH2.setValue(true);
    // Refilled on every load, as the window is built anew each time it opens.
    DMM_Measurement.Clear();
    for (const char* item : kMeasurementItems) DMM_Measurement.AddItem(item);
    DMM_Update_Rate.Clear();
    for (const UpdateRate& rate : kUpdateRates) DMM_Update_Rate.AddItem(rate.text);
    // The lists must be filled before their stored positions can be selected.
    DMM_Measurement.setListIndex(DMM_Measurement_ListIndex);
    DMM_Update_Rate.setListIndex(DMM_UpdateRate_ListIndex);
    showValue(kNoValue, DMM_Chan, false);
    DMM_Timer.setTimerEnabled(true);
}

void DMM_Display::DMM_Update_Rate_Click() {
    const int index = DMM_Update_Rate.ListIndex();
    DMM_UpdateRate_ListIndex = index;
    // Without a valid selection the timer keeps its last interval.
    if (index >= 0 && index < kUpdateRateCount)
        DMM_Timer.setInterval(kUpdateRates[static_cast<std::size_t>(index)].intervalMs);
}

// Asking uses up the permission, so call this once per result. At "2 per sec" one result is
// written, those of the following moments are skipped, and the first one after the next 500 ms
// tick is written again. At "Max." the permission is never withdrawn.
bool DMM_Display::mayWrite() {
    if (!DMM_Update_Enabled) return false;
    if (DMM_Update_Rate.ListIndex() > 0) DMM_Update_Enabled = false;
    return true;
}

std::string DMM_Display::EntryText(int index) const {
    std::string text;
    if (index >= 0 && index < kWaveformEntries) {
        text = m_prog.Measurements.ResultText(DMM_CH1.Value() ? 1 : 2, index);
    } else if (index >= kWaveformEntries && index <= kLastEntry) {
        // A missing spectrum result becomes an empty text and ends as "---", as does an index
        // outside both ranges, such as -1 for no selection.
        text = m_prog.FFT_Measurements.DMM_Text(index).value_or("");
    }
    // A box that was never filled has no value to show, and an empty read-out would look broken.
    return text.empty() ? kNoValue : text;
}

void DMM_Display::showValue(const std::string& text, int channel, bool overRange) {
    DMM_Value.setText(text);
    // The note belongs to the value on show, so it changes only with it.
    DMM_OverRange.setForeColor(ChannelColor(channel));
    DMM_OverRange.setVisible(overRange);
}

void DMM_Display::takeWaveformResult() {
    // A hidden window drops its old reading and leaves the update permission unspent.
    if (!Visible()) {
        showValue(kNoValue, DMM_Chan, false);
        return;
    }
    // Spectrum mode disables these buttons. They are enabled before the rate check, so a result
    // that is held back still restores them.
    DMM_CH1.setEnabled(true);
    DMM_CH2.setEnabled(true);
    if (!mayWrite()) return;
    const int index = DMM_Measurement_ListIndex;
    if (index >= kWaveformEntries && index <= kLastEntry) {
        // A spectrum entry shown outside spectrum mode keeps the last spectrum's note.
        const FFT_Measurements& spectrum = m_prog.FFT_Measurements;
        showValue(EntryText(index), spectrum.AnalysedChannel(), spectrum.ResultOverRange());
        return;
    }
    // Read from the same button as in EntryText, so that the digits and the colour of the note
    // belong to one channel.
    const int channel = DMM_CH1.Value() ? 1 : 2;
    const bool waveformEntry = index >= 0 && index < kWaveformEntries;
    showValue(EntryText(index), channel, waveformEntry && m_prog.Measurements.ResultOverRange(channel));
}

void DMM_Display::takeSpectrumResult() {
    if (!Visible()) {
        showValue(kNoValue, DMM_Chan, false);
        return;
    }
    // The spectrum analysis decides which channel is shown, so the buttons have no effect in this
    // mode.
    DMM_CH1.setEnabled(false);
    DMM_CH2.setEnabled(false);
    // The spectrum entries alone change in spectrum mode; the waveform entries keep their last text.
    const int index = DMM_Measurement_ListIndex;
    if (mayWrite() && index >= kWaveformEntries && index <= kLastEntry) {
        const FFT_Measurements& spectrum = m_prog.FFT_Measurements;
        showValue(EntryText(index), spectrum.AnalysedChannel(), spectrum.ResultOverRange());
    }
}

}  // namespace quarnix
