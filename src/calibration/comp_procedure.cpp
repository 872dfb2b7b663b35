/*
 * Runs the guided offset and gain measurement and puts its results into the compensation window.
 * Start takes a snapshot, hands over to run, and is the one place that cleans up after an
 * incomplete run. Below it, each measuring step sends commands, waits for the instrument to
 * settle, reads back, and reports an interruption as false or an empty optional, which its callers
 * pass straight up. AvgCount must be set before the first reading, and the gain must be measured
 * before the DC and AC tables. A finished run is dated before the user is asked about saving,
 * because the date is stored with the values.
 */
#include "calibration/comp_procedure.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "calibration/level_compensation.h"
#include "program.h"
#include "util/number_format.h"

namespace quarnix {

namespace {

constexpr char kTitle[] = "Offset Calibration";
constexpr char kFailedTitle[] = "Sanity Check - FAILED";
// Longest stretch a settle wait spends in the event loop before it looks at the clock again.
constexpr int kSettleSliceMilliseconds = 20;
// These two codes must stay 2000 apart: kExpectedGainStep (2000 / 3300 * 1023 * 1.15 = 713 counts)
// is worked out for exactly that step.
constexpr int kGainDacLow = 419;
constexpr int kGainDacHigh = 2419;
constexpr int kGainSettleMilliseconds = 3000;
constexpr int kSearchSettleMilliseconds = 500;
constexpr int kStepSettleMilliseconds = 50;

// Gives -1, 0 or 1, so the product of two signs is positive only when both values lie on the same
// side of zero.
int sign(int value) { return (value > 0) - (value < 0); }

}  // namespace

// While the instrument is measured the window takes no input, so nothing can start a second run,
// load, save or close it between two settings; the prompts open it again while they are shown.
class CompProcedure::InputBlock {
public:
    // The enabled state is read before the window is disabled, so the destructor puts back what
    // was there instead of enabling unconditionally. Being a scope object, it does this on every
    // early return of run as well.
    explicit InputBlock(LevelCompensation& window) : m_window(window), m_wasEnabled(window.Enabled()) {
        m_window.setEnabled(false);
    }
    ~InputBlock() { m_window.setEnabled(m_wasEnabled); }
    InputBlock(const InputBlock&) = delete;
    InputBlock& operator=(const InputBlock&) = delete;

