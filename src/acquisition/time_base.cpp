/*
 * Turns a choice in the time-base list into sampling parameters and switches the panel between
 * scope, roll, pre-trigger and full-record operation. The mode handlers first set up the controls
 * and then call TimeBase_Click, which picks a table row, leaves the clock settings in the panel
 * and puts the corrected sample time into the program object. The nominal table values are kept
 * apart from the corrected ones, so the correction can be worked out again at each click. Talking
 * to the instrument is left to SetTimeBase, which sends the base and the slope and then derives
 * the delay divisors and sample shifts.
 */
#include "acquisition/time_base.h"

#include <array>

#include "display/main_panel.h"
#include "link/command_codes.h"
#include "program.h"
#include "util/number_format.h"
#include "util/scoped_flag.h"

namespace quarnix {

namespace {

// Tested on the prescaler field alone; a row that carries it there has its period ignored as well.
constexpr int kUnchanged = -1;

// In every row hzPerDiv is 0.02 / secondsPerSample, so a new row must keep the two in step: 1e-3 s
// goes with 20 Hz, 2e-8 s with 1e6 Hz.
struct ScopeRate {
    const char* sampleRate;
    double secondsPerSample;
    double hzPerDiv;
    int prescaler;  // kUnchanged: the ET and internal rates keep the clock of the last slower base
    int period;
};

// Indices 0..3 are equivalent-time; 4 and 5 are internal real-time rates; from 6 on the sample
// clock runs at 50 MHz / (1, 8, 64, 256) divided by the period. Index 6 uses 99, not 100.
constexpr std::array<ScopeRate, 21> kScopeRates{{
    {"50 MSample/sec ET", 2e-8, 1e6, kUnchanged, kUnchanged},
    {"25 MSample/sec ET", 4e-8, 5e5, kUnchanged, kUnchanged},
    {"10 MSample/sec ET", 1e-7, 2e5, kUnchanged, kUnchanged},
    {"5 MSample/sec ET", 2e-7, 1e5, kUnchanged, kUnchanged},
    {"2 MSample/sec", 5e-7, 4e4, kUnchanged, kUnchanged},
    {"1 MSample/sec", 1e-6, 2e4, kUnchanged, kUnchanged},
    {"500 kSamples/sec", 2e-6, 1e4, 0, 99},
    {"200 kSamples/sec", 5e-6, 4e3, 0, 250},
    {"100 kSamples/sec", 1e-5, 2e3, 0, 500},
    {"50 kSamples/sec", 2e-5, 1e3, 0, 1000},
    {"20 kSamples/sec", 5e-5, 400, 0, 2500},
    {"10 kSamples/sec", 1e-4, 200, 0, 5000},
    {"5 kSamples/sec", 2e-4, 100, 0, 10000},
    {"2 kSamples/sec", 5e-4, 40, 0, 25000},
    {"1 kSamples/sec", 1e-3, 20, 0, 50000},
    {"500 Samples/sec", 2e-3, 10, 1, 12500},
    {"200 Samples/sec", 5e-3, 4, 1, 31250},
    {"100 Samples/sec", 0.01, 2, 1, 62500},
    {"50 Samples/sec", 0.02, 1, 2, 15625},
    {"20 Samples/sec", 0.05, 0.4, 2, 39062},
    {"10 Samples/sec", 0.1, 0.2, 3, 19531},
}};

// The sample time here is the one left after decimation. The "2 Samples/sec" row runs the preset
// clock of about 20 samples per second and decimates by 10, which gives 0.5 s.
struct RollRate {
    const char* sampleRate;
    double secondsPerSample;
    int prescaler;  // kUnchanged: keeps the preset 2, 39062
    int period;
    int decimation;
};

// 50 MHz / 64 / 39062 is about 20 samples per second. The slower roll rates are all reached by
// decimating this clock.
constexpr int kRollPresetPrescaler = 2;
constexpr int kRollPresetPeriod = 39062;

constexpr std::array<RollRate, 17> kRollRates{{
    {"1000 Samples/sec", 0.001, 0, 50000, 1},
    {"500 Samples/sec", 0.002, 1, 12500, 1},
    {"200 Samples/sec", 0.005, 1, 31250, 1},
    {"100 Samples/sec", 0.01, 2, 7812, 1},
    {"50 Samples/sec", 0.02, 2, 15625, 1},
    {"20 Samples/sec", 0.05, kUnchanged, kUnchanged, 1},
    {"10 Samples/sec", 0.1, kUnchanged, kUnchanged, 2},
    {"5 Samples/sec", 0.2, kUnchanged, kUnchanged, 4},
    {"2 Samples/sec", 0.5, kUnchanged, kUnchanged, 10},
    {"1 Sample/sec", 1, kUnchanged, kUnchanged, 20},
    {"30 Samples/min", 2, kUnchanged, kUnchanged, 40},
    {"10 Samples/min", 6, kUnchanged, kUnchanged, 120},
    {"5 Samples/min", 12, kUnchanged, kUnchanged, 240},
    {"2 Samples/min", 30, kUnchanged, kUnchanged, 600},
    {"1 Sample/min", 60, kUnchanged, kUnchanged, 1200},
    {"30 Samples/hr", 120, kUnchanged, kUnchanged, 2400},
    {"10 Samples/hr", 360, kUnchanged, kUnchanged, 7200},
}};

// One row per fast time base. The two shift columns are alternatives, chosen by firmware version
// in SetTimeBase.
struct DelaySplit {
    int coarseDiv;
    int fineMod;
    int fineMul;
    int shiftOldFirmware;
    int shiftNewFirmware;
};

// Index 5 and above share the last row.
constexpr std::array<DelaySplit, 6> kDelaySplits{{
    {25, 50, 1, 75, 2},
    {25, 25, 2, 25, 2},
    {5, 10, 5, 10, 2},
    {5, 5, 10, 5, 2},
    {1, 2, 25, 2, 2},
    {1, 1, 0, 2, 2},
}};

// These must stay one below the sizes of the two rate tables: they guard the table look-ups and
// also mirror the list index onto the up-down control.
constexpr int kScopeLast = 20;
constexpr int kRollLast = 16;

}  // namespace

// Runs for a user's choice and is also called directly by the mode handlers, so it must give a
// complete result even when the list index has not moved.
void TimeBase::TimeBase_Click() {
    MainPanel& mp = m_panel;
    mp.ShowRef[1].setValue(0);
    mp.ShowRef[2].setValue(0);
    const int index = mp.TimeBase.ListIndex();
    if (mp.ScopeMode.Value()) {
        const bool preTrigger = mp.PreTriggerMode.Checked();
        if (!mp.ModeXY.Checked() && !preTrigger) mp.DoFFT.setEnabled(true);
        if (preTrigger && index < 6) {
            // Indices 0..5 read "-----" in pre-trigger mode; selecting 6 re-enters this handler.
            mp.TimeBase.setListIndex(6);
            // The nested call has already applied index 6 in full; going on from here would put
            // the old index back over it.
            return;
        }
        if (preTrigger || index <= 3) {
            // Equivalent-time sampling and pre-trigger records cannot trigger on both edges.
            if (mp.TriggerBoth.Value()) mp.TriggerRising.setValue(true);
            mp.TriggerBoth.setEnabled(false);
        } else {
            mp.TriggerBoth.setEnabled(true);
        }
        // Without a valid selection the nominal values of the last base stay in force, and the
        // correction below is applied to those.
        if (index >= 0 && index <= kScopeLast) applyScopeIndex(index);
        // Before the delay read-out, which shows the delay in the new base's time.
        applyClockCorrection();
        {
            // The up-down control counts against the list: index 8 becomes position 20 - 8 = 12.
            // While the flag is set UpDownTimeBase_Change returns at once, so the mirrored value
            // does not select the base a second time. The inner block ends the flag before
            // Delay_Change runs.
            const ScopedFlag mirroring(mp.InhibitUpDown);
            mp.UpDownTimeBase.setValue(kScopeLast - index);
        }
        mp.Delay_Change();
    } else {
        // The preset goes in before the row is applied, since rows marked kUnchanged would
        // otherwise inherit the clock of whatever base was used last.
        mp.TimerPrescaler = kRollPresetPrescaler;
        mp.TimerPeriod = kRollPresetPeriod;
        if (index >= 0 && index <= kRollLast) applyRollIndex(index);
        applyClockCorrection();
        const ScopedFlag mirroring(mp.InhibitUpDown);
        mp.UpDownTimeBase.setValue(kRollLast - index);
    }
    // Both come last, when the sample time of the new base is already in place.
    mp.HorPos_Change();
    mp.UpdatePlot();
}

// From the nominal values, so that repeated clicks do not compound the correction.
void TimeBase::applyClockCorrection() {
    // A factor above 1 means a faster clock. With 1.01, the 1e-3 s base becomes about 9.9e-4 s per
    // sample and its 20 Hz per division become 20.2.
    const double factor = timebaseFactor();
    m_prog.SecondsPerSample = m_nominalSecondsPerSample / factor;
    m_prog.HzPerDiv = m_nominalHzPerDiv * factor;
}

// The index must already be checked against the table; TimeBase_Click does so.
void TimeBase::applyScopeIndex(int index) {
    const ScopeRate& rate = kScopeRates[static_cast<std::size_t>(index)];
    m_prog.TimeBaseIndex = index;
    m_nominalSecondsPerSample = rate.secondsPerSample;
    m_nominalHzPerDiv = rate.hzPerDiv;
    m_panel.SampleRate.setCaption(rate.sampleRate);
    if (rate.prescaler != kUnchanged) {
        m_panel.TimerPrescaler = rate.prescaler;
        m_panel.TimerPeriod = rate.period;
    }
}

// Leaves TimeBaseIndex and the nominal Hz per division alone, so both keep the values of the last
// scope base. The index must be in range here too.
void TimeBase::applyRollIndex(int index) {
    const RollRate& rate = kRollRates[static_cast<std::size_t>(index)];
    if (rate.prescaler != kUnchanged) {
        m_panel.TimerPrescaler = rate.prescaler;
        m_panel.TimerPeriod = rate.period;
    }
    m_panel.RollDecimation = rate.decimation;
    m_nominalSecondsPerSample = rate.secondsPerSample;
    m_panel.SampleRate.setCaption(rate.sampleRate);
}

// The inverse of the mirroring in TimeBase_Click: in scope mode position 12 selects index 20 - 12
// = 8, and stepping up selects a faster base.
void TimeBase::UpDownTimeBase_Change() {
    if (m_panel.InhibitUpDown) return;
    const int last = m_panel.ScopeMode.Value() ? kScopeLast : kRollLast;
    m_panel.TimeBase.setListIndex(last - m_panel.UpDownTimeBase.Value());
}

double TimeBase::timebaseFactor() const {
    // The test for a value above zero also turns away negative numbers and NaN, so the division in
    // applyClockCorrection stays well defined.
    const double factor = ParseNumber(m_prog.LevelCompensation.TimebaseFactor.Text());
    // An empty or zero box would divide by zero; the compensation window keeps it in 0.99..1.01.
    return factor > 0 ? factor : 1.0;
}

// Gives the divisors of a base without sending it or touching the panel. The row choice must match
// the one in SetTimeBase; an index below 0 or above 4 gets the last row.
TimeBase::DelayDivisors TimeBase::DelayDivisorsFor(int index) {
    const DelaySplit& split = kDelaySplits[index >= 0 && index < 5 ? static_cast<std::size_t>(index) : 5];
    return {split.coarseDiv, split.fineMod, split.fineMul};
}

// The slope rules work on a local copy here, so what they change in it is dropped on return. A
// caller that needs the adjusted trigger uses the other overload.
void TimeBase::SetTimeBase(int index) {
    TriggerSettings trigger = m_panel.CurrentTrigger();
    SetTimeBase(index, trigger);
}

void TimeBase::SetTimeBase(int index, TriggerSettings& trigger) {
    m_prog.Link.SendCommand(command::kTimeBase, index);
    // Slope and edge mode go out again for every new time base.
    m_panel.FrontEnd.SendTriggerSlope(trigger, index);
    const std::size_t row = index >= 0 && index < 5 ? static_cast<std::size_t>(index) : 5;
    const DelaySplit& split = kDelaySplits[row];
    m_panel.DelayCoarseDiv = split.coarseDiv;
    m_panel.DelayFineMod = split.fineMod;
    m_panel.DelayFineMul = split.fineMul;
    // For index 1 firmware 106 starts from a shift of 25, firmware 107 from 2. From index 5 on
    // both columns hold 2.
    const int baseShift = m_prog.FirmwareVersion < 107 ? split.shiftOldFirmware : split.shiftNewFirmware;
    const bool known = index >= 0 && index <= kScopeLast;
    // The skew table counts bases from 1, hence index + 1. Skew channels 1 and 2 go to slots 2 and
    // 4, and a base outside the table gets the plain shift.
    m_panel.SampleShift[2] = baseShift + (known ? m_prog.TimingSkew(1, index + 1) : 0);
    m_panel.SampleShift[4] = baseShift + (known ? m_prog.TimingSkew(2, index + 1) : 0);
}

void TimeBase::ScopeMode_Click() {
    MainPanel& mp = m_panel;
    mp.LogToFile.setValue(0);
    mp.LogToFile.setEnabled(false);
    m_prog.LogFileName.clear();
    mp.ShowFullRecord.setEnabled(true);
    // A full record, X/Y or spectrum view keeps the position controls disabled, so they come back
    // only when none of the three is on.
    if (!mp.ShowFullRecord.Checked() && !mp.ModeXY.Checked() && !mp.DoFFT.Checked())
        for (ui::Control* c : std::initializer_list<ui::Control*>{&mp.HorPos, &mp.HorPosFine, &mp.HorPosDisplay})
            c->setEnabled(true);
    for (ui::Control* c : modeControls()) c->setEnabled(true);
    // "Both" slopes keep noise rejection off, as selecting "Both" made it.
    if (mp.TriggerBoth.Value()) mp.NoiseReject.setEnabled(false);
    mp.UpDownTimeBase.setRange(0, kScopeLast);
    // Index 8, 100 kSamples/sec, is allowed with and without pre-trigger mode, so TimeBase_Click
    // does not move it on.
    mp.TimeBase.setListIndex(8);
    mp.SetHorAxisUnits(1);
    TimeBase_Click();
}

void TimeBase::RollMode_Click() {
    MainPanel& mp = m_panel;
    mp.HorPos.setValue(mp.HorPos.Min());
    // Unchecking X/Y or the spectrum runs their handlers, which enable the position controls, the
    // "full record" box and each other again: uncheck all four first, then disable.
    for (ui::CheckBox* box : {&mp.Persistence, &mp.DoFFT, &mp.ModeXY, &mp.PreTriggerMode}) box->setValue(0);
    for (ui::Control* c :
         std::initializer_list<ui::Control*>{&mp.HorPos, &mp.HorPosFine, &mp.ShowFullRecord, &mp.HorPosDisplay,
                                             &mp.Persistence, &mp.DoFFT, &mp.ModeXY, &mp.PreTriggerMode})
        c->setEnabled(false);
    mp.RunCont.setValue(true);
    mp.RunSingle.setValue(false);
    mp.RunCont.setEnabled(false);
    mp.RunSingle.setEnabled(false);
    // This must follow the unchecking above, because the handler of the pre-trigger box enables
    // the "Both" slope again. The controls skipped here are already disabled.
    for (ui::Control* c : modeControls())
        if (c != &mp.Persistence && c != &mp.DoFFT && c != &mp.ModeXY && c != &mp.PreTriggerMode && c != &mp.RunCont &&
            c != &mp.RunSingle)
            c->setEnabled(false);
    for (int ch = 1; ch <= 2; ++ch) {
        mp.ShowChan[ch].setEnabled(true);
        mp.ShowRef[ch].setEnabled(true);
        mp.SaveToRef[ch].setEnabled(true);
    }
    mp.Cursors.setEnabled(true);
    mp.UpDownTimeBase.setRange(0, kRollLast);
    // Roll mode starts at 10 Samples/sec, the first row that decimates.
    mp.TimeBase.setListIndex(6);
    mp.SetHorAxisUnits(1);
    TimeBase_Click();
    mp.LogToFile.setEnabled(true);
    mp.LogToFile.setValue(0);
}

// The controls scope mode enables and roll mode disables.
std::vector<ui::Control*> TimeBase::modeControls() {
    MainPanel& mp = m_panel;
    // Scope mode enables this list as a whole, so a control added here is switched by both modes
    // without further code. Controls whose state depends on more than the mode, such as the
    // position bars, are handled by the callers.
    return {&mp.Persistence,    &mp.DoFFT,       &mp.ModeXY,        &mp.RunCont,        &mp.RunSingle,
            &mp.PreTriggerMode, &mp.Delay,       &mp.DelayLabel,    &mp.DelayLabelText, &mp.TriggerAuto,
            &mp.TriggerCH1,     &mp.TriggerCH2,  &mp.TriggerRising, &mp.TriggerFalling, &mp.TriggerBoth,
            &mp.TriggerLevel,   &mp.NoiseReject, &mp.AcqAvg,        &mp.UpDownAcqAvg};
}

// The Delay bar has two uses: trigger position in pre-trigger mode, sweep delay otherwise. Label,
// accessible name, range and start value must change together.
void TimeBase::PreTriggerMode_Click() {
    MainPanel& mp = m_panel;
    if (mp.PreTriggerMode.Checked()) {
        mp.DelayLabelText.setVisible(false);
        mp.PretrigLabelText.setVisible(true);
        mp.Delay.setAccessibleName("Trigger position");
        mp.Delay.setMax(800);
        mp.Delay.setValue(100);
        if (mp.TimeBase.ListIndex() < 6) mp.TimeBase.setListIndex(6);
        mp.SetHorAxisUnits(1);
        mp.DoFFT.setValue(0);
        mp.DoFFT.setEnabled(false);
        // "Both" slopes are what keeps noise rejection off, and they cannot be selected in this
        // mode.
        mp.NoiseReject.setEnabled(true);
        if (mp.TriggerBoth.Value()) mp.TriggerRising.setValue(true);
        mp.TriggerBoth.setEnabled(false);
    } else {
        mp.DelayLabelText.setVisible(true);
        mp.PretrigLabelText.setVisible(false);
        mp.Delay.setAccessibleName("Sweep delay");
        mp.Delay.setMax(2000);
        mp.Delay.setValue(0);
        // Roll mode keeps the spectrum box disabled even when it switches pre-trigger mode off.
        if (!mp.ModeXY.Checked() && mp.ScopeMode.Value()) mp.DoFFT.setEnabled(true);
        // Only provisional: in scope mode the closing TimeBase_Click disables it again for the
        // equivalent-time bases.
        mp.TriggerBoth.setEnabled(true);
    }
    mp.SetHorAxisUnits(1);
    TimeBase_Click();
}

void TimeBase::ShowFullRecord_Click() {
    MainPanel& mp = m_panel;
    const bool full = mp.ShowFullRecord.Checked();
    // Points equal divisions times samples per division in both views: 16 x 50 = 800 and 20 x 10 =
    // 200. Change the three values together.
    m_prog.ViewPoints = full ? 800 : 200;
    m_prog.HorDivisions = full ? 16 : 20;
    m_prog.SamplesPerDiv = full ? 50 : 10;
    if (full) mp.HorPos.setValue(0);
    for (ui::Control* c : std::initializer_list<ui::Control*>{&mp.HorPos, &mp.HorPosFine, &mp.HorPosDisplay})
        c->setEnabled(!full);
    mp.SetHorAxisUnits(1);
}

}  // namespace quarnix
