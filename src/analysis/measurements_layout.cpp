/*
 * Gives the Waveform Measurements form its captions, colours, initial ticks, tab order and
 * geometry. One method sets the properties and the other places the controls. Both walk the rows
 * in MeasurementRow order through EnableBox and ResultBox, and treat kFirstTimeRow as the break
 * between the level and timing rows. Those accessors dereference the form's pointer tables, so the
 * tables must be filled before either method runs.
 */
#include <string>
#include <vector>

#include "analysis/measurements.h"
#include "display/plot_colors.h"

namespace quarnix {

namespace {

constexpr int kMargin = 120;
constexpr int kRowPitch = 330;
constexpr int kBoxHeight = 285;
constexpr int kCaptionWidth = 1560;
constexpr int kColumnWidth = 1440;
constexpr int kColumnGap = 90;
// Indexed by channel, so entry 0 is only a filler. CH1 starts at 120 + 1560 + 90 = 1770 and CH2 at
// 120 + 1560 + 180 + 1440 = 3300.
constexpr int kColumnLeft[] = {0, kMargin + kCaptionWidth + kColumnGap,
                               kMargin + kCaptionWidth + 2 * kColumnGap + kColumnWidth};
constexpr int kHeaderTop = 120;
// Clears the two header lines: the Annotate boxes start at 120 + 330 = 450 and end at 735, 45
// above this.
constexpr int kLevelLabelTop = 780;
constexpr int kButtonHeight = 375;

// Indexed by the same row number as the boxes, so the order must follow MeasurementRow. A list
// that is too short still compiles and leaves null captions at its end.
constexpr const char* kRowCaptions[kMeasurementRows] = {
    "Low",       "High",   "Mid",       "DC Mean",    "Amplitude",  "AC RMS",     "Rise Time",
    "Fall Time", "Period", "Frequency", "Duty Cycle", "Pos. Width", "Neg. Width",
};

}  // namespace

void Measurements::setUpControls() {
    setCaption("Waveform Measurements");
    setBorderStyle(ui::BorderStyle::FixedToolWindow);
    setMinButton(false);
    setMaxButton(false);
    setShowInTaskbar(false);

    for (int ch = 1; ch <= 2; ++ch) {
        EnableMeas[ch].setCaption(ch == 1 ? "CH1" : "CH2");
        EnableMeas[ch].setForeColor(ChannelColor(ch));
        EnableMeas[ch].setValue(1);
        Annotate[ch].setCaption("Annotate");
        Annotate[ch].setForeColor(ChannelColor(ch));
        Annotate[ch].setValue(1);
        // Both boxes show the same caption and differ only in colour, so the accessible name
        // carries the channel.
        Annotate[ch].setAccessibleName(std::string("Annotate CH") + (ch == 1 ? "1" : "2"));
        OverRangeCH[ch].setCaption("over range");
        OverRangeCH[ch].setForeColor(ChannelColor(ch));
        OverRangeCH[ch].setAlignment(ui::Alignment::Center);
        OverRangeCH[ch].setToolTipText("The record reached the limits of the converter: the values may be wrong");
        OverRangeCH[ch].setVisible(false);
    }
    LabelLevel.setCaption("Level:");
    LabelLevel.setBold(true);
    LabelTime.setCaption("Time:");
    LabelTime.setBold(true);
    // The order matters: setReferences takes index 1 as 20%/80% and any other index as 10%/90%.
    Trf_Thresholds.AddItem("10%/90%");
    Trf_Thresholds.AddItem("20%/80%");
    Trf_Thresholds.setToolTipText("Thresholds of the rise and fall times");

    for (int row = 0; row < kMeasurementRows; ++row) {
        EnableBox(row).setCaption(kRowCaptions[row]);
        EnableBox(row).setValue(1);
        for (int ch = 1; ch <= 2; ++ch) {
            ui::TextBox& box = ResultBox(row, ch);
            box.setLocked(true);
            box.setAlignment(ui::Alignment::Center);
            box.setForeColor(ChannelColor(ch));
            // The row's caption is a check box, not a label: the read-out says which value it shows.
            box.setAccessibleName(std::string("CH") + (ch == 1 ? "1 " : "2 ") + kRowCaptions[row]);
            // Only the timing rows pass through timingText, which adds the "~"; without a signal
            // the level rows still show numbers.
            if (row >= kFirstTimeRow)
                box.setToolTipText(
                    "\"---\": no signal. \"~\": fewer than 5 samples a period, the value is unreliable: "
                    "increase the time base resolution");
        }
    }
    SelectAll.setCaption("Select All");
    UnselectAll.setCaption("Unselect All");
    UpdateValues.setCaption("Update Values");

    // Tab reads the table as one reads it, row by row: a value's switch, then CH1's and CH2's value.
    std::vector<ui::Control*> order{&EnableMeas[1], &EnableMeas[2], &Annotate[1], &Annotate[2]};
    for (int row = 0; row < kMeasurementRows; ++row) {
        // Puts the thresholds between the last level row and the first timing row, where layOut
        // places them.
        if (row == kFirstTimeRow) order.push_back(&Trf_Thresholds);
        order.insert(order.end(), {&EnableBox(row), &ResultBox(row, 1), &ResultBox(row, 2)});
    }
    order.insert(order.end(), {&SelectAll, &UnselectAll, &UpdateValues});
    setTabOrder(std::move(order));
}

void Measurements::layOut() {
    for (int ch = 1; ch <= 2; ++ch) {
        // Indented by 300 and narrowed by as much, so the right edge still meets the column's:
        // 1770 + 300 + 1140 = 3210.
        EnableMeas[ch].setGeometry(kColumnLeft[ch] + 300, kHeaderTop, kColumnWidth - 300, kBoxHeight);
        Annotate[ch].setGeometry(kColumnLeft[ch] + 300, kHeaderTop + kRowPitch, kColumnWidth - 300, kBoxHeight);
    }
    LabelLevel.setGeometry(kMargin, kLevelLabelTop, kCaptionWidth, kBoxHeight);
    // Over the channel's column, on the line of "Level:".
    for (int ch = 1; ch <= 2; ++ch)
        OverRangeCH[ch].setGeometry(kColumnLeft[ch], kLevelLabelTop, kColumnWidth, kBoxHeight);
    // From here top is a running position, so an added row pushes down everything below it, and
    // the form's height follows.
    int top = kLevelLabelTop + kRowPitch;
    for (int row = 0; row < kMeasurementRows; ++row) {
        if (row == kFirstTimeRow) {
            // "Time:" heads the timing rows; the rise/fall thresholds sit on its line.
            top += 90;
            // The offset of 30 makes the label end level with the taller combo box: 30 + 285 =
            // 315.
            LabelTime.setGeometry(kMargin, top + 30, kCaptionWidth, kBoxHeight);
            Trf_Thresholds.setGeometry(kColumnLeft[1], top, kColumnWidth, 315);
            top += kRowPitch + 60;
        }
        EnableBox(row).setGeometry(kMargin, top, kCaptionWidth, kBoxHeight);
        for (int ch = 1; ch <= 2; ++ch) ResultBox(row, ch).setGeometry(kColumnLeft[ch], top, kColumnWidth, kBoxHeight);
        top += kRowPitch;
    }
    // The last row has already advanced top by a full pitch, so the gap above the buttons is 45 +
    // 150 = 195.
    top += 150;
    const int width = kColumnLeft[2] + kColumnWidth + kMargin;
    // Three equal buttons and two gaps fill the width between the margins: (4860 - 240 - 180) / 3
    // = 1480.
    const int buttonWidth = (width - 2 * kMargin - 2 * kColumnGap) / 3;
    SelectAll.setGeometry(kMargin, top, buttonWidth, kButtonHeight);
    UnselectAll.setGeometry(kMargin + buttonWidth + kColumnGap, top, buttonWidth, kButtonHeight);
    UpdateValues.setGeometry(kMargin + 2 * (buttonWidth + kColumnGap), top, buttonWidth, kButtonHeight);
    setSize(width, top + kButtonHeight + kMargin);
}

}  // namespace quarnix
