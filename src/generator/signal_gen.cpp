/*
 * Keeps a frequency and a duty as two whole numbers, which spinners and preset buttons change, and
 * sends them to the instrument as counts. Presets and steps lead to UpdateFrequencyAndDuty, which
 * redraws the digits from the numbers and then sends three commands, unless a scan is running. The
 * numbers are the master and the digit boxes mirror them. m_spinReady links redrawing and
 * stepping: while it is false the step methods return at once, so moving a spinner from code
 * changes nothing. It starts out false, until the load handler or a first redraw sets it.
 */
#include "generator/signal_gen.h"

#include <cmath>
#include <string>
#include <vector>

#include "link/command_link.h"
#include "util/number_format.h"

namespace quarnix {

namespace {

constexpr int kDigitWidth = 450;
constexpr int kDigitsLeft = 1300;
constexpr int kButtonWidth = 900;
constexpr int kButtonHeight = 330;

int powerOfTen(int i) {
    int p = 1;
    while (i-- > 0) p *= 10;
    return p;
}

// What digit i (the power of ten) of a number in this unit stands for: "10 Hz", "1 MHz", "10 %".
std::string placeValue(int i, const std::string& unit) {
    if (unit != "Hz") return (i == 0 ? "1 " : "10 ") + unit;
    static const char* const kPlaces[] = {"1 Hz", "10 Hz", "100 Hz", "1 kHz", "10 kHz", "100 kHz", "1 MHz"};
    return kPlaces[i];
}

// Digit boxes and their spinners, left to right from the highest index; each is named by the place
// it stands for, since on screen only its position says that.
template <int Last>
void layOutDigits(ui::ControlArray<ui::TextBox, 0, Last>& boxes, ui::ControlArray<ui::UpDown, 0, Last>& up,
                  ui::ControlArray<ui::UpDown, 0, Last>& down, int left, int top, const std::string& quantity,
                  const std::string& unit) {
    for (int i = 0; i <= Last; ++i) {
        const std::string digit = quantity + " " + placeValue(i, unit) + " digit";
        boxes[i].setAccessibleName(digit);
        up[i].setAccessibleName("Raise " + digit);
        down[i].setAccessibleName("Lower " + digit);
        const int x = left + (Last - i) * kDigitWidth;
        up[i].setGeometry(x, top, kDigitWidth - 30, 240);
        boxes[i].setGeometry(x, top + 260, kDigitWidth - 30, 420);
        down[i].setGeometry(x, top + 700, kDigitWidth - 30, 240);
        boxes[i].setLocked(true);
        boxes[i].setBorder(false);
        boxes[i].setAlignment(ui::Alignment::Center);
        boxes[i].setFont(ui::Font{"Sans Serif", 13.5, true, false});
        // One step past 0..9 on each side, so an arrow still changes the value on a 9 or a 0 and
        // the step can carry: at 2900 Hz the hundreds spinner goes from 9 to 10, and adding 100
        // gives 3000.
        up[i].setRange(-1, 10);
        down[i].setRange(-1, 10);
        up[i].setToolTipText("Raise this digit");
        down[i].setToolTipText("Lower this digit");
    }
}

}  // namespace

// freqHz must not be 0. The period is halved until it fits two bytes, with the halvings counted in
// k: 2000 Hz gives x = 473484.8, which becomes 59186 at k = 3, and 50 % of that is a duty count of
// 29593.
SignalGen::Counts SignalGen::ComputeCounts(int freqHz, int dutyPercent) {
    const double x = 1'000'000'000.0 / (freqHz * 1.056);
    int k = 0;
    std::int64_t period = RoundHalfEven(x);
    while (period > 65535) {
        ++k;
        // Divided from x each time rather than from the last period, so rounding errors do not add
        // up.
        period = RoundHalfEven(x / std::ldexp(1.0, k));
    }
    const std::int64_t duty = RoundHalfEven(static_cast<double>(period * dutyPercent) / 100.0);
    return {k, static_cast<int>(period), static_cast<int>(duty)};
}

SignalGen::SignalGen(CommandLink& link, std::function<bool()> acquisitionRunning)
    : ui::Form("SignalGen"), m_link(link), m_acquisitionRunning(std::move(acquisitionRunning)) {
    setUpControls();
    wireEvents();
    // Registered last, so a notification finds the controls set up and wired.
    m_link.AddObserver(*this);
}

void SignalGen::ShowConnected(bool connected) {
    setCaption(connected ? kCaption : kCaptionWithoutInstrument);
    for (ui::Control* control : Children()) {
        if (control->Kind() == ui::ControlKind::Button || control->Kind() == ui::ControlKind::UpDown)
            control->setEnabled(connected);
    }
}

void SignalGen::setUpControls() {
    setCaption(kCaption);
    setBorderStyle(ui::BorderStyle::FixedDialog);
    setMinButton(false);
    setSize(8800, 4200);
    LblFrequency.setCaption("Frequency");
    LblFrequency.setGeometry(150, 560, 1100, 255);
    LblHz.setCaption("Hz");
    LblHz.setGeometry(kDigitsLeft + 7 * kDigitWidth + 60, 560, 400, 255);
    layOutDigits(Digit, DigitUp, DigitDown, kDigitsLeft, 150, "Frequency", "Hz");
    const int dutyLeft = kDigitsLeft + 7 * kDigitWidth + 1400;
    LblDuty.setCaption("Duty");
    LblDuty.setGeometry(dutyLeft - 800, 560, 700, 255);
    LblPercent.setCaption("%");
    LblPercent.setGeometry(dutyLeft + 2 * kDigitWidth + 60, 560, 300, 255);
    layOutDigits(Duty, DutyUp, DutyDown, dutyLeft, 150, "Duty", "%");

    // The column follows n, not the place in the row, so equal digits stand under each other;
    // Hz_x100 starts at 3 and leaves two columns free, as 200 Hz would be below kMinFreq.
    auto row = [](auto& buttons, int first, int last, int top, const std::string& unit, int step) {
        for (int n = first; n <= last; ++n) {
            buttons[n].setCaption(std::to_string(n * step) + " " + unit);
            buttons[n].setGeometry(150 + (n - 1) * (kButtonWidth + 30), top, kButtonWidth, kButtonHeight);
        }
    };
    row(Hz_x100, 3, 9, 1400, "Hz", 100);
    row(kHz_x1, 1, 9, 1400 + 400, "kHz", 1);
    row(kHz_x10, 1, 9, 1400 + 800, "kHz", 10);
    row(kHz_x100, 1, 9, 1400 + 1200, "kHz", 100);
    row(MHz_x1, 1, 2, 1400 + 1600, "MHz", 1);
    row(Duty_x10, 1, 9, 1400 + 2200, "%", 10);
    describeForScreenReader();
}

// Each digit's spinners speak the whole number, so a step is heard as the new frequency; Tab goes
// from the highest digit down, as the number is read.
void SignalGen::describeForScreenReader() {
    std::vector<ui::Control*> order;
    for (int i = 6; i >= 0; --i) {
        for (ui::UpDown* spinner : {&DigitUp[i], &DigitDown[i]})
            spinner->setValueDescriber([this] { return std::to_string(FreqVal) + " Hz"; });
        order.insert(order.end(), {&DigitUp[i], &Digit[i], &DigitDown[i]});
    }
    for (int i = 1; i >= 0; --i) {
        for (ui::UpDown* spinner : {&DutyUp[i], &DutyDown[i]})
            spinner->setValueDescriber([this] { return std::to_string(DutyVal) + " %"; });
        order.insert(order.end(), {&DutyUp[i], &Duty[i], &DutyDown[i]});
    }
    setTabOrder(std::move(order));
}

void SignalGen::wireEvents() {
    OnLoad = [this] {
        m_spinReady = true;
        FreqVal = 2000;
        DutyVal = 50;
        UpdateFrequencyAndDuty(false);
    };
    // Closing hides the window, so the values persist.
    OnQueryUnload = [this](bool& cancel, ui::UnloadMode) {
        cancel = true;
        Hide();
    };
    // Each spinner shows two arrows; an arrow steps its way, whichever spinner it belongs to, so
    // that the lowering arrow of an "up" spinner never raises the number. Between changes every
    // spinner sits on its digit, so the new value tells the arrow.
    for (int i = 0; i <= 6; ++i) {
        for (ui::UpDown* spinner : {&DigitUp[i], &DigitDown[i]})
            spinner->Change = [this, i, spinner] {
                // FreqVal / powerOfTen(i) % 10 is the digit shown before the click: at 2000 Hz
                // with i = 3 it is 2, so a spinner value of 3 adds 1000 and a value of 1 takes
                // 1000 off.
                stepFrequency(spinner->Value() > FreqVal / powerOfTen(i) % 10 ? powerOfTen(i) : -powerOfTen(i));
            };
    }
    for (int i = 0; i <= 1; ++i) {
        for (ui::UpDown* spinner : {&DutyUp[i], &DutyDown[i]})
            spinner->Change = [this, i, spinner] {
                stepDuty(spinner->Value() > DutyVal / powerOfTen(i) % 10 ? powerOfTen(i) : -powerOfTen(i));
            };
    }
    for (int n = 3; n <= 9; ++n) Hz_x100[n].Click = [this, n] { preset(&FreqVal, n * 100); };
    for (int n = 1; n <= 9; ++n) {
        kHz_x1[n].Click = [this, n] { preset(&FreqVal, n * 1000); };
        kHz_x10[n].Click = [this, n] { preset(&FreqVal, n * 10'000); };
        kHz_x100[n].Click = [this, n] { preset(&FreqVal, n * 100'000); };
        Duty_x10[n].Click = [this, n] { preset(&DutyVal, n * 10); };
    }
    for (int n = 1; n <= 2; ++n) MHz_x1[n].Click = [this, n] { preset(&FreqVal, n * 1'000'000); };
}

// No range check here: the presets wired above span 300 Hz to 2 MHz and 10 to 90 %, inside the
// limits the steps keep. A new button must stay inside them too.
void SignalGen::preset(int* variable, int value) {
    *variable = value;
    UpdateFrequencyAndDuty(false);
}

void SignalGen::stepFrequency(int delta) {
    if (!m_spinReady) return;
    const int next = FreqVal + delta;
    // A step is taken whole or not at all: from 1000 Hz the thousands digit cannot go down, since
    // 0 is below kMinFreq, and the number is not clamped to 250.
    if (next >= kMinFreq && next <= kMaxFreq) FreqVal = next;
    // Also when refused: puts the spinners back on their digits.
    UpdateFrequencyAndDuty(false);
}

void SignalGen::stepDuty(int delta) {
    if (!m_spinReady) return;
    const int next = DutyVal + delta;
    // 0 and 100 % are refused, so at 95 % the upward tens arrow changes nothing.
    if (next >= 1 && next <= 99) DutyVal = next;
    UpdateFrequencyAndDuty(false);
}

void SignalGen::UpdateFrequencyAndDuty(bool ForceUpdate) {
    // Must come before the first setValue: a Change raised by it would otherwise step the number
    // that is being drawn.
    m_spinReady = false;
    for (int i = 0; i <= 6; ++i) {
        const int d = FreqVal / powerOfTen(i) % 10;
        Digit[i].setText(std::to_string(d));
        DigitUp[i].setValue(d);
        DigitDown[i].setValue(d);
    }
    for (int i = 0; i <= 1; ++i) {
        const int d = DutyVal / powerOfTen(i) % 10;
        Duty[i].setText(std::to_string(d));
        DutyUp[i].setValue(d);
        DutyDown[i].setValue(d);
    }
    m_spinReady = true;

    // The digits are redrawn by now, so a change made during a scan shows at once though nothing
    // is sent from here.
    if (m_acquisitionRunning() && !ForceUpdate) return;
    const Counts counts = ComputeCounts(FreqVal, DutyVal);
    CommandLink& link = m_link;
    link.SendCommand(38, counts.prescaler);
    // Counts travel high byte first: 59186 goes out as 231 and 50. ComputeCounts keeps the period
    // within 65535, and at 99 % or less the duty is no larger, so two bytes are enough.
    link.SendCommand(64, counts.period / 256, counts.period % 256);
    link.SendCommand(65, counts.duty / 256, counts.duty % 256);
}

}  // namespace quarnix
