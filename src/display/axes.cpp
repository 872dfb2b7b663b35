/*
 * Keeps the lists, bar ranges and read-outs of the panel in step with the current mode. The list
 * methods refill a combo box and restore the selected index, so a selection survives by position
 * while its caption changes. The scale methods set the cursor bars' ranges, then run the bars'
 * change handlers and redraw, because the stored cursor positions are derived from bar values. The
 * position and delay methods turn sample counts into divisions and seconds.
 */
#include "display/axes.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "display/main_panel.h"
#include "program.h"
#include "util/number_format.h"

namespace quarnix {

namespace {

using Column = std::array<const char*, 21>;

// This column and the next two are parallel: one index stands for one time-base setting in all
// three. Index 7 reads 50 us/div here, 0.25 ms/div for the full record and 4 kHz/div for the
// spectrum, so entries must be added or moved in all of them together.
constexpr Column kScopeTime{"0.2 us/div", "0.4 us/div", "1 us/div",   "2 us/div",   "5 us/div",   "10 us/div",
                            "20 us/div",  "50 us/div",  "0.1 ms/div", "0.2 ms/div", "0.5 ms/div", "1 ms/div",
                            "2 ms/div",   "5 ms/div",   "10 ms/div",  "20 ms/div",  "50 ms/div",  "0.1 s/div",
                            "0.2 s/div",  "0.5 s/div",  "1 s/div"};
constexpr Column kScopeFullRecord{"1 us/div",   "2 us/div",    "5 us/div",   "10 us/div", "25 us/div",  "50 us/div",
                                  "0.1 ms/div", "0.25 ms/div", "0.5 ms/div", "1 ms/div",  "2.5 ms/div", "5 ms/div",
                                  "10 ms/div",  "25 ms/div",   "50 ms/div",  "0.1 s/div", "0.25 s/div", "0.5 s/div",
                                  "1 s/div",    "2.5 s/div",   "5 s/div"};
constexpr Column kScopeSpectrum{"1 MHz/div",  "500 kHz/div", "200 kHz/div", "100 kHz/div", "40 kHz/div", "20 kHz/div",
                                "10 kHz/div", "4 kHz/div",   "2 kHz/div",   "1 kHz/div",   "400 Hz/div", "200 Hz/div",
                                "100 Hz/div", "40 Hz/div",   "20 Hz/div",   "10 Hz/div",   "4 Hz/div",   "2 Hz/div",
                                "1 Hz/div",   "0.4 Hz/div",  "0.2 Hz/div"};
constexpr std::array<const char*, 17> kRoll{
    "10 ms/div", "20 ms/div", "50 ms/div", "0.1 s/div", "0.2 s/div", "0.5 s/div",  "1 s/div",    "2 s/div", "5 s/div",
    "10 s/div",  "20 s/div",  "1 min/div", "2 min/div", "5 min/div", "10 min/div", "20 min/div", "1 hr/div"};

constexpr std::array<const char*, 7> kVoltsProbe1{"1 V/div",   "0.5 V/div", "0.2 V/div", "0.1 V/div",
                                                  "50 mV/div", "20 mV/div", "10 mV/div"};
// Entry by entry ten times the 1:1 list: index 4 is 50 mV/div there and 0.5 V/div here.
constexpr std::array<const char*, 7> kVoltsProbe10{"10 V/div",  "5 V/div",   "2 V/div",  "1 V/div",
                                                   "0.5 V/div", "0.2 V/div", "0.1 V/div"};

// Entries 0 to 5, which are 0.2 to 10 us/div in the plain time list, show dashes in pre-trigger
// mode.
constexpr int kPreTriggerBlanked = 6;

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int roundToInt(double value) { return static_cast<int>(std::nearbyint(value)); }

// "value divs (time)" as the position and delay read-outs show it.
std::string divsText(int value, int samplesPerDiv, int decimals, double secondsPerSample) {
    // The cast keeps the fraction: 25 samples at 10 per division read 2.5 divs, not 2.
    return FormatFixed(static_cast<double>(value) / samplesPerDiv, decimals) + " divs (" +
           FormatEng(value * secondsPerSample, "s") + ")";
}

}  // namespace

void Axes::SetHorAxisUnits(int units) {
    ui::ComboBox& list = m_panel.TimeBase;
    // Saved before the list is emptied, since the refill below is meant to keep the user's
    // position in it.
    const int remembered = list.ListIndex();
    list.Clear();
    if (m_panel.ScopeMode.Value()) {
        // The units are tested first, so the full-record option has no effect on the spectrum
        // captions.
        const Column& column = units != 1                         ? kScopeSpectrum
                               : m_panel.ShowFullRecord.Checked() ? kScopeFullRecord
                                                                  : kScopeTime;
        const bool preTrigger = m_panel.PreTriggerMode.Checked();
        // Blanked entries keep their place in the list; removing them would shift the meaning of
        // the later indices.
        for (int i = 0; i < static_cast<int>(column.size()); ++i)
            list.AddItem(preTrigger && i < kPreTriggerBlanked ? "-----" : column[static_cast<std::size_t>(i)]);
    } else {
        for (const char* entry : kRoll) list.AddItem(entry);
    }
    list.setListIndex(remembered);
}

void Axes::InitGain_Combo(int Channel, int Gain) {
    ui::ComboBox& list = m_panel.AmpGain[Channel];
    const int remembered = list.ListIndex();
    list.Clear();
    if (Gain == 1 || Gain == 10) {
        // Changed together with the list, because the cursor read-out works out volts from the
        // list index and this factor.
        m_prog.ProbeFactor[Channel] = Gain;
        for (const char* entry : Gain == 1 ? kVoltsProbe1 : kVoltsProbe10) list.AddItem(entry);
    }
    list.setListIndex(remembered);
}

void Axes::scale_x_axis(int time_min_idx, int time_max_idx) {
    // 500 bar steps make one cursor unit, which the cursor handlers divide out again. Indices 0
    // and 20 give a range of 0 to 10000 and a large change of 200.
    const int left = time_min_idx * 500;
    const int right = time_max_idx * 500;
    for (ui::ScrollBar* bar : {&m_panel.VertCursorScrollbar1, &m_panel.VertCursorScrollbar2}) {
        bar->setRange(left, right);
        bar->setLargeChange(roundToInt((right - left) / 50.0));
    }
    // Called directly so that the stored positions are refreshed even if the new range leaves the
    // bar values as they were.
    m_panel.VertCursorScrollbar1_Change();
    m_panel.VertCursorScrollbar2_Change();
    m_panel.UpdatePlot();
}

void Axes::scale_y_axis() {
    for (ui::ScrollBar* bar : {&m_panel.HorCursorScrollbar1, &m_panel.HorCursorScrollbar2}) {
        // The range is reversed: Min() is 10000 and Max() is 0. The cursor code relies on this and
        // scales levels by Min().
        bar->setRange(10000, 0);
        bar->setLargeChange(200);
    }
    m_panel.HorCursorScrollbar1_Change();
    m_panel.HorCursorScrollbar2_Change();
    m_panel.UpdatePlot();
}

void Axes::scale_x_axis_for_xy_mode() {
    for (ui::ScrollBar* bar : {&m_panel.VertCursorScrollbar1, &m_panel.VertCursorScrollbar2}) {
        // Reversed here too, so Max() is 0 for these bars and a mouse press on the plot does not
        // pick them up.
        bar->setRange(10000, 0);
        bar->setLargeChange(200);
    }
    m_panel.VertCursorScrollbar1_Change();
    m_panel.VertCursorScrollbar2_Change();
    m_panel.UpdatePlot();
}

void Axes::HorPos_Change() {
    m_panel.HorPosDisplay.setCaption(
        divsText(m_panel.HorPos.Value(), m_prog.SamplesPerDiv, 1, m_prog.SecondsPerSample));
    m_panel.UpdatePlot();
}

// The steps are in samples.
void Axes::HorPosFine_Click() { m_panel.HorPos.setSmallChange(m_panel.HorPosFine.Checked() ? 1 : 10); }

void Axes::Delay_Change() {
    // With 25 samples per division, a delay of 31 reads 1.24 divs in the full-record view and 1.2
    // otherwise.
    const int decimals = m_panel.ShowFullRecord.Checked() ? 2 : 1;
    m_panel.DelayLabel.setCaption(
        divsText(m_panel.Delay.Value(), m_prog.SamplesPerDiv, decimals, m_prog.SecondsPerSample));
}

}  // namespace quarnix
