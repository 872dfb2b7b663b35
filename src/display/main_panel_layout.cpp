// Geometry of the main window. Positions are thought in pixels at 96 dpi and stored in twips
// (15 twips a pixel). The plot with its sliders fills the left; on the right the Acquisition
// group runs across the top, then the tall Levels sliders beside the Vertical, Horizontal and
// Trigger groups, and the Display group at the bottom, the way a bench scope's panel reads.
// The positions below are each control's size and, inside a group, its place; the window's
// layout (declareLayout) then puts the plot, the row under it and the column of groups in the
// client area, the plot taking all the room the groups leave.
#include <algorithm>

#include "display/main_panel.h"

namespace quarnix {

namespace {

constexpr int kTwipsPerPixel = 15;

void place(ui::Control& control, int left, int top, int width, int height) {
    control.setGeometry(left * kTwipsPerPixel, top * kTwipsPerPixel, width * kTwipsPerPixel, height * kTwipsPerPixel);
}

// The form's 1022 x 633 pixels are the whole window; the menu bar (21 pixels) and the status line
// (22 pixels) take theirs, and the controls share the client area of 1022 x 590 between them.
// Both columns end at 578, so a menu bar a few pixels taller on another desktop clips nothing.
constexpr int kClientWidth = 1022;
constexpr int kClientHeight = 590;
constexpr int kStatusHeight = 22;
constexpr int kRightLeft = 588;
constexpr int kRightWidth = kClientWidth - 6 - kRightLeft;
constexpr int kColumnLeft = 710;
constexpr int kColumnWidth = kClientWidth - 6 - kColumnLeft;
constexpr int kUnderPlotTop = 556;
// The least the plot shrinks to (pixels), so that the window fits a 1280 x 800 screen.
constexpr int kPlotMinWidth = 320;
constexpr int kPlotMinHeight = 240;

}  // namespace

void MainPanel::layOut() {
    // Plot 545 x 505 pixels (8175 x 7575 twips) with a 14-pixel slider on each side.
    place(PlotFrame, 4, 10, 577, 537);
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

    // Under the plot, aligned with its sliders' outer edges.
    place(HorPosFine, 6, kUnderPlotTop + 1, 46, 19);
    place(HorPos, 54, kUnderPlotTop + 2, 246, 17);
    place(HorPosDisplay, 306, kUnderPlotTop, 172, 21);
    place(ShowFullRecord, 486, kUnderPlotTop + 1, 94, 19);
    place(FrameRate, 0, 0, 0, 0);

    layOutAcquisitionAndLevels();
    layOutVerticalAndHorizontal();
    layOutTriggerAndDisplay();
    declareLayout();
}

void MainPanel::placeStatusLine() {
    // Below what the layout placed: the client area, or the least it needs when that is more (a
    // banner shown in a window the view has not grown yet). The view shows the window's own line.
    const ui::Size least = m_windowLayout.MinimumSize();
    const ui::Size client = ClientSize();
    StatusBar.setGeometry(0, std::max(client.height, least.height), std::max(client.width, least.width),
                          kStatusHeight * kTwipsPerPixel);
}

// Row kBannerRow is free for a full-width notice above the plot and the groups; while it holds
// nothing shown it takes no room.
void MainPanel::declareLayout() {
    constexpr int px = kTwipsPerPixel;
    m_plotFrameLayout.setMargins(px);
    m_plotFrameLayout.setSpacing(px);
    m_plotFrameLayout.setColumnStretch(1, 1, kPlotMinWidth * px);
    m_plotFrameLayout.setRowStretch(1, 1, kPlotMinHeight * px);
    m_plotFrameLayout.addControl(VertCursorScrollbar1, 0, 1);
    m_plotFrameLayout.addControl(HorCursorScrollbar1, 1, 0);
    m_plotFrameLayout.addControl(Plot_Display, 1, 1);
    m_plotFrameLayout.addControl(HorCursorScrollbar2, 1, 2);
    m_plotFrameLayout.addControl(VertCursorScrollbar2, 2, 1);

    m_underPlotLayout.setSpacing(6 * px);
    m_underPlotLayout.setColumnStretch(1, 1, 40 * px);
    m_underPlotLayout.addControl(HorPosFine, 0, 0);
    m_underPlotLayout.addControl(HorPos, 0, 1);
    m_underPlotLayout.addControl(HorPosDisplay, 0, 2);
    m_underPlotLayout.addControl(ShowFullRecord, 0, 3);

    m_plotColumnLayout.setSpacing(9 * px);
    m_plotColumnLayout.setColumnStretch(0, 1);
    m_plotColumnLayout.setRowStretch(0, 1);
    m_plotColumnLayout.addContainer(PlotFrame, m_plotFrameLayout, 0, 0);
    m_plotColumnLayout.addLayout(m_underPlotLayout, 1, 0);

    m_windowLayout.setMargins(2 * px);
    m_windowLayout.setSpacing(6 * px);
    m_windowLayout.setColumnStretch(0, 1);
    m_windowLayout.setRowStretch(kPlotRow, 1);
    m_windowLayout.addLayout(m_plotColumnLayout, kPlotRow, 0);
    m_windowLayout.addBlock(
        {&FrameAcquisition, &FrameLevels, &FrameVertical, &FrameHorizontal, &FrameTrigger, &FrameDisplay}, kPlotRow, 1);
    layOutConnectionBanner();
    setLayout(&m_windowLayout);
    // Until a view reports the window's real client area, the designed one.
    Resize(kClientWidth * px, kClientHeight * px);
    placeStatusLine();
}

// Inside a group the first row starts at 24, below the group's title and its frame line.
void MainPanel::layOutAcquisitionAndLevels() {
    place(FrameAcquisition, kRightLeft, 4, kRightWidth, 92);
    place(RunScan, 8, 24, 76, 30);
    place(StopScan, 90, 24, 76, 30);
    place(ClearData, 172, 24, 76, 30);
    place(RunCont, 264, 24, 150, 17);
    place(RunSingle, 264, 42, 150, 17);
    place(AcqAvg, 8, 61, 88, 22);
    place(UpDownAcqAvg, 96, 61, 16, 22);
    place(Label2, 122, 64, 34, 16);
    place(AcqCount, 156, 64, 40, 16);
    place(LogToFile, 264, 63, 150, 17);

    place(FrameLevels, kRightLeft, 100, 118, 316);
    const int columns[] = {0, 6, 42};
    for (int ch = 1; ch <= 2; ++ch) {
        place(OffsetCaption[ch], columns[ch], 24, 34, 16);
        place(ResetOffset[ch], columns[ch] + 5, 41, 24, 18);
        place(OffsetStrip[ch], columns[ch], 62, 34, 248);
        place(Offset[ch], 8, 3, 18, 242);
    }
    place(TriggerLevelCaption, 78, 24, 34, 16);
    place(ResetTriggerLevel, 83, 41, 24, 18);
    place(TriggerLevelStrip, 78, 62, 34, 248);
    place(TriggerLevel, 8, 3, 18, 242);
}

void MainPanel::layOutVerticalAndHorizontal() {
    place(FrameVertical, kColumnLeft, 100, kColumnWidth, 94);
    place(LabelVoltageScale, 44, 23, 112, 15);
    place(LabelProbeAttn, 162, 23, 62, 15);
    place(LabelCoupling, 230, 23, 62, 15);
    for (int ch = 1; ch <= 2; ++ch) {
        const int top = ch == 1 ? 39 : 65;
        place(ChannelStrip[ch], 6, top, 5, 22);
        place(ChannelCaption[ch], 13, top + 3, 30, 16);
        place(AmpGain[ch], 44, top, 96, 22);
        place(UpDownGain[ch], 140, top, 16, 22);
        place(Attenuation[ch], 162, top, 62, 22);
        place(Coupling[ch], 230, top, 62, 22);
    }

    place(FrameHorizontal, kColumnLeft, 198, kColumnWidth, 118);
    place(ScopeMode, 8, 24, 100, 17);
    place(RollMode, 112, 24, 180, 17);
    place(TimeBase, 8, 45, 100, 22);
    place(UpDownTimeBase, 108, 45, 16, 22);
    place(SampleRate, 132, 48, 164, 16);
    place(DelayLabelText, 8, 73, 100, 16);
    place(PretrigLabelText, 8, 73, 100, 16);
    place(DelayLabel, 110, 72, 186, 17);
    place(Delay, 8, 94, 160, 17);
    place(PreTriggerMode, 176, 94, 120, 17);
}

void MainPanel::layOutTriggerAndDisplay() {
    place(FrameTrigger, kColumnLeft, 320, kColumnWidth, 96);
    place(LabelSource, 8, 26, 54, 16);
    place(TriggerSourceFrame, 64, 24, 232, 19);
    place(TriggerAuto, 0, 1, 62, 17);
    place(TriggerCH1, 66, 1, 56, 17);
    place(TriggerCH2, 128, 1, 56, 17);
    place(LabelPolarity, 8, 48, 54, 16);
    place(TriggerSlopeFrame, 64, 46, 232, 19);
    place(TriggerRising, 0, 1, 62, 17);
    place(TriggerFalling, 66, 1, 62, 17);
    place(TriggerBoth, 132, 1, 56, 17);
    place(NoiseReject, 8, 71, 110, 17);
    place(LabelHoldoff, 124, 73, 50, 16);
    place(Holdoff, 176, 69, 90, 22);
    place(UpDownHoldoff, 266, 69, 16, 22);

    place(FrameDisplay, kRightLeft, 420, kRightWidth, 158);
    for (int ch = 1; ch <= 2; ++ch) {
        const int top = ch == 1 ? 26 : 52;
        place(ShowChan[ch], 8, top, 50, 17);
        place(SaveToRef[ch], 60, top - 2, 40, 21);
        place(ShowRef[ch], 106, top, 56, 17);
        place(Cursor[ch], 302 + (ch - 1) * 56, 52, 54, 17);
    }
    place(DisplayVectors, 176, 26, 56, 17);
    place(LinesBold, 236, 26, 56, 17);
    place(DisplayDots, 176, 52, 56, 17);
    place(Persistence, 236, 52, 60, 17);
    place(DisplayLevels, 176, 78, 70, 17);
    place(Cursors, 302, 26, 90, 17);
    // The display modes apart, at the foot of the group.
    place(ModeXY, 8, 126, 90, 17);
    place(DoFFT, 104, 126, 190, 17);
    place(FFTSetup, 302, 122, 100, 24);
}

}  // namespace quarnix
