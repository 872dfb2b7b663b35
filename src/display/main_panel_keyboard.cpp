// The main window for the keyboard and a screen reader: what each control is called where its
// caption does not say it, the order Tab visits the panel in, and the keys of Run and Stop.
#include <string>
#include <vector>

#include "display/main_panel.h"

namespace quarnix {

void MainPanel::setUpKeyboardAndNames() {
    // Neither key is taken: the menus use Ctrl and Alt, and no window of the program closes on Esc.
    RunScan.setShortcut("F5");
    StopScan.setShortcut("Esc");
    nameControls();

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

void MainPanel::nameControls() {
    RunCont.setAccessibleName("Continuous acquisition");
    RunSingle.setAccessibleName("Single shot acquisition");
    AcqAvg.setAccessibleName("Averaging");
    UpDownAcqAvg.setAccessibleName("Averaging up/down");
    for (int ch = 1; ch <= 2; ++ch) {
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
    VertCursorScrollbar1.setAccessibleName("Cursor 1 (time)");
    VertCursorScrollbar2.setAccessibleName("Cursor 2 (time)");
    HorCursorScrollbar1.setAccessibleName("Cursor 1 (voltage)");
    HorCursorScrollbar2.setAccessibleName("Cursor 2 (voltage)");
}

}  // namespace quarnix
