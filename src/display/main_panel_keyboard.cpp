// The main window for the keyboard and a screen reader: what each control is called where its
// caption does not say it, the order Tab visits the panel in, and the keys of Run and Stop.
#include <string>
#include <vector>

#include "display/main_panel.h"
#include "program.h"
#include "util/number_format.h"
#include "util/scales.h"

namespace quarnix {

void MainPanel::setUpKeyboardAndNames() {
    // Neither key is taken: the menus use Ctrl and Alt, and no window of the program closes on Esc.
    RunScan.setShortcut("F5");
    StopScan.setShortcut("Esc");
    nameControls();
    describeValues();

    // The panel as one reads it, group by group, then the row under the plot and the cursor bars.
    // The banner's Details first: without an instrument it is what there is to do (hidden, Tab
    // passes it by).
    std::vector<ui::Control*> order{&ConnectionDetails, &RunScan, &StopScan,     &ClearData, &RunCont,
                                    &RunSingle,         &AcqAvg,  &UpDownAcqAvg, &LogToFile};
    for (int ch = 1; ch <= 2; ++ch) order.insert(order.end(), {&ResetOffset[ch], &Offset[ch]});
    order.insert(order.end(), {&ResetTriggerLevel, &TriggerLevel});
    for (int ch = 1; ch <= 2; ++ch)
        order.insert(order.end(), {&AmpGain[ch], &UpDownGain[ch], &Attenuation[ch], &Coupling[ch]});
    order.insert(order.end(), {&ScopeMode, &RollMode, &TimeBase, &UpDownTimeBase, &Delay, &PreTriggerMode});
    order.insert(order.end(), {&TriggerAuto, &TriggerCH1, &TriggerCH2, &TriggerRising, &TriggerFalling, &TriggerBoth,
                               &NoiseReject, &Holdoff, &UpDownHoldoff});
    order.insert(order.end(), {&ShowChan[1], &SaveToRef[1], &ShowRef[1], &DisplayVectors, &LinesBold, &Cursors,
                               &ShowChan[2], &SaveToRef[2], &ShowRef[2], &DisplayDots, &Persistence, &Cursor[1],
                               &Cursor[2], &DisplayLevels, &ModeXY, &DoFFT, &FFTSetup});
    order.insert(order.end(), {&HorPosFine, &HorPos, &ShowFullRecord});
    order.insert(order.end(),
                 {&VertCursorScrollbar1, &VertCursorScrollbar2, &HorCursorScrollbar1, &HorCursorScrollbar2});
    setTabOrder(std::move(order));
}

namespace {

// "+1.20 V": a signed voltage with two decimals.
std::string signedVolts(double volts) { return (volts >= 0 ? "+" : "") + FormatFixed(volts, 2) + " V"; }

}  // namespace

void MainPanel::describeValues() {
    for (int ch = 1; ch <= 2; ++ch) {
        // Where the channel's zero line sits above the centre of the plot, in volts.
        Offset[ch].setValueDescriber([this, ch] {
            const double u = VoltsPerUnit(AmpGain[ch].ListIndex(), m_prog.ProbeFactor[ch]);
            return signedVolts((50 - GetGndPos(ch)) * u);
        });
        UpDownGain[ch].setValueDescriber([this, ch] { return AmpGain[ch].Text(); });
    }
    TriggerLevel.setValueDescriber([this] {
        const int ch = TriggerCH2.Value() ? 2 : 1;
        const double u = VoltsPerUnit(AmpGain[ch].ListIndex(), m_prog.ProbeFactor[ch]);
        const double above =
            TriggerLevel.Max() == 0 ? 0 : 100.0 * (1 - double(TriggerLevel.Value()) / TriggerLevel.Max());
        return FormatFixed((above - (100 - GetGndPos(ch))) * u, 2) + " V";
    });
    UpDownTimeBase.setValueDescriber([this] { return TimeBase.Text(); });
    UpDownAcqAvg.setValueDescriber([this] { return AcqAvg.Text(); });
    UpDownHoldoff.setValueDescriber([this] { return Holdoff.Text(); });
    VertCursorScrollbar1.setValueDescriber([this] { return m_cursors.TimeCursorText(1); });
    VertCursorScrollbar2.setValueDescriber([this] { return m_cursors.TimeCursorText(2); });
    HorCursorScrollbar1.setValueDescriber([this] { return m_cursors.LevelCursorText(1); });
    HorCursorScrollbar2.setValueDescriber([this] { return m_cursors.LevelCursorText(2); });
}

// The names are fixed text and do not carry a control's current value. They repeat the channel or
// the function, since a name such as "Auto" or "CH1" alone would not tell the trigger source from
// other controls.
void MainPanel::nameControls() {
    RunCont.setAccessibleName("Continuous acquisition");
    RunSingle.setAccessibleName("Single shot acquisition");
    AcqAvg.setAccessibleName("Averaging");
    UpDownAcqAvg.setAccessibleName("Averaging up/down");
    for (int ch = 1; ch <= 2; ++ch) {
        // The bare number is kept beside the channel name because the reference needs it too: for
        // channel 2 the texts become "CH2 offset" and "Save CH2 to REF2".
        const std::string n = std::to_string(ch);
        const std::string channel = "CH" + n;
        Offset[ch].setAccessibleName(channel + " offset");
        ResetOffset[ch].setAccessibleName("Reset " + channel + " offset to centre");
        AmpGain[ch].setAccessibleName(channel + " voltage scale");
        UpDownGain[ch].setAccessibleName(channel + " voltage scale up/down");
        Attenuation[ch].setAccessibleName(channel + " probe attenuation");
        Coupling[ch].setAccessibleName(channel + " coupling");
        ShowChan[ch].setAccessibleName("Show " + channel);
        SaveToRef[ch].setAccessibleName("Save " + channel + " to REF" + n);
        ShowRef[ch].setAccessibleName("Show REF" + n);
        Cursor[ch].setAccessibleName("Cursors on " + channel);
    }
    TriggerLevel.setAccessibleName("Trigger level");
    ResetTriggerLevel.setAccessibleName("Reset trigger level to centre");

    TimeBase.setAccessibleName("Time base");
    UpDownTimeBase.setAccessibleName("Time base up/down");
    Delay.setAccessibleName("Sweep delay");

    TriggerAuto.setAccessibleName("Trigger source Auto");
    TriggerCH1.setAccessibleName("Trigger source CH1");
    TriggerCH2.setAccessibleName("Trigger source CH2");
    TriggerRising.setAccessibleName("Trigger on rising edge");
    TriggerFalling.setAccessibleName("Trigger on falling edge");
    TriggerBoth.setAccessibleName("Trigger on both edges");
    Holdoff.setAccessibleName("Holdoff");
    UpDownHoldoff.setAccessibleName("Holdoff up/down");

    LinesBold.setAccessibleName("Bold lines");
    Persistence.setAccessibleName("Persistence");
    DisplayLevels.setAccessibleName("Show levels");

    HorPosFine.setAccessibleName("Fine horizontal position");
    HorPos.setAccessibleName("Horizontal position");
    ShowFullRecord.setAccessibleName("Show full record");
    // The bars are named after the lines they move, not after their own direction. The Vert bars
    // lie flat above and below the plot and shift upright lines along time; the Hor bars stand at
    // its sides and shift level lines along voltage.
    VertCursorScrollbar1.setAccessibleName("Cursor 1 (time)");
    VertCursorScrollbar2.setAccessibleName("Cursor 2 (time)");
    HorCursorScrollbar1.setAccessibleName("Cursor 1 (voltage)");
    HorCursorScrollbar2.setAccessibleName("Cursor 2 (voltage)");
}

}  // namespace quarnix