    void open() { m_window.setEnabled(m_wasEnabled); }
    void close() { m_window.setEnabled(false); }

private:
    LevelCompensation& m_window;
    bool m_wasEnabled;
};

// Rounds the mean to the 1/20000 steps of the record, so the gain used right after a run equals
// the one read back later. Gains 1.00003 and 1.00004 average 1.000035, times 20000 is 20000.7,
// which rounds to 20001 and gives 1.00005.
double CompProcedure::StoredAverageGain(double gain1, double gain2) {
    return static_cast<double>(RoundHalfEven((gain1 + gain2) / 2 * 20000)) / 20000;
}

bool CompProcedure::Start() {
    // The measurement yields while it waits for readings; a second press must not start another.
    if (m_running || m_window.RefuseWithoutInstrument()) return false;
    m_running = true;
    m_cancelled = false;
    // Must come before run, which resets the progress bar and then overwrites boxes, lists and
    // GainCorrection one after another.
    const Snapshot before = takeSnapshot();
    const bool completed = run();
    // Kept in a local because the flag is cleared before the notice below is chosen.
    const bool cancelled = m_cancelled;
    m_running = false;
    m_cancelled = false;
    m_prog.Dlg.SetBusy(false);
    if (!completed) {
        // Half the values new and half old must not stay in the window, where a save would take them.
        restoreSnapshot(before);
        // RunFailed is shown only for a lost link without a cancel. A declined prompt leaves
        // m_cancelled false with the link still up, so it is reported as cancelled too.
        m_window.SetNotice(cancelled || !linkLost() ? LevelCompensation::Notice::RunCancelled
                                                    : LevelCompensation::Notice::RunFailed);
        // The instrument was left in the middle of a measurement.
        if (!linkLost()) m_prog.Link.SendCommand(6);
    }
    // Done after a possible restore, on both paths, so that it works on the values that stay in
    // the window.
    m_window.RememberShownValues();
    if (m_window.ConsumeCloseAfterRun()) m_window.Hide();
    return completed;
}

CompProcedure::Snapshot CompProcedure::takeSnapshot() {
    Snapshot s;
    // Texts are stored by position only. restoreSnapshot pairs them with a fresh snapshotBoxes
    // list, so that list must give the same boxes in the same order both times.
    for (ui::TextBox* box : snapshotBoxes()) s.texts.push_back(box->Text());
    const int date[5] = {m_window.CompYear, m_window.CompMonth, m_window.CompDay, m_window.CompHour,
                         m_window.CompMinute};
    std::copy(std::begin(date), std::end(date), s.date);
    s.gainCorrection = m_prog.GainCorrection;
    s.progress = m_window.LevelCompensationProgress.Value();
    // The panel's channels count from 1, the snapshot arrays from 0.
    for (int ch = 1; ch <= 2; ++ch) {
        s.coupling[ch - 1] = m_prog.MainPanel.Coupling[ch].ListIndex();
        s.gain[ch - 1] = m_prog.MainPanel.AmpGain[ch].ListIndex();
    }
    return s;
}

void CompProcedure::restoreSnapshot(const Snapshot& before) {
    const std::vector<ui::TextBox*> boxes = snapshotBoxes();
    for (std::size_t i = 0; i < boxes.size(); ++i) boxes[i]->setText(before.texts[i]);
    m_window.CompYear = before.date[0];
    m_window.CompMonth = before.date[1];
    m_window.CompDay = before.date[2];
    m_window.CompHour = before.date[3];
    m_window.CompMinute = before.date[4];
    m_window.ShowCompDate();
    m_window.ClearFails(m_window.NormalBackground());
    m_prog.GainCorrection = before.gainCorrection;
    m_window.LevelCompensationProgress.setValue(before.progress);
    for (int ch = 1; ch <= 2; ++ch) {
        // A negative index is not written back; such a list keeps the entry the run selected.
        if (before.coupling[ch - 1] >= 0) m_prog.MainPanel.Coupling[ch].setListIndex(before.coupling[ch - 1]);
        if (before.gain[ch - 1] >= 0) m_prog.MainPanel.AmpGain[ch].setListIndex(before.gain[ch - 1]);
    }
}

// The nominal row is part of the list because measureGains rewrites it through UpdateNominalRow.
std::vector<ui::TextBox*> CompProcedure::snapshotBoxes() {
    // Not the averaging: it is the user's choice for the next run, taken (and limited) at the start.
    std::vector<ui::TextBox*> boxes = {&m_window.GainCorrCH1, &m_window.GainCorrCH2, &m_window.GainCorrAvg};
    for (int c = 0; c < LevelCompensation::kColumns; ++c)
        for (int row = 0; row <= LevelCompensation::kNominalRow; ++row) boxes.push_back(&m_window.TableColumn(c)[row]);
    return boxes;
}

bool CompProcedure::linkLost() const { return m_prog.Link.LinkLost() || !m_prog.Port.IsOpen(); }

bool CompProcedure::interrupted() const { return m_cancelled || linkLost(); }

void CompProcedure::stopAcquisition() {
    MainPanel& panel = m_prog.MainPanel;
    if (!panel.ScanRunning) return;
    panel.StopScan.Click();
    // Cleared after the click, so the panel counts as stopped whatever the click itself did to the
    // flag.
    panel.ScanRunning = false;
}

bool CompProcedure::quietInstrument() {
    // Stopped inside the loop's wait for a reply (by this run, or by the window's activation when it
    // was opened during a scan), the loop leaves the stop command to itself, and it cannot send it
    // while this window is open above it. The instrument must be stopped before it is measured, and
    // whatever the interrupted exchange still had on the wire must not be read as a reply here.
    m_prog.Link.SendCommand(6);
    if (interrupted()) return false;
    // The short wait comes before the discard so that bytes still arriving are dropped as well. A
    // stray byte left in the input would shift the four-byte replies that ReadADCs takes apart.
    settle(kStepSettleMilliseconds);
    m_prog.Port.DiscardInput();
    return true;
}

// Turns the user's entry into a count from 1 to 100 and writes it back, so the box shows what is
// really used: 250 becomes 100, 0 becomes 1, 2.5 becomes 2. An entry that is not a finite number
// counts as 1.
int CompProcedure::takeAverages() {
    const double wanted = ParseNumber(m_window.ADC_averages.Text());
    const std::int64_t count = std::isfinite(wanted) ? std::clamp<std::int64_t>(RoundHalfEven(wanted), 1, 100) : 1;
    m_window.AvgCount = static_cast<int>(count);
    m_window.ADC_averages.setText(std::to_string(count));
    return m_window.AvgCount;
}

bool CompProcedure::askOkCancel(const std::string& text) {
    return m_prog.Dlg.MessageBox(text, MessageButtons::OkCancel, kTitle, MessageIcon::Information) == MessageResult::Ok;
}

// A run with all conditions ticked takes 53 steps: 4 for the gains, 14 for each of the three DC
// conditions and 7 for AC.
void CompProcedure::advanceProgress() {
    m_window.LevelCompensationProgress.setValue(m_window.LevelCompensationProgress.Value() + 1);
}

// Returns early on an interruption without reporting it. The callers still return true then, and
// the interrupted() check after the next command ends the run.
void CompProcedure::settle(int milliseconds) {
    Clock& clock = m_prog.SystemClock;
    const std::int64_t deadline = clock.NowNanoseconds() + std::int64_t{milliseconds} * 1'000'000;
    // A link lost meanwhile ends the run at its next command; no need to wait for the settling.
    for (std::int64_t now = clock.NowNanoseconds(); now < deadline && !interrupted(); now = clock.NowNanoseconds()) {
        // Rounded up to whole milliseconds: with 0.4 ms left this gives 1, where plain division
        // would give 0 and the loop would spin without waiting.
        const auto remaining = static_cast<int>((deadline - now + 999'999) / 1'000'000);
        m_prog.Events.WaitForEvents(std::min(remaining, kSettleSliceMilliseconds));
    }
}

// The same number is the list index and the command argument, so the panel shows what the
// instrument was told. Both channels are switched first and then share one settle wait.
bool CompProcedure::SetCouplingBoth(int p) {
    for (int ch = 1; ch <= 2; ++ch) {
        m_prog.MainPanel.Coupling[ch].setListIndex(p);
        m_prog.Link.SendCommand(66, ch, p);
        if (interrupted()) return false;
    }
    settle(1000);
    return true;
}

bool CompProcedure::SetGainBoth(int row) {
    for (int ch = 1; ch <= 2; ++ch) {
        m_prog.MainPanel.AmpGain[ch].setListIndex(row);
        m_prog.Link.SendCommand(52, ch, row);
        if (interrupted()) return false;
    }
    settle(500);
    return true;
}

// Sends the 12-bit code twice, split into a high part and a low byte, with 16 or 144 added to the
// high part. For 2419 the parts are 9 and 115, so the arguments are 25, 115 and then 153, 115. The
// clamp keeps the high part within 0..15; a code of 4096 would make it 16 and run into the added
// constant.
bool CompProcedure::SetDACBoth(int code, int settleMilliseconds) {
    code = std::clamp(code, 0, kMaxDacCode);
    m_prog.Link.SendCommand(54, code / 256 + 16, code % 256);
    if (interrupted()) return false;
    m_prog.Link.SendCommand(54, code / 256 + 144, code % 256);
    if (interrupted()) return false;
    settle(settleMilliseconds);
    return true;
}

// Sums the raw words and rounds once at the end, so averaging does not lose fractions per sample.
// Bytes 128, 0 make 32768, and divided by 64 that is 512, the value of kTarget. The output
// arguments are left untouched when false is returned.
bool CompProcedure::ReadADCs(int NoOfAvg, int& ADC1_val_avg, int& ADC2_val_avg) {
    NoOfAvg = std::max(NoOfAvg, 1);
    long sum1 = 0;
    long sum2 = 0;
    for (int i = 0; i < NoOfAvg; ++i) {
        // Each command 7 is answered by four bytes: high and low byte of the first channel, then
        // of the second.
        m_prog.Link.SendCommand(7);
        if (interrupted() || !m_prog.Link.WaitForBytes(4)) return false;
        const std::vector<std::uint8_t> b = m_prog.Port.Read(4);
        if (b.size() != 4) return false;
        // Left-justified 10-bit conversions in 16-bit words: the average divided by 64 is 0..1023.
        sum1 += 256 * b[0] + b[1];
        sum2 += 256 * b[2] + b[3];
    }
    ADC1_val_avg = static_cast<int>(RoundHalfEven(static_cast<double>(sum1) / NoOfAvg / 64));
    ADC2_val_avg = static_cast<int>(RoundHalfEven(static_cast<double>(sum2) / NoOfAvg / 64));
    return true;
}

std::optional<int> CompProcedure::ReadADC(int Channel, int NoOfAvg) {
    int adc1 = 0;
    int adc2 = 0;
    if (!ReadADCs(NoOfAvg, adc1, adc2)) return std::nullopt;
    return Channel == 1 ? adc1 : Channel == 2 ? adc2 : -1;
}

// Halves the range 0..4096 until the bounds are neighbours, which takes 12 readings, the first at
// code 2048. Each measured lo read above the target and each measured hi read at or below it; the
// starting bounds themselves have not been measured.
std::optional<int> CompProcedure::FindDACBinary(int channel, int target) {
    int lo = 0;
    int hi = kMaxDacCode + 1;
    while (hi > lo + 1) {
        const int mid = (lo + hi) / 2;
        if (!SetDACBoth(mid, kSearchSettleMilliseconds)) return std::nullopt;
        const std::optional<int> r = ReadADC(channel, m_window.AvgCount);
        if (!r) return std::nullopt;
        // Raising the DAC code lowers the reading.
        (*r > target ? lo : hi) = mid;
    }
    // The upper bound starts one past the largest code; readings that all stay above the target
    // end on it, and the DAC only takes 0..4095.
    hi = std::min(hi, kMaxDacCode);
    // Both neighbours are set and read again, since a bound that never moved has no reading yet.
    // The nearer one wins and a tie goes to hi: with target 512 and readings 514 and 511, hi is
    // taken.
    if (!SetDACBoth(lo, kStepSettleMilliseconds)) return std::nullopt;
    const std::optional<int> rLo = ReadADC(channel, m_window.AvgCount);
    if (!rLo || !SetDACBoth(hi, kStepSettleMilliseconds)) return std::nullopt;
    const std::optional<int> rHi = ReadADC(channel, m_window.AvgCount);
    if (!rHi) return std::nullopt;
    const int result = std::abs(*rLo - target) < std::abs(*rHi - target) ? lo : hi;
    // Leaves the DAC on the chosen code, because measureDcCondition takes its reading right after
    // this returns.
    if (!SetDACBoth(result, kStepSettleMilliseconds)) return std::nullopt;
    return result;
}

// Walks one code at a time from a start that should already be close, which spares the long settle
// waits of a full search. Only the first setting gets the longer wait.
std::optional<int> CompProcedure::StepDACToTarget(int channel, int target, int start) {
    int code = std::clamp(start, 0, kMaxDacCode);
    if (!SetDACBoth(code, kSearchSettleMilliseconds)) return std::nullopt;
    std::optional<int> r = ReadADC(channel, m_window.AvgCount);
    if (!r) return std::nullopt;
    if (*r == target) return code;
    // A higher code gives a lower reading, so a reading above the target calls for stepping up.
    const int step = *r > target ? 1 : -1;
    int prev = *r;
    // Goes on while the last two readings lie on the same side of the target. With target 512 and
    // readings 515, 513, 510 it stops at 510, which is 2 away against 1 for 513, so the line after
    // the loop goes back one step. On a tie the later code stays.
    do {
        prev = *r;
        code += step;
        if (!SetDACBoth(code, kStepSettleMilliseconds)) return std::nullopt;
        r = ReadADC(channel, m_window.AvgCount);
        if (!r) return std::nullopt;
    } while (sign(*r - target) * sign(prev - target) > 0 && code > 0 && code < kMaxDacCode);
    if (std::abs(*r - target) > std::abs(prev - target)) code -= step;
    if (!SetDACBoth(code, kStepSettleMilliseconds)) return std::nullopt;
    return code;
}

// Reads the channel at the low and then the high code. The reading falls as the code rises, so r1
// - r2 is positive for a working channel: a difference of 713 gives gain 1, and 720 gives 1.00982.
bool CompProcedure::measureGain(int channel, double& gain) {
    if (!SetDACBoth(kGainDacLow, kGainSettleMilliseconds)) return false;
    const std::optional<int> r1 = ReadADC(channel, m_window.AvgCount);
    if (!r1) return false;
    advanceProgress();
    if (!SetDACBoth(kGainDacHigh, kGainSettleMilliseconds)) return false;
    const std::optional<int> r2 = ReadADC(channel, m_window.AvgCount);
    if (!r2) return false;
    advanceProgress();
    gain = GainFromDifference(*r1 - *r2);
    (channel == 1 ? m_window.GainCorrCH1 : m_window.GainCorrCH2).setText(FormatFixed(gain, 5));
    return true;
}

bool CompProcedure::measureGains() {
    double gain1 = 0;
    double gain2 = 0;
    if (!measureGain(1, gain1) || !measureGain(2, gain2)) return false;
    const double average = StoredAverageGain(gain1, gain2);
    // Acquisition divides by it: a unit that gave no step (nothing attached, a dead channel) must
    // not leave the program dividing by zero; the check then marks the 0 as failed.
    if (average != 0) m_prog.GainCorrection = average;
    // The box is filled before UpdateNominalRow, which derives the nominal codes from the average
    // gain.
    m_window.GainCorrAvg.setText(FormatFixed(average, 5));
    m_window.UpdateNominalRow();
    return true;
}

// Fills one pair of columns per channel: seven columns belong to each channel, and within them 2k
// takes the DAC code and 2k + 1 the reading. Channel 2 with k = 1 writes columns 9 and 10.
bool CompProcedure::measureDcCondition(int k) {
    for (int ch = 1; ch <= 2; ++ch) {
        LevelCompensation::Column& dacColumn = m_window.TableColumn(7 * (ch - 1) + 2 * k);
        LevelCompensation::Column& adcColumn = m_window.TableColumn(7 * (ch - 1) + 2 * k + 1);
        int code = 0;
        for (int row = 0; row <= 6; ++row) {
            if (!SetGainBoth(row)) return false;
            // Row 0 has no earlier result and needs the full search; each later row starts from
            // the code found for the row before it.
            const std::optional<int> found = row == 0 ? FindDACBinary(ch, kTarget) : StepDACToTarget(ch, kTarget, code);
            if (!found) return false;
            code = *found;
            // Read at the final code, which both searches leave set. The reading is kept beside
            // the code because it may miss 512 by some counts, and that remainder becomes the ADC
            // zero.
            const std::optional<int> reading = ReadADC(ch, m_window.AvgCount);
            if (!reading) return false;
            advanceProgress();
            dacColumn[row].setText(std::to_string(code));
            adcColumn[row].setText(std::to_string(*reading));
        }
    }
    return true;
}

// The coupling is switched even if the AC measurement is not ticked, so a completed run ends with
// both channels on coupling 0. One ReadADCs call serves both channels, hence no channel loop; the
// DAC stays where the previous step left it.
bool CompProcedure::measureAc() {
    if (!SetCouplingBoth(0)) return false;
    if (m_window.CH1_AC.Value() != 1) return true;
    for (int row = 0; row <= 6; ++row) {
        int adc1 = 0;
        int adc2 = 0;
        if (!SetGainBoth(row) || !ReadADCs(m_window.AvgCount, adc1, adc2)) return false;
        advanceProgress();
        m_window.CH1_ADC_AC[row].setText(std::to_string(adc1));
        m_window.CH2_ADC_AC[row].setText(std::to_string(adc2));
    }
    return true;
}

void CompProcedure::stampDate() {
    // Read once, so all five fields belong to the same moment.
    const DateTime now = m_prog.SystemClock.LocalNow();
    m_window.CompYear = now.year;
    m_window.CompMonth = now.month;
    m_window.CompDay = now.day;
    m_window.CompHour = now.hour;
    m_window.CompMinute = now.minute;
    m_window.ShowCompDate();
}

bool CompProcedure::run() {
    if (interrupted()) return false;
    stopAcquisition();
    if (interrupted()) return false;
    m_window.LevelCompensationProgress.setValue(0);
    takeAverages();
    if (!askOkCancel("Please attach probes to CH1 and CH2!") ||
        !askOkCancel("Please short both probes to ground (i.e. connect probe tips with ground leads)!") ||
        !askOkCancel("Please set both probes to 1:1 (1x)"))
        return false;

    // Created only after the opening prompts, which need the user's input.
    InputBlock block(m_window);
    m_prog.Dlg.SetBusy(true);
    if (!quietInstrument()) return false;
    // The gain is measured at row 0 because kExpectedGainStep holds for that row only.
    if (!SetCouplingBoth(1) || !SetGainBoth(0) || !measureGains() || !SetCouplingBoth(1)) return false;
    // The boxes named for CH1 decide for both channels. The first condition has no prompt of its
    // own, since the opening prompts already set the probes up for it.
    const ui::CheckBox* conditions[3] = {&m_window.CH1_DC_x1, &m_window.CH1_DC_x10, &m_window.CH1_DC_inf};
    const char* prompts[3] = {nullptr, "Please set both probes to 1:10 (10x)",
                              "Please disconnect both probes from the oscilloscope"};
    for (int k = 0; k <= 2; ++k) {
        if (conditions[k]->Value() != 1) continue;
        if (prompts[k]) {
            m_prog.Dlg.SetBusy(false);
            block.open();
            if (!askOkCancel(prompts[k])) return false;
            block.close();
            m_prog.Dlg.SetBusy(true);
        }
        if (!measureDcCondition(k)) return false;
    }
    // The extra check catches an interruption during the last settle wait, which measureAc does
    // not report when AC is not ticked.
    if (!measureAc() || interrupted()) return false;
    // Skipped conditions make fewer steps, so the bar is filled explicitly.
    m_window.LevelCompensationProgress.setValue(m_window.LevelCompensationProgress.Max());
    stampDate();
    m_prog.Dlg.SetBusy(false);
    block.open();
    offerSave();
    return true;
}

void CompProcedure::offerSave() {
    if (m_window.CheckCompValues()) {
        if (m_prog.Dlg.MessageBox("Gain and offset calibration finished!\r\n\r\nDo you want to save the values to "
                                  "the oscilloscope's memory?",
                                  MessageButtons::YesNo, kTitle, MessageIcon::Question) == MessageResult::No)
            return;
    } else if (m_prog.Dlg.MessageBox(
                   "Gain and offset calibration finished!\r\n\r\nSome values (marked in red) are are outside the "
                   "expected tolerance.\r\n\r\nPlease check for problems and then re-run compensation!\r\n\r\nDo you "
                   "still want to write the values to the oscilloscope?",
                   MessageButtons::YesNo, kFailedTitle, MessageIcon::Warning) != MessageResult::Yes) {
        return;
    }
    // The user has just agreed to the save, so SaveValues must not ask its overwrite question
    // again. Its result is not needed here because it reports the outcome itself.
    m_window.AskForSave = false;
    m_window.SaveValues();
    m_window.AskForSave = true;
}

}  // namespace quarnix
