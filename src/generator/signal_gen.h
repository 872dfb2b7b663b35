#pragma once

#include <functional>

#include "link/link_observer.h"
#include "platform/ui/button.h"
#include "platform/ui/control_array.h"
#include "platform/ui/form.h"
#include "platform/ui/label.h"
#include "platform/ui/text_box.h"
#include "platform/ui/up_down.h"

namespace quarnix {

class CommandLink;

// The signal generator window: frequency (250 Hz .. 2 MHz) and duty cycle (1 .. 99 %) of the
// instrument's square-wave output, set with digit spinners and preset buttons, and sent as a
// prescaler exponent, a period count and an on-time count (commands 38, 64, 65).
// Without an instrument its spinners and presets are disabled and the title says so: a changed
// setting could go nowhere.
class SignalGen : public ui::Form, public LinkObserver {
public:
    static constexpr int kMinFreq = 250;
    static constexpr int kMaxFreq = 2'000'000;

    // What the instrument receives for a frequency and duty.
    struct Counts {
        int prescaler;  // k
        int period;     // P
        int duty;       // D
    };
    static Counts ComputeCounts(int freqHz, int dutyPercent);

    // acquisitionRunning tells whether a scan runs, which sends the commands itself between records.
    SignalGen(CommandLink& link, std::function<bool()> acquisitionRunning);

    // Refreshes the digits and spinners and, unless a scan runs and ForceUpdate is false, sends
    // the three commands.
    void UpdateFrequencyAndDuty(bool ForceUpdate);

    static constexpr char kCaption[] = "Signal Generator";
    static constexpr char kCaptionWithoutInstrument[] = "Signal Generator (oscilloscope not connected)";
    // Enables the spinners and presets and sets the title for an instrument there or not.
    void ShowConnected(bool connected);
    void OnLinkLost() override { ShowConnected(false); }
    void OnLinkConnected(const SerialDevice&) override { ShowConnected(true); }

    int FreqVal = 2000;
    int DutyVal = 50;

    // Index 0 is the units digit.
    ui::ControlArray<ui::TextBox, 0, 6> Digit{this, "Digit"};
    ui::ControlArray<ui::UpDown, 0, 6> DigitUp{this, "DigitUp"};
    ui::ControlArray<ui::UpDown, 0, 6> DigitDown{this, "DigitDown"};
    ui::ControlArray<ui::TextBox, 0, 1> Duty{this, "Duty"};
    ui::ControlArray<ui::UpDown, 0, 1> DutyUp{this, "DutyUp"};
    ui::ControlArray<ui::UpDown, 0, 1> DutyDown{this, "DutyDown"};
    ui::Label LblFrequency{this, "LblFrequency"};
    ui::Label LblHz{this, "LblHz"};
    ui::Label LblDuty{this, "LblDuty"};
    ui::Label LblPercent{this, "LblPercent"};

    // Preset rows; the index is the button's digit.
    ui::ControlArray<ui::Button, 3, 9> Hz_x100{this, "Hz_x100"};
    ui::ControlArray<ui::Button, 1, 9> kHz_x1{this, "kHz_x1"};
    ui::ControlArray<ui::Button, 1, 9> kHz_x10{this, "kHz_x10"};
    ui::ControlArray<ui::Button, 1, 9> kHz_x100{this, "kHz_x100"};
    ui::ControlArray<ui::Button, 1, 2> MHz_x1{this, "MHz_x1"};
    ui::ControlArray<ui::Button, 1, 9> Duty_x10{this, "Duty_x10"};

private:
    void setUpControls();
    void describeForScreenReader();
    void wireEvents();
    void stepFrequency(int delta);
    void stepDuty(int delta);
    void preset(int* variable, int value);

    CommandLink& m_link;
    std::function<bool()> m_acquisitionRunning;
    // False while the program itself moves the spinners, so their Change handlers do nothing.
    bool m_spinReady = false;
};

}  // namespace quarnix
