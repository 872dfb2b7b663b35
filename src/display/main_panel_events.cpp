// Attaches the main window's handlers to its controls. The acquisition handlers (Run, Stop,
// Clear, averaging, frame timer) are attached by the acquisition classes.
#include "display/main_panel.h"
#include "program.h"

namespace quarnix {

// The handlers capture this and look up their targets when an event fires, so the panel must
// outlive any event its controls can raise. The two parts below set different controls and do not
// depend on each other's order.
void MainPanel::wireEvents() {
    wirePlotAndCursors();
    wireGroups();
}

void MainPanel::wirePlotAndCursors() {
    // Change and Scroll of a bar lead to the same handler, so the cursor follows whichever of the
    // two events the bar raises. Dropping one would leave the cursor behind for that kind of
    // movement.
    HorCursorScrollbar1.Change = [this] { m_cursors.HorCursorScrollbar1_Change(); };
    HorCursorScrollbar1.Scroll = [this] { m_cursors.HorCursorScrollbar1_Change(); };
    HorCursorScrollbar2.Change = [this] { m_cursors.HorCursorScrollbar2_Change(); };
    HorCursorScrollbar2.Scroll = [this] { m_cursors.HorCursorScrollbar2_Change(); };
    VertCursorScrollbar1.Change = [this] { m_cursors.VertCursorScrollbar1_Change(); };
    VertCursorScrollbar1.Scroll = [this] { m_cursors.VertCursorScrollbar1_Change(); };
    VertCursorScrollbar2.Change = [this] { m_cursors.VertCursorScrollbar2_Change(); };
    VertCursorScrollbar2.Scroll = [this] { m_cursors.VertCursorScrollbar2_Change(); };
    Plot_Display.MouseDown = [this](int b, double x, double y) { m_cursors.Plot_Display_MouseDown(b, x, y); };
    Plot_Display.MouseMove = [this](int b, double x, double y) { m_cursors.Plot_Display_MouseMove(b, x, y); };
    Plot_Display.MouseUp = [this](int b, double x, double y) { m_cursors.Plot_Display_MouseUp(b, x, y); };

    // A new window size has placed the plot anew: draw it at that size.
    OnResize = [this] {
        // The status line is not part of the window layout and has to be moved by hand at each
        // resize. This also happens before the window is loaded, whereas the redraw waits for
        // Loaded().
        placeStatusLine();
        if (Loaded()) UpdatePlot();
    };

    HorPos.Change = [this] { HorPos_Change(); };
    HorPos.Scroll = [this] { HorPos_Change(); };
    HorPosFine.Click = [this] { m_axes.HorPosFine_Click(); };
    ShowFullRecord.Click = [this] { ShowFullRecord_Click(); };
}

void MainPanel::wireGroups() {
    // Each handler copies ch, because the loop variable is gone by the time a control fires; a
    // capture by reference would dangle. The control arrays are indexed by channel number, 1 and
    // 2.
    for (int ch = 1; ch <= 2; ++ch) {
        Offset[ch].Change = [this, ch] { Offset_Change(ch); };
        Offset[ch].Scroll = [this, ch] { Offset_Change(ch); };
        ResetOffset[ch].Click = [this, ch] { ResetOffset_Click(ch); };
        AmpGain[ch].Click = [this, ch] { AmpGain_Click(ch); };
        AmpGain[ch].Change = [this, ch] { AmpGain_Change(ch); };
        UpDownGain[ch].Change = [this, ch] { UpDownGain_Change(ch); };
        Attenuation[ch].Click = [this, ch] { Attenuation_Click(ch); };
        Coupling[ch].Click = [this, ch] { Coupling_Click(ch); };
        ShowChan[ch].Click = [this, ch] { ShowChan_Click(ch); };
        ShowRef[ch].Click = [this, ch] { ShowRef_Click(ch); };
        SaveToRef[ch].Click = [this, ch] { SaveToRef_Click(ch); };
        // The read-out switches to the other channel's scale at once.
        Cursor[ch].Click = [this] { UpdatePlot(); };
    }
    TriggerLevel.Change = [this] { TriggerLevel_Change(); };
    TriggerLevel.Scroll = [this] { TriggerLevel_Change(); };
    ResetTriggerLevel.Click = [this] { ResetTriggerLevel_Click(); };

    TimeBase.Click = [this] { TimeBase_Click(); };
    // The arrows go straight to m_timeBase, while a choice from the TimeBase list goes through the
    // panel's own TimeBase_Click.
    UpDownTimeBase.Change = [this] { m_timeBase.UpDownTimeBase_Change(); };
    ScopeMode.Click = [this] { ScopeMode_Click(); };
    RollMode.Click = [this] { RollMode_Click(); };
    PreTriggerMode.Click = [this] { PreTriggerMode_Click(); };
    Delay.Change = [this] { Delay_Change(); };
    Delay.Scroll = [this] { Delay_Change(); };

    TriggerRising.Click = [this] { TriggerRising_Click(); };
    TriggerFalling.Click = [this] { TriggerFalling_Click(); };
    TriggerBoth.Click = [this] { TriggerBoth_Click(); };
    Holdoff.Click = [this] { Holdoff_Click(); };
    UpDownHoldoff.Change = [this] { UpDownHoldoff_Change(); };

    // These boxes only change how the picture is drawn. Plot::draw and its helpers read them
    // afresh on each pass, so a redraw is all a click needs. The handler does not capture box,
    // which ends with the loop.
    for (ui::CheckBox* box : {&DisplayDots, &DisplayLevels, &DisplayVectors, &LinesBold})
        box->Click = [this] { UpdatePlot(); };
    Cursors.Click = [this] { Cursors_Click(); };
    ModeXY.Click = [this] { ModeXY_Click(); };
    DoFFT.Click = [this] { DoFFT_Click(); };
    FFTSetup.Click = [this] { FFTSetup_Click(); };
}

}  // namespace quarnix
