// The main window's controls as they stand before Init: captions, lists, ranges, initial values,
// colours, fonts and tool tips. Init (main_panel.cpp) then runs the handlers that set the rest.
#include <string>

#include "display/main_panel.h"
#include "display/plot_colors.h"
#include "program.h"

namespace quarnix {

namespace {

// Heads the six group frames; Run, Stop and Clear take the larger font below instead.
const ui::Font kGroupFont{"Sans Serif", 9.75, true};
const ui::Font kBigButtonFont{"Sans Serif", 12, true};

// Sets a bar up in one call. The value goes in last, when the bar already has the range it belongs
// to. For HorPos that means a range of 0 to 600, arrow steps of 10, page steps of 200 and a start
// at 0.
void setRange(ui::ScrollBar& bar, int min, int max, int small, int large, int value) {
    bar.setRange(min, max);
    bar.setSmallChange(small);
    bar.setLargeChange(large);
    bar.setValue(value);
}

// Appends the entries in the order given, so the first one becomes index 0. It neither clears the
// list nor selects an entry: a second call on the same list would add the entries again, and the
// caller has to choose the selection.
void setItems(ui::ComboBox& list, std::initializer_list<const char*> items) {
    for (const char* item : items) list.AddItem(item);
}

void colourStrip(ui::Frame& strip, Color color) {
    strip.setBorder(false);
    strip.setBackColor(color);
}

}  // namespace

// Sets the window and the controls around the plot itself, then leaves the six groups to three
// helpers. Some values here are only a starting picture, such as the dashes on the status line,
// which stand until real readings replace them.
void MainPanel::setUpControls() {
    setCaption("Quarnix II");
    // In twips, at 15 to the pixel as in the banner's layout, this is 1022 by 633 pixels.
    setSize(15330, 9495);
    setBorderStyle(ui::BorderStyle::Sizable);
    setMaxButton(true);
    setCenterOnScreen(true);

    for (ui::Frame* group :
         {&FrameAcquisition, &FrameLevels, &FrameVertical, &FrameHorizontal, &FrameTrigger, &FrameDisplay})
        group->setFont(kGroupFont);
    FrameAcquisition.setCaption("Acquisition");
    FrameLevels.setCaption("Levels");
    FrameVertical.setCaption("Vertical");
    FrameHorizontal.setCaption("Horizontal");
    FrameTrigger.setCaption("Trigger");
    FrameDisplay.setCaption("Display");

    // Around the plot.
    PlotFrame.setBorder(false);
    PlotFrame.setBackColor(kButtonFace);
    Plot_Display.setBackColor(kWindowBackground);
    Plot_Display.setForeColor(kWindowText);
    // All four cursor lines share one colour and start hidden, so the plot opens without cursors.
    for (ui::LineOverlay* line : {&PictHorCursor1, &PictHorCursor2, &PictVertCursor1, &PictVertCursor2}) {
        line->setBackColor(kCursorColor);
        line->setVisible(false);
    }
    for (ui::ScrollBar* bar :
         {&VertCursorScrollbar1, &VertCursorScrollbar2, &HorCursorScrollbar1, &HorCursorScrollbar2})
        bar->setFlat(true);
    // Until Init and scale_* set them: horizontal-cursor bars 10000 at the top, vertical ones 0..10000.
    HorCursorScrollbar1.setRange(10000, 0);
    HorCursorScrollbar2.setRange(10000, 0);
    // These bars are named after the cursor they move, not after their own direction:
    // VertCursorScrollbar1 is a horizontal bar that shifts a vertical line sideways. They
    // therefore count up from 0, while the upright bars above have their range reversed.
    VertCursorScrollbar1.setRange(0, 10000);
    VertCursorScrollbar2.setRange(0, 10000);
    VertCursorScrollbar1.setToolTipText("Use this slider to move the first vertical display cursor (green line).");
    VertCursorScrollbar2.setToolTipText("Use this slider to move the second vertical display cursor (green line).");
    HorCursorScrollbar1.setToolTipText("Use this slider to move the first horizontal display cursor (green line).");
    HorCursorScrollbar2.setToolTipText("Use this slider to move the second horizontal display cursor (green line).");

    HorPosFine.setCaption("fine");
    // The start value 0 has to agree with the read-out below, which is given the matching text
    // "0.0 divs (0 s)" by hand.
    setRange(HorPos, 0, 600, 10, 200, 0);
    HorPosDisplay.setSunken(true);
    HorPosDisplay.setCaption("0.0 divs (0 s)");
    ShowFullRecord.setCaption("full record");

    StatusBar.setSimpleText("Cursors: dV ---- V  (--- V) (--- V)          dt: ---- ms          1/dt: --- kHz");
    StatusBar.setToolTipText("Status line displays cursor information");
    FrameRate.setText("0");
    FrameRate.setEnabled(false);
    FrameRate.setVisible(false);
    FrameTimer.setInterval(1000);

    // Each helper covers two of the groups, and none of them reads what another has set.
    setUpAcquisitionAndLevels();
    setUpVerticalAndHorizontal();
    setUpTriggerAndDisplay();
}

void MainPanel::setUpAcquisitionAndLevels() {
    RunScan.setCaption("Run");
    RunScan.setToolTipText("Starts the acquisition");
    StopScan.setCaption("Stop");
    StopScan.setToolTipText("Stops the acquisition");
    // Nothing is being acquired yet (ScanRunning starts false), so only Run is of use and Stop
    // stays disabled.
    StopScan.setEnabled(false);
    ClearData.setCaption("Clear");
    ClearData.setToolTipText("Clears (initializes) the data");
    for (ui::Button* button : {&RunScan, &StopScan, &ClearData}) button->setFont(kBigButtonFont);
    RunCont.setCaption("continuous");
    RunCont.setToolTipText("Sets acquisition to continuous (acquire over and over)");
    RunSingle.setCaption("single shot");
    RunSingle.setToolTipText(
        "Sets acquisition to single shot, i.e. acquires one data set and then stops (use Run button to "
        "acquire again)");
    // RunCont and RunSingle sit in the same frame and so form one option group; setting this one
    // is enough to define the choice.
    RunCont.setValue(true);
    setItems(AcqAvg, {"No Avg", "Avg 2", "Avg 5", "Avg 10", "Avg 20", "Avg 50", "Avg 100"});
    AcqAvg.setToolTipText("Selects the number of averages");
    AcqAvg.setListIndex(0);
    // The spinner's seven positions, 0 to 6, match the seven entries of AcqAvg. It starts at 6
    // while the list starts at index 0, "No Avg", so the two begin at opposite ends. If an entry
    // is added to the list, this range and the start value have to change with it.
    UpDownAcqAvg.setRange(0, 6);
    UpDownAcqAvg.setValue(6);
    Label2.setCaption("Acqs:");
    AcqCount.setCaption("---");
    AcqCount.setToolTipText("Shows the number of accumulated acquisitions");
    Label2.setVisible(false);
    AcqCount.setVisible(false);
    LogToFile.setCaption("Log to file");
    LogToFile.setToolTipText("Write roll mode data into log file in real time");
    // Logging applies to roll mode data, and the panel starts in scope mode, so the box is
    // disabled at first.
    LogToFile.setEnabled(false);

    // Channels count from 1, so entry 0 of this table and of the two colour tables below is a
    // filler that the loop never reads.
    const char* offsetTips[] = {"", "Channel 1 offset (moves channel 1 waveform vertically)",
                                "Channel 2 offset (moves channel 2 waveform vertically)"};
    // The same two colours mark the channel rows in setUpVerticalAndHorizontal, which has its own
    // copy of this table; change both together to keep a channel's strips alike.
    const Color stripColors[] = {{}, Rgb(255, 128, 128), Rgb(0, 0, 255)};
    const Color resetFaces[] = {{}, Rgb(255, 128, 128), Rgb(192, 192, 255)};
    for (int ch = 1; ch <= 2; ++ch) {
        OffsetCaption[ch].setCaption(ch == 1 ? "CH1" : "CH2");
        OffsetCaption[ch].setForeColor(ChannelColor(ch));
        OffsetCaption[ch].setToolTipText(offsetTips[ch]);
        OffsetCaption[ch].setAlignment(ui::Alignment::Center);
        colourStrip(OffsetStrip[ch], stripColors[ch]);
        // The slider starts in the middle, 16000 of 32000. A page step of 1600 crosses the whole
        // range in 20 steps, an arrow step of 100 in 320. The minimum is given first, so 0 is at
        // the top and the value grows downwards, the reverse of the horizontal-cursor bars.
        setRange(Offset[ch], 0, 32000, 100, 1600, 16000);
        Offset[ch].setToolTipText(offsetTips[ch]);
        ResetOffset[ch].setCaption("X");
        ResetOffset[ch].setBackColor(resetFaces[ch]);
    }
    TriggerLevelCaption.setCaption("Trig");
    TriggerLevelCaption.setForeColor(Rgb(0, 128, 0));
    TriggerLevelCaption.setAlignment(ui::Alignment::Center);
    TriggerLevelCaption.setToolTipText("Trigger level (indicated by green pointer on left display edge)");
    colourStrip(TriggerLevelStrip, Rgb(128, 255, 128));
    // There are 1024 positions, 0 to 1023, and 512 is the upper of the two middle ones. As with
    // the offsets, 0 is at the top of the bar.
    setRange(TriggerLevel, 0, 1023, 10, 50, 512);
    TriggerLevel.setToolTipText("Trigger level (indicated by green pointer on left display edge)");
    ResetTriggerLevel.setCaption("X");
    ResetTriggerLevel.setBackColor(Rgb(128, 255, 128));
}

// Fills only the lists whose entries are fixed. AmpGain and TimeBase get a tool tip here but no
// entries, so their contents must be in place before anything selects from them.
void MainPanel::setUpVerticalAndHorizontal() {
    LabelVoltageScale.setCaption("Voltage Scale");
    LabelProbeAttn.setCaption("Probe Attn.");
    LabelCoupling.setCaption("Coupling");
    const Color stripColors[] = {{}, Rgb(255, 128, 128), Rgb(0, 0, 255)};
    for (int ch = 1; ch <= 2; ++ch) {
        const std::string n = std::to_string(ch);
        colourStrip(ChannelStrip[ch], stripColors[ch]);
        ChannelCaption[ch].setCaption("CH" + n + ":");
        ChannelCaption[ch].setForeColor(ChannelColor(ch));
        ChannelCaption[ch].setBold(true);
        // Seven positions, starting at the highest, as with the averaging spinner.
        UpDownGain[ch].setRange(0, 6);
        UpDownGain[ch].setValue(6);
        AmpGain[ch].setToolTipText("Selects vertical (voltage) scale factor for channel " + n);
        // The order fixes the indexes: 0 is "1:1" and 1 is "1:10", and likewise 0 is DC and 1 is
        // AC for the coupling. Neither list has a selection made here.
        setItems(Attenuation[ch], {"1:1", "1:10"});
        Attenuation[ch].setToolTipText("Selects probe attenuation for channel " + n);
        setItems(Coupling[ch], {"DC", "AC"});
        Coupling[ch].setToolTipText("Selects coupling for channel " + n);
        for (ui::ComboBox* list : {&AmpGain[ch], &Attenuation[ch], &Coupling[ch]}) list->setForeColor(ChannelColor(ch));
    }

    ScopeMode.setCaption("Scope Mode");
    ScopeMode.setToolTipText("Turn on scope mode (acquire full records)");
    RollMode.setCaption("Datalogger (Roll) Mode");
    RollMode.setToolTipText("Turn on roll mode (log data as it comes in, scroll screen to the left)");
    ScopeMode.setValue(true);
    TimeBase.setToolTipText("Selects time base (number of samples per second)");
    // Allows 21 positions, 0 to 20. Unlike the gain spinners, this one is given no start value
    // here.
    UpDownTimeBase.setRange(0, 20);
    SampleRate.setCaption("100 kSamples/sec");
    // The Delay slider has two captions, "Sweep Delay:" and "Trigger Position:". Just one is
    // visible at the start, the sweep delay.
    DelayLabelText.setCaption("Sweep Delay:");
    DelayLabelText.setToolTipText("Set time to wait after the trigger before acquisition starts)");
    PretrigLabelText.setCaption("Trigger Position:");
    PretrigLabelText.setVisible(false);
    DelayLabel.setCaption("0 divs");
    DelayLabel.setSunken(true);
    // Arrow steps move by 1 and page steps by 10, so paging from end to end takes 200 steps. The
    // start value 0 agrees with the "0 divs" caption above.
    setRange(Delay, 0, 2000, 1, 10, 0);
    PreTriggerMode.setCaption("Pre-Trigger Mode");
    PreTriggerMode.setToolTipText("Allows to see what happened before the trigger");
}

void MainPanel::setUpTriggerAndDisplay() {
    LabelSource.setCaption("Source:");
    TriggerSourceFrame.setBorder(false);
    TriggerAuto.setCaption("Auto");
    TriggerAuto.setToolTipText(
        "Trigger automatically (forces immediate start of acquisition, regardless of channel 1 and 2 signal)");
    TriggerCH1.setCaption("CH1");
    TriggerCH1.setForeColor(kCH1Color);
    TriggerCH1.setToolTipText("Trigger on channel 1 signal");
    TriggerCH2.setCaption("CH2");
    TriggerCH2.setForeColor(kCH2Color);
    TriggerCH2.setToolTipText("Trigger on channel 2 signal");
    // Source and slope are separate option groups, each in its own frame, so Auto here and Rising
    // below can both be on.
    TriggerAuto.setValue(true);
    LabelPolarity.setCaption("Polarity:");
    TriggerSlopeFrame.setBorder(false);
    TriggerRising.setCaption("Rising");
    TriggerRising.setToolTipText("Trigger on rising edge (signal crossing trigger level from below)");
    TriggerFalling.setCaption("Falling");
    TriggerFalling.setToolTipText("Trigger on falling edge (signal crossing trigger level from above)");
    TriggerBoth.setCaption("Both");
    TriggerRising.setValue(true);
    NoiseReject.setCaption("Noise Reject");
    NoiseReject.setToolTipText(
        "Reject trigger noise (trigger only if trigger signal remains stable above/below the threshold for more "
        "than half a division)");
    NoiseReject.setValue(1);
    LabelHoldoff.setCaption("Holdoff:");
    // The holdoff caption, list and spinner are hidden as a set. The element type is spelled out
    // because the three pointers have different types, from which the loop could not deduce a
    // common one.
    for (ui::Control* control : std::initializer_list<ui::Control*>{&LabelHoldoff, &Holdoff, &UpDownHoldoff})
        control->setVisible(false);

    for (int ch = 1; ch <= 2; ++ch) {
        const std::string n = std::to_string(ch);
        ShowChan[ch].setCaption("CH" + n);
        ShowChan[ch].setForeColor(ChannelColor(ch));
        ShowChan[ch].setToolTipText("Turn on display of scope channel " + n);
        // Both channels start shown, while the reference waveforms below are given no start value.
        ShowChan[ch].setValue(1);
        SaveToRef[ch].setCaption("--->");
        SaveToRef[ch].setBackColor(ch == 1 ? Rgb(255, 192, 192) : Rgb(192, 192, 255));
        SaveToRef[ch].setToolTipText("Copy scope channel " + n + " waveform into reference waveform " + n);
        ShowRef[ch].setCaption("REF" + n);
        ShowRef[ch].setForeColor(ReferenceColor(ch));
        ShowRef[ch].setToolTipText("Turn on display of reference waveform " + n);
        Cursor[ch].setCaption("CH" + n);
        // These options use the green of the Cursors box rather than the channel's colour, unlike
        // the other captions in this loop.
        Cursor[ch].setForeColor(Rgb(0, 128, 0));
        Cursor[ch].setToolTipText("Cursors refer to channel " + n + " for voltage scaling");
    }
    DisplayVectors.setCaption("Lines");
    DisplayVectors.setToolTipText("Display vectors (join data points with lines)");
    // Of the drawing options, Lines alone is switched on here; bold, Dots, Persist and Levels are
    // left as they are.
    DisplayVectors.setValue(1);
    LinesBold.setCaption("bold");
    DisplayDots.setCaption("Dots");
    DisplayDots.setToolTipText("Display data points as dots");
    Persistence.setCaption("Persist");
    Persistence.setToolTipText("Don't clear screen between acquisitions, keep all traces");
    DisplayLevels.setCaption("Levels");
    DisplayLevels.setToolTipText("Shows trigger level & position, and waveform level offsets");
    Cursors.setCaption("Cursors");
    Cursors.setForeColor(Rgb(0, 128, 0));
    Cursors.setToolTipText("Turn waveform cursors on/off");
    // Cursors turns the cursors on or off, whereas Cursor picks the channel whose voltage scale
    // they use. Channel 1 is chosen at the start.
    Cursor[1].setValue(true);
    ModeXY.setCaption("X/Y mode");
    ModeXY.setToolTipText("Turns on X-Y mode (plotting channel 1 on x-axis, channel 2 on y-axis)");
    DoFFT.setCaption("Frequency Spectrum (FFT)");
    DoFFT.setToolTipText("Switch between normal display and frequency domain display");
    FFTSetup.setCaption("FFT Setup");
    FFTSetup.setToolTipText("Set up options for frequency display (FFT)");
    // The setup button starts hidden, and DoFFT is not switched on here.
    FFTSetup.setVisible(false);
}

}  // namespace quarnix
