// Geometry of the main window. Positions are thought in pixels at 96 dpi and stored in twips
// (15 twips a pixel). The plot with its sliders fills the left; on the right the Acquisition
// group runs across the top, then the tall Levels sliders beside the Vertical, Horizontal and
// Trigger groups, and the Display group at the bottom, the way a bench scope's panel reads.
#include "display/main_panel.h"

namespace quarnix {

namespace {

constexpr int kTwipsPerPixel = 15;

void place(ui::Control& control, int left, int top, int width, int height) {
    control.setGeometry(left * kTwipsPerPixel, top * kTwipsPerPixel, width * kTwipsPerPixel, height * kTwipsPerPixel);
}

// The content area below the menu bar: 1014 x 582 pixels.
constexpr int kStatusTop = 561;
constexpr int kStatusHeight = 21;
constexpr int kRightLeft = 586;
constexpr int kRightWidth = 425;
constexpr int kColumnLeft = 708;
constexpr int kColumnWidth = 303;

}  // namespace

void MainPanel::layOut() {
    // Plot 545 x 505 pixels (8175 x 7575 twips) with a 14-pixel slider on each side.
    place(PlotFrame, 3, 2, 577, 537);
    place(VertCursorScrollbar1, 16, 1, 545, 14);
    place(HorCursorScrollbar1, 1, 16, 14, 505);
    place(Plot_Display, 16, 16, 545, 505);
    place(HorCursorScrollbar2, 562, 16, 14, 505);
    place(VertCursorScrollbar2, 16, 522, 545, 14);
    // The cursor lines span the plot; their position along the other axis follows the cursors.
    place(PictHorCursor1, 0, 0, 545, 1);
    place(PictHorCursor2, 0, 0, 545, 1);
    place(PictVertCursor1, 0, 0, 1, 505);
    place(PictVertCursor2, 0, 0, 1, 505);

    place(HorPosFine, 3, 542, 44, 17);
    place(HorPos, 50, 542, 250, 17);
    place(HorPosDisplay, 305, 542, 170, 17);
    place(ShowFullRecord, 482, 542, 98, 17);
    place(StatusBar, 0, kStatusTop, 1014, kStatusHeight);
    place(FrameRate, 0, 0, 0, 0);

    layOutAcquisitionAndLevels();
    layOutVerticalAndHorizontal();
    layOutTriggerAndDisplay();
}

void MainPanel::layOutAcquisitionAndLevels() {
    place(FrameAcquisition, kRightLeft, 0, kRightWidth, 90);
    place(RunScan, 8, 20, 76, 30);
    place(StopScan, 90, 20, 76, 30);
    place(ClearData, 172, 20, 76, 30);
    place(RunCont, 262, 20, 150, 17);
    place(RunSingle, 262, 38, 150, 17);
    place(AcqAvg, 8, 58, 88, 22);
    place(UpDownAcqAvg, 96, 58, 16, 22);
    place(Label2, 122, 61, 34, 16);
    place(AcqCount, 156, 61, 40, 16);
    place(LogToFile, 262, 60, 150, 17);

    place(FrameLevels, kRightLeft, 94, 118, 310);
    const int columns[] = {0, 6, 42};
    for (int ch = 1; ch <= 2; ++ch) {
        place(OffsetCaption[ch], columns[ch], 20, 34, 16);
        place(ResetOffset[ch], columns[ch] + 5, 38, 24, 18);
        place(OffsetStrip[ch], columns[ch], 60, 34, 242);
        place(Offset[ch], 8, 3, 18, 236);
    }
    place(TriggerLevelCaption, 78, 20, 34, 16);
    place(ResetTriggerLevel, 83, 38, 24, 18);
    place(TriggerLevelStrip, 78, 60, 34, 242);
    place(TriggerLevel, 8, 3, 18, 236);
}

void MainPanel::layOutVerticalAndHorizontal() {
    place(FrameVertical, kColumnLeft, 94, kColumnWidth, 92);
    place(LabelVoltageScale, 44, 20, 112, 15);
    place(LabelProbeAttn, 162, 20, 62, 15);
    place(LabelCoupling, 230, 20, 62, 15);
    for (int ch = 1; ch <= 2; ++ch) {
        const int top = ch == 1 ? 36 : 62;
        place(ChannelStrip[ch], 6, top, 5, 22);
        place(ChannelCaption[ch], 13, top + 3, 30, 16);
        place(AmpGain[ch], 44, top, 96, 22);
        place(UpDownGain[ch], 140, top, 16, 22);
        place(Attenuation[ch], 162, top, 62, 22);
        place(Coupling[ch], 230, top, 62, 22);
    }

    place(FrameHorizontal, kColumnLeft, 189, kColumnWidth, 116);
    place(ScopeMode, 8, 20, 100, 17);
    place(RollMode, 112, 20, 180, 17);
    place(TimeBase, 8, 41, 100, 22);
    place(UpDownTimeBase, 108, 41, 16, 22);
    place(SampleRate, 132, 44, 164, 16);
    place(DelayLabelText, 8, 69, 100, 16);
    place(PretrigLabelText, 8, 69, 100, 16);
    place(DelayLabel, 110, 68, 182, 17);
    place(Delay, 8, 90, 160, 17);
    place(PreTriggerMode, 176, 90, 120, 17);
}

void MainPanel::layOutTriggerAndDisplay() {
    place(FrameTrigger, kColumnLeft, 308, kColumnWidth, 96);
    place(LabelSource, 8, 22, 54, 16);
    place(TriggerSourceFrame, 64, 20, 232, 19);
    place(TriggerAuto, 0, 1, 62, 17);
    place(TriggerCH1, 66, 1, 56, 17);
    place(TriggerCH2, 128, 1, 56, 17);
    place(LabelPolarity, 8, 44, 54, 16);
    place(TriggerSlopeFrame, 64, 42, 232, 19);
    place(TriggerRising, 0, 1, 62, 17);
    place(TriggerFalling, 66, 1, 62, 17);
    place(TriggerBoth, 132, 1, 56, 17);
    place(NoiseReject, 8, 68, 110, 17);
    place(LabelHoldoff, 124, 70, 50, 16);
    place(Holdoff, 176, 66, 90, 22);
    place(UpDownHoldoff, 266, 66, 16, 22);

    place(FrameDisplay, kRightLeft, 407, kRightWidth, 150);
    for (int ch = 1; ch <= 2; ++ch) {
        const int top = ch == 1 ? 22 : 48;
        place(ShowChan[ch], 8, top, 50, 17);
        place(SaveToRef[ch], 60, top - 2, 40, 21);
        place(ShowRef[ch], 106, top, 56, 17);
        place(Cursor[ch], 300 + (ch - 1) * 56, 48, 54, 17);
    }
    place(DisplayVectors, 176, 22, 56, 17);
    place(LinesBold, 236, 22, 56, 17);
    place(DisplayDots, 176, 48, 56, 17);
    place(Persistence, 236, 48, 60, 17);
    place(DisplayLevels, 176, 74, 70, 17);
    place(Cursors, 300, 22, 90, 17);
    place(ModeXY, 8, 110, 90, 17);
    place(DoFFT, 104, 110, 190, 17);
    place(FFTSetup, 300, 107, 100, 24);
}

}  // namespace quarnix
