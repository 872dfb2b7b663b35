// What keeps a calibration from being lost (LevelCompensation's recovery procedures): records
// read again while their marker is invalid, the valid records of this session, the backups in the
// user's data folder and the offers made from them, and Export / Import / Restore Calibration.
#include <iostream>
#include <string>

#include "calibration/level_compensation.h"
#include "files/file_access.h"
#include "program.h"
#include "util/number_format.h"

namespace quarnix {

namespace {

constexpr char kLoadTitle[] = "Load Compensation Values";
constexpr char kFilter[] = "Calibration Files (*.txt)|*.txt";
// Both restore and import hand this limit of 65536 bytes to ReadFileText. The record itself is
// only 128 words.
constexpr std::size_t kMaxCalibrationBytes = 64 * 1024;

}  // namespace

// The high byte comes first: word i is made of bytes 2i and 2i + 1. The marker in word 127, for
// example, is bytes 254 and 255 holding 48 and 57, as 256 * 48 + 57 = 12345.
CompWords LevelCompensation::wordsOf(const RecordTransfer::Bytes& bytes) {
    CompWords words;
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = 256 * bytes[2 * i] + bytes[2 * i + 1];
    return words;
}

// An empty result means the transfer itself failed, and that is not tried again here. Bytes in the
// result do not prove a valid record, so the caller has to look at the marker once more.
std::optional<RecordTransfer::Bytes> LevelCompensation::readRecord() {
    std::optional<RecordTransfer::Bytes> bytes;
    for (int attempt = 1; attempt <= kReadTries; ++attempt) {
        bytes = RecordTransfer(m_prog).Read();
        if (!bytes || wordsOf(*bytes)[127] == kRecordMarker) return bytes;
        // A garbled byte on the line, not the unit's memory: whatever is left of it goes first.
        m_prog.Port.DiscardInput();
    }
    // Reached only when the last try also had a wrong marker; the caller gets those invalid bytes,
    // not an empty result.
    return bytes;
}

// Nothing is checked here, so the caller must have seen a valid marker first. Word 105 is the
// serial number and the key: a later record of the same unit replaces the earlier one.
void LevelCompensation::keepValidRecord(const CompWords& words) {
    m_sessionRecords[words[105]] = words;
    // Without a backup folder this step is skipped silently. A failed backup is only logged, since
    // the copy for this session is already held.
    if (!m_backups.Folder().empty() && !m_backups.Keep(words, m_prog.SystemClock.LocalNow()))
        std::cerr << "quarnix: could not keep a backup of the calibration in " << m_backups.Folder() << "\n";
}

// The baseline for unsaved edits is packed back from the window, not copied from the words. A
// value that the boxes show rounded therefore does not count as an edit, but this only works after
// ApplyCompRecord has filled them.
void LevelCompensation::takeRecord(const CompWords& words) {
    for (int w = 0; w <= 127; ++w) CompRecord[w] = words[static_cast<std::size_t>(w)];
    ApplyCompRecord();
    m_shownWords = packedWords();
}

// False stands for a declined question as well as for a save that did not complete.
bool LevelCompensation::offerSave(const std::string& text) {
    if (m_prog.Dlg.MessageBox(text, MessageButtons::YesNo, kLoadTitle, MessageIcon::Warning) != MessageResult::Yes)
        return false;
    // The user has just said yes, so the flag is down for this one save.
    AskForSave = false;
    const bool saved = SaveValues();
    AskForSave = true;
    return saved;
}

// A record from this session is newer knowledge of the unit than a file, so it is taken without
// asking, and only writing it back is a question. A backup needs consent before it is used at all.
// True means that replacement values are in use, even if saving them was declined or failed; false
// leaves image and window untouched.
bool LevelCompensation::replaceInvalidRecord(int serial) {
    const std::string unit =
        "The compensation record stored in the oscilloscope (serial number " + std::to_string(serial) + ")";
    if (const auto held = m_sessionRecords.find(serial); held != m_sessionRecords.end()) {
        m_prog.Dlg.SetBusy(false);
        // Taken before the question, because its text says the values are already shown and used.
        takeRecord(held->second);
        CompensationValid = true;
        // Set before the save is offered, so that the values stay marked as owed to this unit if
        // the answer is no.
        m_pendingSerial = serial;
        SetNotice(Notice::StoredRecordDamaged);
        offerSave(unit +
                  " is damaged.\r\n\r\nThe values read from this unit earlier are shown and used.\r\n\r\nDo "
                  "you want to write them into the oscilloscope now (Save Values to Scope)?");
        return true;
    }
    const std::vector<CalibrationBackups::Backup> backups = m_backups.List(serial);
    if (backups.empty()) return false;
    m_prog.Dlg.SetBusy(false);
    if (m_prog.Dlg.MessageBox(unit +
                                  " is not valid, but a copy of the unit's calibration is kept on this "
                                  "computer.\r\n\r\nRestore the calibration of " +
                                  backups.front().date + "?",
                              MessageButtons::YesNo, kLoadTitle, MessageIcon::Question) != MessageResult::Yes)
        return false;
    takeRecord(backups.front().words);
    CompensationValid = true;
    m_pendingSerial = serial;
    SetNotice(Notice::NotSaved);
    // The yes to restoring covers writing to the unit too, so no second question is wanted.
    AskForSave = false;
    SaveValues();
    AskForSave = true;
    return true;
}

// Packs the boxes at the moment of the call, so edits that have not reached CompRecord yet are
// seen as well.
bool LevelCompensation::HasUnsavedEdits() const { return packedWords() != m_shownWords; }

bool LevelCompensation::LoadValues_Click() {
    if (RefuseWithoutInstrument()) return false;
    if (HasUnsavedEdits() &&
        m_prog.Dlg.MessageBox("The values shown have been changed and are not saved in the oscilloscope.\r\n\r\nDo "
                              "you want to discard them and load the values stored in the oscilloscope?",
                              MessageButtons::YesNo, kLoadTitle, MessageIcon::Question) != MessageResult::Yes)
        return false;
    return LoadValues();
}

void LevelCompensation::SetNotice(Notice notice) {
    m_notice = notice;
    const char* text = "";
    switch (notice) {
        case Notice::None:
            break;
        case Notice::SaveFailed:
            text =
                "The values shown are not stored in the oscilloscope: the last save did not finish. They still "
                "need saving (Save Values to Scope).";
            break;
        case Notice::StoredRecordDamaged:
            text =
                "The record stored in the oscilloscope is damaged. The values shown were read from it earlier; "
                "they still need saving (Save Values to Scope).";
            break;
        case Notice::NotSaved:
            text = "The values shown have not been saved into the oscilloscope yet (Save Values to Scope).";
            break;
        case Notice::RunCancelled:
            text =
                "The compensation run was cancelled: nothing was saved, and the values from before the run are "
                "shown again.";
            break;
        case Notice::RunFailed:
            text =
                "The compensation run did not finish (the connection was lost): nothing was saved, and the values "
                "from before the run are shown again.";
            break;
    }
    // For Notice::None the text is still empty, which clears the label.
    ValuesNotice.setCaption(text);
}

void LevelCompensation::RestoreSavedCalibration() {
    constexpr char kTitleRestore[] = "Restore Saved Calibration";
    if (RefuseWithoutInstrument()) return;
    const int serial = static_cast<int>(RoundHalfEven(ParseNumber(SerialNumber.Text())));
    const std::vector<CalibrationBackups::Backup> backups = m_backups.List(serial);
    if (backups.empty()) {
        m_prog.Dlg.MessageBox("No calibration of the oscilloscope with serial number " + std::to_string(serial) +
                                  " is kept on this computer.",
                              MessageButtons::Ok, kTitleRestore, MessageIcon::Information);
        return;
    }
    // The file dialog opens in the unit's folder of backups, named by their dates, newest chosen.
    const auto choice = m_prog.Dlg.OpenFile(kTitleRestore, kFilter, 1, backups.front().path);
    if (!choice || choice->fileName.empty()) return;
    const std::optional<std::string> text = ReadFileText(choice->fileName, kMaxCalibrationBytes);
    const auto parsed = text ? CalibrationText::Parse(*text) : std::nullopt;
    // The dialog lets the user leave the unit's folder, so the serial number is checked again.
    // Unlike an import, a restore cannot be forced onto another unit.
    if (!parsed || parsed->words[105] != serial) {
        m_prog.Dlg.MessageBox("The file " + choice->fileName + " does not hold a calibration of this oscilloscope.",
                              MessageButtons::Ok, kTitleRestore, MessageIcon::Critical);
        return;
    }
    takeRecord(parsed->words);
    // takeRecord has just made these values the baseline. Zeroing it afterwards makes
    // HasUnsavedEdits report them as unsaved; in the other order takeRecord would overwrite the
    // zeros.
    m_shownWords = {};
    m_pendingSerial = serial;
    SetNotice(Notice::NotSaved);
    SaveValues();
}

void LevelCompensation::ExportCalibration() {
    constexpr char kTitleExport[] = "Export Calibration";
    const auto choice = m_prog.Dlg.SaveFile(kTitleExport, kFilter, 1, "calibration-" + SerialNumber.Text() + ".txt");
    if (!choice || choice->fileName.empty()) return;
    // The extension is settled first, so the overwrite question is about the name that is really
    // written.
    const std::string name = WithExtension(choice->fileName, ".txt");
    if (FileExists(name) && m_prog.Dlg.MessageBox("File " + name + " already exists! Overwrite?", MessageButtons::YesNo,
                                                  "Warning", MessageIcon::Warning) != MessageResult::Yes)
        return;
    // The result is not needed: a refused box already has its last valid value back, and that
    // value is exported. Edits not saved in the unit are exported too.
    EntriesValid();
    const std::string text =
        CalibrationText::Format(packedWords(), CalibrationBackups::DateText(m_prog.SystemClock.LocalNow()));
    if (!ReplaceFileContents(name, text))
        m_prog.Dlg.MessageBox("Calibration " + name + " could not be saved!", MessageButtons::Ok, kTitleExport,
                              MessageIcon::Critical);
}

// Works without an instrument, since only the image and the window change; writing to the unit is
// left to the user.
void LevelCompensation::ImportCalibration() {
    constexpr char kTitleImport[] = "Import Calibration";
    const auto choice = m_prog.Dlg.OpenFile(kTitleImport, kFilter, 1, "");
    if (!choice || choice->fileName.empty()) return;
    const std::optional<std::string> text = ReadFileText(choice->fileName, kMaxCalibrationBytes);
    std::optional<CalibrationText::Parsed> parsed = text ? CalibrationText::Parse(*text) : std::nullopt;
    if (!parsed) {
        m_prog.Dlg.MessageBox("The file " + choice->fileName + " does not hold a valid calibration record.",
                              MessageButtons::Ok, kTitleImport, MessageIcon::Critical);
        return;
    }
    // Before any unit was read the window's serial number is no unit's: nothing to compare with.
    const bool unitKnown = m_prog.Port.IsOpen() || !m_sessionRecords.empty();
    // With no unit known the file's own number is used, so the comparison below cannot differ and
    // no question is asked.
    const int serial =
        unitKnown ? static_cast<int>(RoundHalfEven(ParseNumber(SerialNumber.Text()))) : parsed->words[105];
    if (parsed->words[105] != serial) {
        if (m_prog.Dlg.MessageBox("The file holds the calibration of the oscilloscope with serial number " +
                                      std::to_string(parsed->words[105]) + ", not of this one (serial number " +
                                      std::to_string(serial) +
                                      ").\r\n\r\nDo you want to import it anyway? It keeps this unit's serial number.",
                                  MessageButtons::YesNo, kTitleImport, MessageIcon::Warning) != MessageResult::Yes)
            return;
        // A file of unit 2001 imported for unit 3002 gets 3002 in word 105, so a later save does
        // not give the unit a foreign number.
        parsed->words[105] = serial;
    }
    // takeRecord is not used here because it would move the baseline; left alone, the imported
    // values count as unsaved edits wherever they differ from it.
    for (int w = 0; w <= 127; ++w) CompRecord[w] = parsed->words[static_cast<std::size_t>(w)];
    ApplyCompRecord();
    m_pendingSerial = serial;
    SetNotice(Notice::NotSaved);
    m_prog.Dlg.MessageBox("Calibration imported from " + choice->fileName +
                              ".\r\n\r\nIt is shown in the Level and Timing Compensation window; \"Save Values to "
                              "Scope\" stores it in the oscilloscope.",
                          MessageButtons::Ok, kTitleImport, MessageIcon::Information);
}

}  // namespace quarnix
