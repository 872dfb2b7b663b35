/*
 * Sets the panel's starting state and keeps its controls consistent as the user works. The click
 * handlers lock out modes that exclude each other, such as the spectrum and X/Y, and pass changes
 * on to the front end, the plot or the measurement windows. The gain and hold-off lists and their
 * up/down buttons mirror each other, with InhibitUpDown stopping the echo. Init fills lists and
 * sets ranges before it selects entries in them, so its steps cannot be freely reordered.
 */
#include "display/main_panel.h"

#include <cmath>
#include <string>

#include "program.h"
#include "util/scoped_flag.h"

namespace quarnix {

namespace {

void enable(std::initializer_list<ui::Control*> controls, bool enabled) {
    for (ui::Control* control : controls) control->setEnabled(enabled);
}

}  // namespace

MainPanel::MainPanel(Program& prog) : ui::Form("MainPanel"), m_prog(prog) {
    setUpControls();
    setUpConnectionBanner();
    layOut();
    buildMenus();
    setUpKeyboardAndNames();
    wireEvents();
    // The windows built before this one have registered already, so the lost-link message comes
    // once every window has let go of the instrument.
    m_prog.Link.AddObserver(Connection);
    m_prog.Link.AddObserver(Watch);
}

void MainPanel::ApplyRecordGeometry() {
    Program& p = m_prog;
    p.TimingSkew.Fill(0);
    // Only the first three time-base entries can carry a skew, the rest stay 0: firmware 106 gets
    // 3, 1, 1 and firmware 107 gets 2, 1, 0.
    p.TimingSkew(1, 1) = p.FirmwareVersion < 107 ? 3 : 2;  // column = time-base index + 1
    p.TimingSkew(1, 2) = 1;
    p.TimingSkew(1, 3) = p.FirmwareVersion < 107 ? 1 : 0;
}

void MainPanel::Init() {
    Program& p = m_prog;
    ApplyRecordGeometry();

    if (Meas.InitChoices) Meas.InitChoices();

    ShowFullRecord.setValue(0);
    ShowFullRecord_Click();
    UpdatePlot();

    for (int ch = 1; ch <= 2; ++ch) Attenuation[ch].setListIndex(0);
    for (int ch = 1; ch <= 2; ++ch) Coupling[ch].setListIndex(0);
    if (p.GainCorrection == 0) p.GainCorrection = 1;
    InitGain_Combo(1, 1);
    InitGain_Combo(2, 1);

    // A small step of 50 is 0.5 level units on the horizontal bars and 0.1 position units on the
    // vertical ones, since the cursor handlers divide by 100 and 500.
    for (ui::ScrollBar* bar :
         {&HorCursorScrollbar1, &HorCursorScrollbar2, &VertCursorScrollbar1, &VertCursorScrollbar2})
        bar->setSmallChange(50);
    HorCursorScrollbar1.setLargeChange(250);
    HorCursorScrollbar2.setLargeChange(250);
    VertCursorScrollbar1.setLargeChange(200);
    VertCursorScrollbar2.setLargeChange(200);
    p.XAxisMin = 0;
    p.XAxisMax = 20;

    AcqAvg.setListIndex(0);
    AcqCount.setCaption("0");
    Cursor[1].setValue(true);
    Cursors.setValue(0);
    TriggerAuto.setValue(true);
    TriggerRising.setValue(true);
    fillHoldoff();

    // This refills TimeBase, so the selection of entry 8 has to follow it. The AmpGain lists were
    // likewise filled by InitGain_Combo above, before their first entry is selected.
    SetHorAxisUnits(1);
    TimeBase.setListIndex(8);
    for (int ch = 1; ch <= 2; ++ch) AmpGain[ch].setListIndex(0);
    ResetOffset_Click(1);
    ResetOffset_Click(2);
    ResetTriggerLevel_Click();
    Delay.setValue(0);
    DoFFT.setValue(0);
    scale_x_axis(p.XAxisMin, p.XAxisMax);
    scale_y_axis();

    p.FFTFilterVal = 2;
    p.FFTScaleVal = 1;
    p.FFTDisplayVal = 1;
    p.SuppressPlot = false;

    ScopeMode_Click();
    // The cursors are unchecked by now, so this parks the bars at their range ends, which the two
    // scale calls above must have set.
    Cursors_Click();
    UpdatePlot();
    HorPos_Change();
    p.LogFileName.clear();
}

// 0..9, 10..90, 100..900 us; 1..9, 10..90, 100..900 ms; 1..9 s: 64 entries.
void MainPanel::fillHoldoff() {
    Holdoff.Clear();
    // Only a unit with u after its leading space starts at 0. The three calls below add 28, 27 and
    // 9 entries, which puts 1 ms at index 28 and 9 s at index 63.
    auto decades = [this](const char* unit, int decadeCount) {
        for (int decade = 0, scale = 1; decade < decadeCount; ++decade, scale *= 10)
            for (int digit = (decade == 0 && unit[1] == 'u') ? 0 : 1; digit <= 9; ++digit)
                Holdoff.AddItem(std::to_string(digit * scale) + unit);
    };
    decades(" us", 3);
    decades(" ms", 3);
    decades(" s", 1);
    UpDownHoldoff.setRange(0, Holdoff.ListCount() - 1);
    UpDownHoldoff.setValue(0);
}

void MainPanel::Attenuation_Click(int Index) {
    const int listIndex = Attenuation[Index].ListIndex();
    if (listIndex == 0) InitGain_Combo(Index, 1);
    if (listIndex == 1) InitGain_Combo(Index, 10);
}

void MainPanel::Coupling_Click(int Index) {
    ui::ScrollBar& offset = Offset[Index];
    const int listIndex = Coupling[Index].ListIndex();
    // Index 1 stores the offset before centring the slider, because centring overwrites it. Index
    // 0 restores an offset only if one was stored; otherwise the slider stays where it is.
    if (listIndex == 1) {
        OffsetBeforeAC[Index] = offset.Value();
        offset.setEnabled(false);
        offset.setValue(offset.Max() / 2);
        ResetOffset[Index].setEnabled(false);
    } else if (listIndex == 0) {
        if (OffsetBeforeAC[Index]) offset.setValue(*OffsetBeforeAC[Index]);
        offset.setEnabled(true);
        ResetOffset[Index].setEnabled(true);
    }
}

void MainPanel::AmpGain_Click(int Index) {
    UpdatePlot();
    {
        const ScopedFlag mirroring(InhibitUpDown);
        // The buttons count against the list: entry 0 is button value 6, entry 2 is 4. While the
        // flag is held UpDownGain_Change returns early; otherwise it would select the list entry
        // again.
        UpDownGain[Index].setValue(6 - AmpGain[Index].ListIndex());
    }
    // sendGainWhenIdle does not look for a run itself, so the test has to be made here.
    if (!ScanRunning) sendGainWhenIdle(Index);
}

void MainPanel::UpDownGain_Change(int Index) {
    if (InhibitUpDown) return;
    AmpGain[Index].setListIndex(6 - UpDownGain[Index].Value());
}

void MainPanel::Holdoff_Click() {
    const ScopedFlag mirroring(InhibitUpDown);
    UpDownHoldoff.setValue(Holdoff.ListIndex());
}

void MainPanel::UpDownHoldoff_Change() {
    if (InhibitUpDown) return;
    Holdoff.setListIndex(UpDownHoldoff.Value());
}

void MainPanel::DoFFT_Click() {
    ShowRef[1].setValue(0);
    ShowRef[2].setValue(0);
    const bool spectrum = DoFFT.Checked();
    if (spectrum) {
        PreTriggerMode.setValue(0);
        PreTriggerMode.setEnabled(false);
        m_prog.FFTSetupPanel.Show();
        SetHorAxisUnits(2);
        HorPos.setValue(HorPos.Min());
        enable({&HorPos, &HorPosFine, &HorPosDisplay}, false);
        ModeXY.setEnabled(false);
        ModeXY.setValue(0);
        // Has to follow the clearing of ModeXY, because the off branch of ModeXY_Click enables
        // this box.
        ShowFullRecord.setEnabled(false);
    } else {
        PreTriggerMode.setEnabled(true);
        m_prog.FFTSetupPanel.Hide();
        SetHorAxisUnits(1);
        ModeXY.setEnabled(true);
        ShowFullRecord.setEnabled(true);
        // The position controls are locked by the spectrum, the full record and X/Y alike, so
        // leaving one frees them only when the other two are off.
        if (!ShowFullRecord.Checked() && !ModeXY.Checked()) enable({&HorPos, &HorPosFine, &HorPosDisplay}, true);
    }
    // The setup window can be reopened while the spectrum is shown.
    FFTSetup.setVisible(spectrum);
    if (spectrum && measurementWindowVisible()) clearMeasurements();
}

void MainPanel::ModeXY_Click() {
    if (ModeXY.Checked()) {
        HorPos.setValue(HorPos.Min());
        enable({&HorPos, &HorPosFine, &HorPosDisplay, &ShowFullRecord}, false);
        DoFFT.setValue(0);
        DoFFT.setEnabled(false);
        if (measurementWindowVisible()) clearMeasurements();
    } else {
        ShowFullRecord.setEnabled(true);
        if (!ShowFullRecord.Checked() && !DoFFT.Checked()) enable({&HorPos, &HorPosFine, &HorPosDisplay}, true);
        // Pre-trigger mode and the spectrum exclude each other, so leaving X/Y must not offer the
        // spectrum while pre-trigger is on.
        if (!PreTriggerMode.Checked()) DoFFT.setEnabled(true);
    }
}

void MainPanel::Offset_Change(int) { UpdatePlot(); }
void MainPanel::TriggerLevel_Change() { UpdatePlot(); }

void MainPanel::ResetOffset_Click(int Index) {
    Offset[Index].setValue(static_cast<int>(std::nearbyint(Offset[Index].Max() / 2.0)));
}

void MainPanel::ResetTriggerLevel_Click() {
    // 1023 / 2 = 511.5 rounds half to even: 512.
    TriggerLevel.setValue(static_cast<int>(std::nearbyint(TriggerLevel.Max() / 2.0)));
}

void MainPanel::TriggerBoth_Click() {
    NoiseReject.setValue(0);
    NoiseReject.setEnabled(false);
}

// NoiseReject can be chosen again but is not ticked again after TriggerBoth_Click cleared it.
void MainPanel::TriggerRising_Click() { NoiseReject.setEnabled(true); }
void MainPanel::TriggerFalling_Click() { NoiseReject.setEnabled(true); }
void MainPanel::FFTSetup_Click() { m_prog.FFTSetupPanel.Show(); }

void MainPanel::MenuLevelCompensation_Click() {
    // A port number of -1 means no instrument; ConnectionStatus sets it when the link is lost.
    if (m_prog.ComPortNo == -1) {
        m_prog.Dlg.MessageBox("This function is only available when the oscilloscope is connected!", MessageButtons::Ok,
                              "Level and Timing Compnesation", MessageIcon::None);
        return;
    }
    m_prog.LevelCompensation.Show(true);
}

void MainPanel::MenuProbeCompensation_Click() {
    if (m_prog.ComPortNo == -1) {
        m_prog.Dlg.MessageBox("This function is only available when the oscilloscope is connected!", MessageButtons::Ok,
                              "Probe Calibration", MessageIcon::None);
        return;
    }
    // The window is shown first, so that it is already open when the run starts.
    m_prog.ProbeCalibration.Show();
    RunScan.Press();
}

void MainPanel::sendGainWhenIdle(int channel) {
    // Index 0 is taken for sent: it reaches the instrument with the next run.
    const int gain = AmpGain[channel].ListIndex();
    if (gain != 0) FrontEnd.SendGain(channel, gain);
}

bool MainPanel::measurementWindowVisible() const {
    return m_prog.Measurements.Visible() || m_prog.DMM_Display.Visible();
}

void MainPanel::clearMeasurements() {
    if (Meas.ClearMeasurements) Meas.ClearMeasurements();
}

}  // namespace quarnix
