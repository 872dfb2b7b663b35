// The compensation record: the image CompRecord, its transfer from and to the instrument, and
// the correction tables built from it (LevelCompensation's record procedures).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "calibration/level_compensation.h"
#include "calibration/record_transfer.h"
#include "program.h"
#include "util/number_format.h"

namespace quarnix {

namespace {

constexpr char kLoadTitle[] = "Load Compensation Values";
constexpr char kSaveTitle[] = "Save Compensation Values";
// Acquisition subtracts the ADC zero from 8-bit samples; the record holds 10-bit readings.
constexpr double kAdcTenToEightBit = 4.0;

// A box's number as a 32-bit integer (nearest, halves to even); nothing when it does not fit.
std::optional<int> toInt32(double value) {
    // Under the default rounding mode halves go to the even neighbour: 2.5 becomes 2 and 3.5
    // becomes 4.
    const double rounded = std::nearbyint(value);
    // Written as a negated range test so that NaN, for which both comparisons are false, is turned
    // away too. The test must precede the cast, which is undefined for values that do not fit.
    if (!(rounded >= std::numeric_limits<std::int32_t>::min() && rounded <= std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return static_cast<int>(rounded);
}

std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

std::string failedSaveText(const RecordTransfer::WriteOutcome& outcome) {
    using Kind = RecordTransfer::WriteOutcome::Kind;
    std::string reason;
    const std::string word = std::to_string(outcome.word);
    switch (outcome.kind) {
        case Kind::LostWhileWriting:
            // A negative word number means that the loss came before any word was sent, so there
            // is no word to name.
            reason = outcome.word < 0 ? "The connection was lost before the first value was written."
                                      : "The connection was lost while word " + word + " was being written: words " +
                                            word + " to 127 may not hold the values shown.";
            break;
        case Kind::LostWhileReading:
            reason = "The connection was lost while the values were read back for checking.";
            break;
        case Kind::Differs:
            reason = "Word " + word + " reads back as " + std::to_string(outcome.readBack) + " instead of " +
                     std::to_string(outcome.written) + ".";
            if (outcome.differingWords > 1)
                reason += " " + std::to_string(outcome.differingWords) + " words differ in all.";
            break;
        // Leaves the reason empty; SaveValues asks for this text only when the outcome is
        // something other than Verified.
        case Kind::Verified:
            break;
    }
    return "The compensation values could not be saved into the oscilloscope!\r\n\r\n" + reason +
           "\r\n\r\nThe values shown are kept and can be saved again.";
}

}  // namespace

int LevelCompensation::GetOsctune() const {
    // Six-bit two's complement of the entries -3, -2, -1, 0, +1.
    constexpr int kTune[] = {61, 62, 63, 0, 1};
    // The word may come straight from the instrument, so it is checked before it indexes the
    // table. Index 0 gives 61, which is 64 - 3; an index outside 0..4 gives 0.
    const int index = CompRecord[109];
    return index >= 0 && index < 5 ? kTune[index] : 0;
}

// The hour is the only part shown without padding, so five past nine appears as 9:05.
void LevelCompensation::ShowCompDate() {
    CompDate.setText(std::to_string(CompYear) + "-" + twoDigits(CompMonth) + "-" + twoDigits(CompDay));
    CompTime.setText(std::to_string(CompHour) + ":" + twoDigits(CompMinute));
}

// Computes the codes expected to give mid-scale, from half of 3300 corrected by the gain and by
// the divider of each input condition. With gain 1 the half is 1650, and the three codes are 1435,
// 1626 and 1650. They go into columns 0, 2 and 4 of each channel; the reading columns get 512, the
// target of the search.
void LevelCompensation::UpdateNominalRow() {
    const double half = 3300.0 / gainCorrAvgValue() / 2;
    const double nominal[3] = {half * 1000 / 1150, half * 10000 / 10150, half};
    for (int channel = 0; channel < 2; ++channel) {
        for (int k = 0; k < 3; ++k)
            TableColumn(channel * 7 + 2 * k)[kNominalRow].setText(std::to_string(RoundHalfEven(nominal[k])));
        for (int c : {1, 3, 5, 6}) TableColumn(channel * 7 + c)[kNominalRow].setText("512");
    }
}

// Works from the texts in the window and not from CompRecord, so the boxes must be filled before
// it is called. The results are the tables in Program that acquisition uses.
void LevelCompensation::UpdateCompensationTable() {
    double gain = gainCorrAvgValue();
    // A gain of absurd size is replaced by 1 before it reaches GainCorrection.
    if (std::fabs(gain) > 1e7) gain = 1.0;
    m_prog.GainCorrection = gain;
    constexpr double kSourceFactor[4] = {150.0 / 1150, 1500.0 / 10150, 0, 0};
    constexpr double kRowDivisor[7] = {1, 2, 5, 10, 20, 50, 100};
    for (int ch = 1; ch <= 2; ++ch) {
        // Used as a divisor below; when it is 0 the steps are set to 0 instead.
        const int offsetMax = m_prog.MainPanel.Offset[ch].Max();
        const int first = (ch - 1) * 7;
        auto value = [&](int column, int row) { return ParseNumber(TableColumn(first + column)[row].Text()); };
        for (int row = 0; row <= 6; ++row) {
            // No gain correction here: the offset DAC acts before the gain stage, so its effect on
            // the reading already carries the unit's gain, which ScaleFactorY takes out of the shown
            // trace. Dividing by it here as well would move the trace 1 / GainCorrection as far as
            // its zero marker, and a shifted trace would read wrong volts.
            for (int k = 0; k < 4; ++k)
                m_prog.OffsetStepTable(ch, row, k) =
                    offsetMax == 0 ? 0 : 20000.0 / offsetMax * kSourceFactor[k] / kRowDivisor[row];
            m_prog.DACZeroTable(ch, row, 0) = value(0, row);
            m_prog.DACZeroTable(ch, row, 1) = value(2, row);
            m_prog.DACZeroTable(ch, row, 2) = value(4, row);
            // The fourth condition shares column 4 with the third: each channel has four reading
            // columns (1, 3, 5, 6) but only three code columns (0, 2, 4).
            m_prog.DACZeroTable(ch, row, 3) = value(4, row);
            // A mid-scale reading of 512 becomes 128 on the 8-bit scale.
            m_prog.ADCZeroTable(ch, row, 0) = value(1, row) / kAdcTenToEightBit;
            m_prog.ADCZeroTable(ch, row, 1) = value(3, row) / kAdcTenToEightBit;
            m_prog.ADCZeroTable(ch, row, 2) = value(5, row) / kAdcTenToEightBit;
            m_prog.ADCZeroTable(ch, row, 3) = value(6, row) / kAdcTenToEightBit;
        }
    }
}

// Builds the record from the window without changing CompRecord, so it also serves for comparing.
// It starts from the current image: words 111 to 126 have no box and are carried over, and so is a
// word whose box holds a number that does not fit.
CompWords LevelCompensation::packedWords() const {
    CompWords words;
    for (int w = 0; w <= 127; ++w) words[static_cast<std::size_t>(w)] = CompRecord[w];
    auto store = [&words](int word, double value) {
        if (auto v = toInt32(value)) words[static_cast<std::size_t>(word)] = *v;
    };
    // TableColumn has no const form; the boxes are only read here.
    auto& self = const_cast<LevelCompensation&>(*this);
    // Each row takes 14 words, so row 1, column 2 is word 16, and the last cell, row 6, column 13,
    // is word 97, just before the gain.
    for (int c = 0; c < kColumns; ++c)
        for (int row = 0; row <= 6; ++row) store(14 * row + c, ParseNumber(self.TableColumn(c)[row].Text()));
    // Stored in steps of 1/20000: a gain of 1.00005 becomes 20001.
    store(98, ParseNumber(GainCorrAvg.Text()) * 20000);
    const int dateWords[] = {AvgCount, CompYear, CompMonth, CompDay, CompHour, CompMinute};
    for (int i = 0; i < 6; ++i) words[static_cast<std::size_t>(99 + i)] = dateWords[i];
    store(105, ParseNumber(SerialNumber.Text()));
    store(106, ParseNumber(GainTolerance.Text()));
    store(107, ParseNumber(DACTolerance.Text()));
    store(108, ParseNumber(ADCTolerance.Text()));
    words[109] = ClockAdjust.ListIndex();
    store(110, ParseNumber(TimebaseFactor.Text()) * 50000);
    words[127] = kRecordMarker;
    // Each word must fit into 16 bits, because SaveValues splits it into two bytes. A negative
    // entry, or a list index of -1, becomes 0, and 70000 becomes 65535.
    for (int& word : words) word = std::clamp(word, 0, 65535);
    return words;
}

void LevelCompensation::PackCompRecord() {
    const CompWords words = packedWords();
    for (int w = 0; w <= 127; ++w) CompRecord[w] = words[static_cast<std::size_t>(w)];
}

// Spreads the image over the window and then rebuilds what depends on it. The boxes come first,
// since UpdateNominalRow and UpdateCompensationTable take their input from the window.
void LevelCompensation::ApplyCompRecord() {
    for (int row = 0; row <= 6; ++row) {
        for (int c = 0; c < kColumns; ++c) TableColumn(c)[row].setText(std::to_string(CompRecord[14 * row + c]));
        m_prog.Events.Yield();
    }
    // The record holds only the average gain, so all three gain boxes show it after a load; the
    // separate channel gains exist only after a run.
    const std::string gain = FormatShortest(CompRecord[98] / 20000.0);
    for (ui::TextBox* box : {&GainCorrAvg, &GainCorrCH1, &GainCorrCH2}) box->setText(gain);
    AvgCount = CompRecord[99];
    CompYear = CompRecord[100];
    CompMonth = CompRecord[101];
    CompDay = CompRecord[102];
    CompHour = CompRecord[103];
    CompMinute = CompRecord[104];
    SerialNumber.setText(std::to_string(CompRecord[105]));
    GainTolerance.setText(std::to_string(CompRecord[106]));
    DACTolerance.setText(std::to_string(CompRecord[107]));
    ADCTolerance.setText(std::to_string(CompRecord[108]));
    // An index the list does not have falls back to 2. It is written back to the image as well, so
    // that GetOsctune uses the entry shown.
    const int clockIndex = CompRecord[109] >= 0 && CompRecord[109] < ClockAdjust.ListCount() ? CompRecord[109] : 2;
    ClockAdjust.setListIndex(clockIndex);
    CompRecord[109] = clockIndex;
    const double factor = CompRecord[110] / 50000.0;
    // Only words from 49500 to 50500 give a factor within 1 percent of 1; for others, such as 0,
    // the box shows 1.
    TimebaseFactor.setText(factor < 0.99 || factor > 1.01 ? "1" : FormatShortest(factor));
    ShowCompDate();
    UpdateNominalRow();
    UpdateCompensationTable();
    RememberShownValues();
}

// Reads the whole record before touching anything shown, then either keeps values still waiting to
// be saved, lets replaceInvalidRecord deal with a record without its marker, or takes the record
// over. Every return after the read has to clear the busy state.
bool LevelCompensation::LoadValues() {
    if (RefuseWithoutInstrument()) return false;
    m_prog.Dlg.SetBusy(true);
    const std::optional<RecordTransfer::Bytes> bytes = readRecord();
    if (!bytes) {
        m_prog.Dlg.SetBusy(false);
        return false;
    }
    const CompWords read = wordsOf(*bytes);
    const bool valid = read[127] == kRecordMarker;
    const int serial = read[105];
    // m_pendingSerial is set by a failed save and matches only the unit with that serial number. A
    // load that is not the initial one skips this branch and replaces the values shown.
    if (InitialLoad && m_pendingSerial == serial) {
        // What a failed save left to be saved stays, unless the unit holds it after all.
        if (!valid || read != packedWords()) {
            // The kept values stay in use for acquisition, so the tables are rebuilt from the
            // boxes.
            UpdateCompensationTable();
            m_prog.Dlg.SetBusy(false);
            offerSave(
                "The compensation values shown have not been saved into the oscilloscope: the last save did "
                "not finish.\r\n\r\nThey are kept. Do you want to save them now (Save Values to Scope)?");
            return true;
        }
    }
    // When this returns true the load counts as finished, and the steps below, which would
    // overwrite the window, are not taken.
    if (!valid && replaceInvalidRecord(serial)) {
        m_prog.Dlg.SetBusy(false);
        return true;
    }

    // The defaults go in only once the record has arrived, so that a lost link leaves the values
    // shown before; the outcome of a load is the same, as the record then overwrites them.
    const bool suppress = m_prog.SuppressPlot;
    m_prog.SuppressPlot = true;
    RestoreDefaults();
    m_prog.SuppressPlot = suppress;
    for (int i = 0; i <= 127; ++i) CompRecord[i] = read[static_cast<std::size_t>(i)];

    if (valid) {
        CompensationValid = true;
        keepValidRecord(read);
    } else {
        m_prog.Dlg.MessageBox(
            "The oscilloscope has never been calibrated!\r\n\r\nPlease perform compensation (Calibration --> Level "
            "and Timing Compensation)!",
            MessageButtons::Ok, kLoadTitle, MessageIcon::Warning);
        // The image was just overwritten with the unmarked record. Defaults are put back into the
        // boxes and packed, since ApplyCompRecord would otherwise show what was read.
        RestoreDefaults();
        PackCompRecord();
        CompensationValid = false;
    }
    ApplyCompRecord();
    // Taken after ApplyCompRecord, so it reflects the boxes as they now stand, including any
    // replaced clock index or timebase factor.
    m_shownWords = packedWords();
    m_pendingSerial.reset();
    SetNotice(Notice::None);
    m_prog.Dlg.SetBusy(false);
    if (!InitialLoad)
        m_prog.Dlg.MessageBox("Compensation values loaded from oscilloscope!", MessageButtons::Ok, kLoadTitle,
                              MessageIcon::Information);
    return true;
}

// Asks all its questions before PackCompRecord, so a refusal leaves the image as it was. The
// result is true only if the write was verified.
bool LevelCompensation::SaveValues() {
    if (RefuseWithoutInstrument() || !EntriesValid()) return false;
    if (AskForSave &&
        m_prog.Dlg.MessageBox("Do you really want to overwrite the values currently stored in the oscilloscope?",
                              MessageButtons::YesNo, kSaveTitle, MessageIcon::Question) != MessageResult::Yes)
        return false;
    if (!CheckCompValues() &&
        m_prog.Dlg.MessageBox("Some values (marked in red) are are outside the expected tolerance.\r\n\r\nPlease "
                              "re-run compensation!\r\n\r\nDo you still want to write the values to the oscilloscope?",
                              MessageButtons::YesNo, "Sanity Check - FAILED",
                              MessageIcon::Warning) != MessageResult::Yes)
        return false;
    m_prog.Dlg.SetBusy(true);
    m_prog.Events.Yield();
    PackCompRecord();
    RecordTransfer::Bytes bytes;
    // High byte first: 20001 is sent as 78 and 33, since 78 * 256 + 33 = 20001. The clamp in
    // packedWords guarantees that both parts fit into a byte.
    for (int w = 0; w <= 127; ++w) {
        bytes[static_cast<std::size_t>(2 * w)] = static_cast<std::uint8_t>(CompRecord[w] / 256);
        bytes[static_cast<std::size_t>(2 * w + 1)] = static_cast<std::uint8_t>(CompRecord[w] % 256);
    }
    const RecordTransfer::WriteOutcome outcome = RecordTransfer(m_prog).Write(bytes);
    m_prog.Dlg.SetBusy(false);
    if (outcome.kind != RecordTransfer::WriteOutcome::Kind::Verified) {
        // The image and the window keep the values, so the user can save them again; the next
        // connection of this unit keeps them too.
        m_pendingSerial = CompRecord[105];
        SetNotice(Notice::SaveFailed);
        m_prog.Dlg.MessageBox(failedSaveText(outcome), MessageButtons::Ok, kSaveTitle, MessageIcon::Critical);
        return false;
    }
    // In use at once, for the next record, not only at the next opening of the window.
    UpdateCompensationTable();
    // Taken from the bytes that were written and verified, not from the boxes.
    const CompWords saved = wordsOf(bytes);
    keepValidRecord(saved);
    CompensationValid = true;
    m_shownWords = packedWords();
    // Nothing is left to be saved, so the next initial load takes the record over normally.
    m_pendingSerial.reset();
    SetNotice(Notice::None);
    m_prog.Dlg.MessageBox("Compensation values saved into oscilloscope!", MessageButtons::Ok, kSaveTitle,
                          MessageIcon::Information);
    return true;
}

}  // namespace quarnix
