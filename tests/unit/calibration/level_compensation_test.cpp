/*
 * Exercises the window that shows, checks, loads and saves the calibration record of an
 * oscilloscope, with a fake unit behind a scripted port. The 128-word record lives in the unit, in
 * the image CompRecord and as text in the boxes; the program's zero and step tables are derived
 * from it. LoadValues carries it from the unit to the boxes and tables, PackCompRecord from the
 * boxes to the image, SaveValues back to the unit with a read-back. Expected dialogs and their
 * answers must be queued before the call that raises them; AllUsed then shows that none was left
 * out.
 */
#include "calibration/level_compensation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "files/file_access.h"
#include "support/fake_instrument.h"
#include "support/program_rig.h"

namespace quarnix {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr char kNeverCalibrated[] =
    "The oscilloscope has never been calibrated!\r\n\r\nPlease perform compensation (Calibration --> Level and "
    "Timing Compensation)!";
// Follows a load the user asks for. With InitialLoad set the load stays silent, so the tests that
// set it do not queue this message.
constexpr char kLoaded[] = "Compensation values loaded from oscilloscope!";
constexpr char kOverwrite[] = "Do you really want to overwrite the values currently stored in the oscilloscope?";
constexpr char kSaved[] = "Compensation values saved into oscilloscope!";

// A plausible record: nominal values everywhere, serial 4711.
void writeNominalRecord(test::FakeInstrument& unit) {
    // Word 14 * row + c holds table rows 0 to 6, with CH1 in c = 0 to 6 and CH2 in 7 to 13. Each
    // channel has DAC and ADC for DC 1x, for DC 10x and for DC inf, then ADC for AC. So
    // CH1_ADC_AC[1] is word 14 + 6 = 20 and CH2_DAC_DC_inf[0] is word 7 + 4 = 11.
    const int nominal[7] = {1435, 512, 1626, 512, 1650, 512, 512};
    for (int row = 0; row <= 6; ++row)
        for (int c = 0; c < 14; ++c) unit.setWord(14 * row + c, nominal[c % 7]);
    // Factors are stored scaled: word 98 is the gain times 20000 and word 110 the clock factor
    // times 50000, so both stand for 1 here. Word 109 is an index into the ClockAdjust list. The
    // marker in word 127 is not written here; tests that want it invalid overwrite it.
    unit.setWord(98, 20000);
    unit.setWord(105, 4711);
    for (int w : {106, 107, 108}) unit.setWord(w, 5);
    unit.setWord(109, 2);
    unit.setWord(110, 50000);
}

// Connects a fake unit to the rig's port and loads the window, which then shows its defaults. No
// record is stored in the unit yet: a test calls storeNominalRecord, changes single words if it
// needs to, and runs LoadValues itself.
class LevelCompensationTest : public ::testing::Test {
protected:
    LevelCompensationTest() {
        unit.attach(port);
        port.Open("/dev/ttyUSB0");
        prog.SuppressPlot = true;
        comp.Load();
        prog.SuppressPlot = false;
    }
    void storeNominalRecord() { writeNominalRecord(unit); }
    // Collects the frames that write one byte, {67, address, value}, in the order they were sent.
    // Word w takes two of them: its high byte goes to address 2 * w, its low byte to 2 * w + 1.
    std::vector<Bytes> writes67() const {
        std::vector<Bytes> out;
        for (const auto& f : port.Frames())
            if (f.bytes[0] == 67) out.push_back(f.bytes);
        return out;
    }

    // The order of these members matters, since they are initialised from top to bottom: port and
    // prog are taken from rig, and comp from prog.
    test::ProgramRig rig;
    test::ScriptedPort& port = *rig.scriptedPort();
    test::FakeInstrument unit;
    Program& prog = rig.prog();
    LevelCompensation& comp = prog.LevelCompensation;
};

// Row 7 of a column is the computed nominal row, rows 0 to 6 are the stored values. At a gain
// factor of 1 both show the same defaults.
TEST_F(LevelCompensationTest, DefaultsShowTheNominalRow) {
    const char* expected[7] = {"1435", "512", "1626", "512", "1650", "512", "512"};
    for (int c = 0; c < 14; ++c) {
        EXPECT_EQ(comp.TableColumn(c)[7].Text(), expected[c % 7]) << c;
        EXPECT_EQ(comp.TableColumn(c)[3].Text(), expected[c % 7]) << c;
    }
    EXPECT_EQ(comp.CompDate.Text(), "1900-00-00");
    EXPECT_EQ(comp.CompTime.Text(), "0:00");
    EXPECT_EQ(comp.ClockAdjust.ListIndex(), 2);
    EXPECT_EQ(comp.GainCorrAvg.Text(), "1.00000");
}

TEST_F(LevelCompensationTest, LoadShowsTheRecordAndBuildsTheTables) {
    storeNominalRecord();
    // 19997 / 20000 = 0.99985 is taken as it is. The next two are out of range: 7 is beyond the
    // five ClockAdjust entries, so entry 2 is used, and 51000 / 50000 = 1.02 is above 1.01, so the
    // factor becomes 1.
    unit.setWord(98, 19997);
    unit.setWord(109, 7);
    unit.setWord(110, 51000);
    unit.setWord(0, 1400);  // CH1 DAC DC 1x, row 0
    unit.setWord(13, 600);  // CH2 ADC AC, row 0
    unit.setWord(100, 2016);
    unit.setWord(101, 12);
    unit.setWord(102, 2);
    unit.setWord(103, 9);
    unit.setWord(104, 5);
    rig.dialogs.ExpectMessage(kLoaded, MessageResult::Ok, "Load Compensation Values");
    ASSERT_TRUE(comp.LoadValues());
    EXPECT_TRUE(comp.CompensationValid);
    for (auto* box : {&comp.GainCorrAvg, &comp.GainCorrCH1, &comp.GainCorrCH2}) EXPECT_EQ(box->Text(), "0.99985");
    EXPECT_EQ(comp.ClockAdjust.Text(), "-1");
    // The step -1 is given modulo 64, hence 63.
    EXPECT_EQ(comp.GetOsctune(), 63);
    EXPECT_EQ(comp.TimebaseFactor.Text(), "1");
    EXPECT_EQ(comp.SerialNumber.Text(), "4711");
    EXPECT_EQ(comp.CompDate.Text(), "2016-12-02");
    EXPECT_EQ(comp.CompTime.Text(), "9:05");
    EXPECT_DOUBLE_EQ(prog.GainCorrection, 0.99985);
    EXPECT_DOUBLE_EQ(prog.DACZeroTable(1, 0, 0), 1400);
    // The last index is the input setting: 0 is 1x, 1 is 10x and 3 is AC. The record has no DAC
    // word for AC, so the DC inf value, 1650, stands there.
    EXPECT_DOUBLE_EQ(prog.DACZeroTable(1, 0, 3), 1650);
    // ADC words are four times the table's unit: 600 / 4 = 150.
    EXPECT_DOUBLE_EQ(prog.ADCZeroTable(2, 0, 3), 150);
    EXPECT_DOUBLE_EQ(prog.OffsetStepTable(1, 1, 0), 20000.0 / prog.MainPanel.Offset[1].Max() * 150 / 1150 / 2);
    EXPECT_DOUBLE_EQ(prog.OffsetStepTable(2, 3, 3), 0);

    // Packing keeps the gain word, rewrites the out-of-range factor as 50000.
    comp.PackCompRecord();
    // 0.99985 * 20000 is 19997 again, so loading and packing do not shift the gain word.
    EXPECT_EQ(comp.CompRecord[98], 19997);
    EXPECT_EQ(comp.CompRecord[109], 2);
    EXPECT_EQ(comp.CompRecord[110], 50000);
    EXPECT_TRUE(rig.dialogs.AllUsed());
}

TEST_F(LevelCompensationTest, RecordWithoutMarkerKeepsTheDefaults) {
    storeNominalRecord();
    // 999 differs from the nominal 1435, so the box text checked below tells whether the record or
    // the default was shown.
    unit.setWord(0, 999);
    unit.setWord(115, 4242);
    unit.setWord(127, 65535);
    // As during start-up: no confirmation of the defaults, no "loaded" message.
    comp.InitialLoad = true;
    prog.SuppressPlot = true;
    rig.dialogs.ExpectMessage(kNeverCalibrated, MessageResult::Ok, "Load Compensation Values");
    ASSERT_TRUE(comp.LoadValues());
    // The flag speaks of the record read from the unit. The image gets the marker 12345 in word
    // 127 all the same, while word 115 comes through as it was read.
    EXPECT_FALSE(comp.CompensationValid);
    EXPECT_EQ(comp.CH1_DAC_DC_x1[0].Text(), "1435");
    EXPECT_EQ(comp.CompRecord[127], 12345);
    EXPECT_EQ(comp.CompRecord[115], 4242);
    // The image is rebuilt from the window, whose serial number box the load had not yet filled.
    EXPECT_EQ(comp.SerialNumber.Text(), "12345");
    EXPECT_TRUE(rig.dialogs.AllUsed());
}

TEST_F(LevelCompensationTest, UserLoadOfAnUncalibratedUnitAsksBeforeTheDefaults) {
    storeNominalRecord();
    unit.setWord(0, 999);
    unit.setWord(127, 0);
    // A load by the user raises three dialogs in this order: the warning, the question about the
    // defaults, and the "loaded" message, which comes even after the answer No.
    rig.dialogs.ExpectMessage(kNeverCalibrated, MessageResult::Ok, "Load Compensation Values");
    rig.dialogs.ExpectMessage("Do you really want to restore all values to their default?", MessageResult::No,
                              "Restore Defaults");
    rig.dialogs.ExpectMessage(kLoaded, MessageResult::Ok, "Load Compensation Values");
    ASSERT_TRUE(comp.LoadValues());
    // The silent reset before the record already put the defaults in: declining changes nothing.
    EXPECT_FALSE(comp.CompensationValid);
    EXPECT_EQ(comp.CH1_DAC_DC_x1[0].Text(), "1435");
    EXPECT_EQ(comp.CompRecord[0], 1435);
    EXPECT_EQ(comp.CompRecord[127], 12345);
    EXPECT_FALSE(rig.dialogs.Busy());
    EXPECT_TRUE(rig.dialogs.AllUsed());
}

TEST_F(LevelCompensationTest, ClockAdjustTakesEffectAtOnceAndHugeGainsCountAsOne) {
    // Read as signed six-bit numbers these are the steps -3, -2, -1, 0 and 1, so entry 0 gives 64
    // - 3 = 61 and entry 3 gives 0.
    const int tune[5] = {61, 62, 63, 0, 1};
    for (int i = 0; i < 5; ++i) {
        comp.ClockAdjust.setListIndex(i);
        EXPECT_EQ(comp.CompRecord[109], i);
        EXPECT_EQ(comp.GetOsctune(), tune[i]);
    }
    // Put into the image directly, an index past the last entry counts as step 0.
    comp.CompRecord[109] = 5;
    EXPECT_EQ(comp.GetOsctune(), 0);
    comp.GainCorrAvg.setText("2e7");
    comp.UpdateCompensationTable();
    EXPECT_DOUBLE_EQ(prog.GainCorrection, 1.0);
}

TEST_F(LevelCompensationTest, SaveInvalidatesTheMarkerWritesInOrderAndReadsBack) {
    storeNominalRecord();
    rig.dialogs.ExpectMessage(kLoaded);
    comp.LoadValues();
    comp.UnlockValues();
    EXPECT_EQ(comp.UnlockValuesButton.Caption(), "Lock Comp Values");
    comp.CH1_DAC_DC_x1[0].Type("1440");
    // Words no user can type (refused at once) but an odd image may show: clamped when saved.
    comp.CH1_ADC_DC_inf[0].setText("-3");    // word 5
    comp.CH1_ADC_DC_x1[1].setText("70000");  // word 15
    comp.RememberShownValues();
    // Two questions come before anything is written. The second is due to -3 and 70000, both far
    // from the nominal 512; 1440 is within 5 % of 1435.
    rig.dialogs.ExpectMessage(kOverwrite, MessageResult::Yes, "Save Compensation Values");
    rig.dialogs.ExpectMessage(
        "Some values (marked in red) are are outside the expected tolerance.\r\n\r\nPlease re-run "
        "compensation!\r\n\r\nDo you still want to write the values to the oscilloscope?",
        MessageResult::Yes, "Sanity Check - FAILED");
    rig.dialogs.ExpectMessage(kSaved, MessageResult::Ok, "Save Compensation Values");
    // The load has already sent frames, so the save is counted from here: one write that spoils
    // the marker, 256 for the record and one read make 258.
    const std::size_t framesBefore = port.Frames().size();
    // The marker is already invalid when the first value arrives, and valid again only after the rest.
    std::vector<int> markerAtWrite;
    // The marker is noted before the fake carries out the write, so entry i shows the state that
    // write i finds.
    port.SetResponder([&](const Bytes& frame) {
        if (frame[0] == 67) markerAtWrite.push_back(unit.word(127));
        return unit.respond(frame);
    });
    ASSERT_TRUE(comp.SaveValues());
    EXPECT_EQ(comp.CH1_ADC_DC_inf[0].BackColor(), LevelCompensation::kFailColor);
    const auto writes = writes67();
    ASSERT_EQ(writes.size(), 257u);
    // Address 254 is the marker's high byte, so 0xFF turns 12345 (0x3039) into 0xFF39. The record
    // follows in address order: writes[1 + a] goes to address a, and the marker's own bytes come
    // last.
    EXPECT_EQ(writes[0], (Bytes{67, 254, 0xFF}));
    for (int a = 0; a < 256; ++a) EXPECT_EQ(writes[static_cast<std::size_t>(a) + 1][1], a);
    // -3 is stored as 0 and 70000 as 65535, the ends of a 16-bit word.
    EXPECT_EQ(writes[1 + 10], (Bytes{67, 10, 0}));
    EXPECT_EQ(writes[1 + 11], (Bytes{67, 11, 0}));
    EXPECT_EQ(writes[1 + 30], (Bytes{67, 30, 0xFF}));
    EXPECT_EQ(writes[1 + 31], (Bytes{67, 31, 0xFF}));
    // Entry 0 is left out because the marker is still whole there. So is entry 256: by then
    // address 254 holds 0x30 again, in front of the low byte 0x39 that never changed, and the
    // marker reads 12345.
    for (std::size_t i = 2; i < 256; ++i) EXPECT_NE(markerAtWrite[i], 12345) << "write " << i;
    EXPECT_EQ(port.Frames().back().bytes, (Bytes{10}));
    EXPECT_EQ(port.Frames().size() - framesBefore, 258u);
    EXPECT_EQ(unit.word(0), 1440);
    EXPECT_EQ(unit.word(127), 12345);
    EXPECT_TRUE(rig.dialogs.AllUsed());
}

// Each case gets its own rig and unit, loads the record, edits two words and saves through a
// fault. The rule behind the expected markers is that after a failed save word 127 may be valid
// only if the unit holds a complete record, either the old one or the new one.
TEST(LevelCompensationSave, FailedSaveSaysWhyKeepsTheValuesAndLeavesNoHalfRecordThatPasses) {
    const std::string failed = "The compensation values could not be saved into the oscilloscope!\r\n\r\n";
    const std::string kept = "\r\n\r\nThe values shown are kept and can be saved again.";
    struct Case {
        const char* what;
        std::set<int> stuck;  // the unit ignores writes to these addresses
        int failAt;           // the link dies at this write (254: the first, the marker's); -1 never
        // The link dies at the first read that follows a write.
        bool failOnReadBack;
        // Whether word 127 of the unit still reads 12345 after the failed save.
        bool markerValidAfter;
        std::vector<std::string> messages;
    };
    // Word 20 goes from 500 (0x01F4) to 512 (0x0200). If address 41, its low byte, sticks, the new
    // high byte meets the old low byte: 0x02F4 = 756. Word 1 goes from 512 (0x0200) to 510
    // (0x01FE) and with address 3 stuck reads 0x0100 = 256. The message names the first word that
    // differs and adds a count when there are more. A link lost at address 41 leaves word 20 half
    // written, so the doubt starts at that word.
    const Case cases[] = {
        {"a byte that does not stick",
         {41},
         -1,
         false,
         false,
         {failed + "Word 20 reads back as 756 instead of 512." + kept}},
        {"two bytes that do not stick",
         {3, 41},
         -1,
         false,
         false,
         {failed + "Word 1 reads back as 256 instead of 510. 2 words differ in all." + kept}},
        {"link lost mid-way",
         {},
         41,
         false,
         false,
         {failed +
          "The connection was lost while word 20 was being written: words 20 to 127 may not hold the "
          "values shown." +
          kept}},
        // Nothing was written yet: the unit keeps its old record, whole.
        {"link lost at once",
         {},
         254,
         false,
         true,
         {failed + "The connection was lost before the first value was written." + kept}},
        // Every write was taken: the unit holds the whole new record.
        {"link lost reading back",
         {},
         -1,
         true,
         true,
         {failed + "The connection was lost while the values were read back for checking." + kept}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ProgramRig rig;
        test::FakeInstrument unit;
        writeNominalRecord(unit);
        // 500 and 512 differ in both bytes, so a half-written word 20 matches neither the old
        // value nor the new one.
        unit.setWord(20, 500);
        // A copy that the responder reads by reference. Emptying it later repairs the unit, which
        // the const case table would not allow.
        std::set<int> stuck = c.stuck;
        int writes = 0;
        rig.scriptedPort()->SetResponder([&](const Bytes& frame) -> Bytes {
            const bool write = frame[0] == 67;
            writes += write ? 1 : 0;
            // Address 254 is written twice in a save, first to spoil the marker and near the end
            // with its real value. The count ties the failure to the first of them.
            const bool failWrite = write && frame[1] == c.failAt && (c.failAt != 254 || writes == 1);
            // The load before the save reads with command 10 too. Without writes > 0 the link
            // would already die there.
            if (failWrite || (frame[0] == 10 && c.failOnReadBack && writes > 0)) {
                rig.scriptedPort()->Fail();
                return {};
            }
            // The write is acknowledged but not stored, so the fault can show only in the
            // read-back.
            if (write && stuck.count(frame[1])) return {67};
            return unit.respond(frame);
        });
        Program& prog = rig.prog();
        LevelCompensation& comp = prog.LevelCompensation;
        rig.scriptedPort()->Open("/dev/ttyUSB0");
        prog.SuppressPlot = true;
        comp.Load();
        comp.InitialLoad = true;
        ASSERT_TRUE(comp.LoadValues());
        prog.SuppressPlot = false;
        comp.UnlockValues();
        comp.CH1_ADC_AC[1].Type("512");     // word 20
        comp.CH1_ADC_DC_x1[0].Type("510");  // word 1
        // Leaves out the overwrite question, so the failure message is the first dialog of the
        // save.
        comp.AskForSave = false;
        for (const std::string& m : c.messages) rig.dialogs.ExpectMessage(m, MessageResult::Ok);
        EXPECT_FALSE(comp.SaveValues());
        EXPECT_TRUE(rig.dialogs.AllUsed());
        EXPECT_FALSE(rig.dialogs.Busy());
        // Nothing is lost in the program: the window and the image keep what was to be saved.
        EXPECT_EQ(comp.CH1_ADC_AC[1].Text(), "512");
        EXPECT_EQ(comp.CompRecord[20], 512);
        // With stuck bytes the writes run to the end, marker included, so the save has to make the
        // marker invalid again once the read-back differs.
        EXPECT_EQ(unit.word(127) == 12345, c.markerValidAfter);
        if (c.markerValidAfter) {
            // 500 is the old record, untouched because the link died at the first write; 512 is
            // the new one, written in full before the read-back failed.
            EXPECT_EQ(unit.word(20), c.failAt == 254 ? 500 : 512);
        }
        if (!c.stuck.empty()) {
            // Repaired, the unit takes the same values at the next press.
            stuck.clear();
            rig.dialogs.ExpectMessage(kSaved, MessageResult::Ok, "Save Compensation Values");
            EXPECT_TRUE(comp.SaveValues());
            EXPECT_EQ(unit.word(20), 512);
            EXPECT_EQ(unit.word(127), 12345);
        }
    }
}

TEST_F(LevelCompensationTest, DeclinedSaveWritesNothing) {
    // The question comes before the first write, which is the one that spoils the marker, so a No
    // leaves the unit's record valid.
    rig.dialogs.ExpectMessage(kOverwrite, MessageResult::No);
    EXPECT_FALSE(comp.SaveValues());
    EXPECT_TRUE(writes67().empty());
}

TEST_F(LevelCompensationTest, PackAndApplyRoundTrip) {
    storeNominalRecord();
    // The 98 table words all differ, from 100 to 100 + 7 * 97 = 779, so swapped rows or columns
    // would show. They also stay below 1024, the first value too large for an ADC box.
    for (int w = 0; w < 98; ++w) unit.setWord(w, 100 + 7 * w);
    unit.setWord(98, 20098);
    unit.setWord(110, 49900);
    unit.setWord(120, 777);
    rig.dialogs.ExpectMessage(kLoaded);
    comp.LoadValues();
    const auto before = comp.CompRecord;
    comp.PackCompRecord();
    for (int w = 0; w <= 127; ++w) EXPECT_EQ(comp.CompRecord[w], before[w]) << "word " << w;
    // 20098 / 20000 = 1.0049 and 49900 / 50000 = 0.998.
    EXPECT_EQ(comp.GainCorrAvg.Text(), "1.0049");
    EXPECT_EQ(comp.TimebaseFactor.Text(), "0.998");

    // Numbers no 32-bit integer holds leave their word as it was; text that is no number is 0.
    comp.UnlockValues();
    comp.CH1_DAC_DC_x1[0].Type("3e9");
    comp.CH1_ADC_DC_x1[0].Type("1e999");
    comp.CH1_DAC_DC_x10[0].Type("-1e999");
    comp.CH1_ADC_DC_x10[0].Type("abc");
    comp.PackCompRecord();
    EXPECT_EQ(comp.CompRecord[0], before[0]);
    EXPECT_EQ(comp.CompRecord[1], before[1]);
    EXPECT_EQ(comp.CompRecord[2], before[2]);
    EXPECT_EQ(comp.CompRecord[3], 0);
}

TEST_F(LevelCompensationTest, NominalRowFollowsTheGain) {
    comp.GainCorrAvg.setText("1.1");
    comp.UpdateNominalRow();
    // DAC nominals are divided by the gain and lose their fraction: 1435 / 1.1 = 1304.5 shows as
    // 1304, 1626 / 1.1 = 1478.2 as 1478, and 1650 / 1.1 is 1500. The ADC nominal 512 does not
    // depend on the gain.
    EXPECT_EQ(comp.CH1_DAC_DC_x1[7].Text(), "1304");
    EXPECT_EQ(comp.CH1_DAC_DC_x10[7].Text(), "1478");
    EXPECT_EQ(comp.CH2_DAC_DC_inf[7].Text(), "1500");
    EXPECT_EQ(comp.CH2_ADC_AC[7].Text(), "512");
}

TEST_F(LevelCompensationTest, ZeroGainCorrectionIsRefused) {
    comp.UnlockValues();
    comp.GainCorrAvg.Type("0");
    rig.dialogs.ExpectMessage(
        "Avg. gain correction: \"0\" is not accepted.\r\n\r\nPlease enter a number from 0.9 to 1.1. The last valid "
        "value is put back.",
        MessageResult::Ok, "Level and Timing Compensation");
    // Typing alone leaves the text in the box; leaving the field runs the check and puts the last
    // valid value back.
    comp.GainCorrAvg.LostFocus();
    EXPECT_EQ(comp.GainCorrAvg.Text(), "1.00000");
    EXPECT_TRUE(rig.dialogs.AllUsed());
}

TEST_F(LevelCompensationTest, ZeroGainCorrectionNeverReachesTheRecord) {
    storeNominalRecord();
    // A factor of 1.0049 rather than the default 1 shows that a refused entry brings back the last
    // valid value, not the default.
    unit.setWord(98, 20098);
    rig.dialogs.ExpectMessage(kLoaded);
    comp.LoadValues();
    comp.Show();
    comp.UnlockValues();
    auto refused = [](const char* typed) {
        return std::string("Avg. gain correction: \"") + typed +
               "\" is not accepted.\r\n\r\nPlease enter a number from 0.9 to 1.1. The last valid value is put back.";
    };
    // Saved straight from the box: refused before the question, nothing written.
    comp.GainCorrAvg.Type("0,0");
    rig.dialogs.ExpectMessage(refused("0,0"), MessageResult::Ok, "Level and Timing Compensation");
    // The box has not lost the focus, so SaveValues has to run the entry check itself. "0,0"
    // counts as 0, since a comma is read as the decimal point.
    EXPECT_FALSE(comp.SaveValues());
    EXPECT_TRUE(writes67().empty());
    EXPECT_EQ(comp.GainCorrAvg.Text(), "1.0049");
    // Closed straight from the box: refused, and the image keeps the last valid factor.
    comp.GainCorrAvg.Type("0");
    rig.dialogs.ExpectMessage(refused("0"), MessageResult::Ok, "Level and Timing Compensation");
    comp.RequestClose();
    EXPECT_EQ(comp.CompRecord[98], 20098);
    EXPECT_TRUE(rig.dialogs.AllUsed());
}

TEST_F(LevelCompensationTest, UnlockOpensOnlyTheStoredValues) {
    EXPECT_TRUE(comp.CH1_DAC_DC_x1[0].Locked());
    comp.UnlockValues();
    EXPECT_FALSE(comp.CH1_DAC_DC_x1[0].Locked());
    EXPECT_TRUE(comp.ClockAdjust.Enabled());
    // Row 7 is computed from the gain, so it stays locked, as do the serial number and the gain of
    // a single channel.
    EXPECT_TRUE(comp.CH1_DAC_DC_x1[7].Locked());
    EXPECT_TRUE(comp.SerialNumber.Locked());
    EXPECT_TRUE(comp.GainCorrCH1.Locked());
    // UnlockValues is a toggle: the second call locks the boxes again and restores the caption.
    comp.UnlockValues();
    EXPECT_TRUE(comp.GainTolerance.Locked());
    EXPECT_EQ(comp.UnlockValuesButton.Caption(), "Unlock Comp Values");
}

TEST_F(LevelCompensationTest, CloseKeepsEditsAndReopeningAppliesThem) {
    storeNominalRecord();
    rig.dialogs.ExpectMessage(kLoaded);
    comp.LoadValues();
    comp.Show();
    comp.UnlockValues();
    comp.CH2_DAC_DC_x10[4].Type("1700");
    // Typing changes the box only; the table keeps the loaded 1626 until the window is shown
    // again.
    EXPECT_DOUBLE_EQ(prog.DACZeroTable(2, 4, 1), 1626);
    EXPECT_FALSE(comp.RequestClose());
    EXPECT_FALSE(comp.Visible());
    comp.Show();
    EXPECT_EQ(comp.CH2_DAC_DC_x10[4].Text(), "1700");
    EXPECT_DOUBLE_EQ(prog.DACZeroTable(2, 4, 1), 1700);
}

// A garbled read is not believed at once: the record is read again while its marker is invalid.
TEST_F(LevelCompensationTest, AnInvalidMarkerIsReadAgainBeforeItIsBelieved) {
    // A load reads at most three times. One garbled reply costs a second read and two cost a
    // third, both ending with a valid record; after three the marker is taken as invalid and the
    // warning appears, with no fourth read.
    for (int garbled : {1, 2, 3}) {
        SCOPED_TRACE(garbled);
        test::ProgramRig r;
        test::FakeInstrument u;
        writeNominalRecord(u);
        int reads = 0;
        r.scriptedPort()->SetResponder([&](const Bytes& frame) {
            Bytes reply = u.respond(frame);
            // One byte precedes the record in the reply, so 1 + 254 is the marker's high byte, and
            // 0x3039 arrives as 0x5539.
            if (frame[0] == 10 && ++reads <= garbled) reply[1 + 254] = 0x55;
            return reply;
        });
        r.scriptedPort()->Open("/dev/ttyUSB0");
        LevelCompensation& c = r.prog().LevelCompensation;
        r.prog().SuppressPlot = true;
        c.Load();
        c.InitialLoad = true;
        if (garbled >= 3) r.dialogs.ExpectMessage(kNeverCalibrated, MessageResult::Ok);
        ASSERT_TRUE(c.LoadValues());
        EXPECT_EQ(reads, std::min(garbled + 1, 3));
        EXPECT_EQ(c.CompensationValid, garbled < 3);
        EXPECT_TRUE(r.dialogs.AllUsed());
    }
}

// Typed values outside their word's range are refused at once, naming the field.
TEST_F(LevelCompensationTest, EntriesOutsideTheirWordsRangeAreRefusedAtOnce) {
    storeNominalRecord();
    rig.dialogs.ExpectMessage(kLoaded);
    comp.LoadValues();
    comp.UnlockValues();
    struct Case {
        ui::TextBox* box;
        const char* typed;
        const char* refused;          // after the field's name; nullptr: taken
        const char* field = nullptr;  // the name the message gives; a table cell's is its accessible name
    };
    // DAC cells take 0 to 4095 and ADC cells 0 to 1023, limits included: 4095 is taken and 1024
    // refused. Factors may be typed with a comma. A box that appears twice starts its second case
    // from the value put back by the first.
    const Case cases[] = {
        {&comp.CH1_DAC_DC_x1[3], "abc",
         "\"abc\" is not accepted.\r\n\r\nPlease enter a whole "
         "number from 0 to 4095."},
        {&comp.CH1_DAC_DC_x1[3], "99999",
         "\"99999\" is not accepted.\r\n\r\nPlease enter a "
         "whole number from 0 to 4095."},
        {&comp.CH2_DAC_DC_inf[0], "-5",
         "\"-5\" is not accepted.\r\n\r\nPlease enter a whole "
         "number from 0 to 4095."},
        {&comp.CH2_DAC_DC_inf[0], "4095", nullptr},
        {&comp.CH1_ADC_AC[6], "1024",
         "\"1024\" is not accepted.\r\n\r\nPlease enter a whole "
         "number from 0 to 1023."},
        {&comp.CH1_ADC_AC[6], "12.5",
         "\"12.5\" is not accepted.\r\n\r\nPlease enter a whole "
         "number from 0 to 1023."},
        {&comp.GainCorrAvg, "1.2",
         "\"1.2\" is not accepted.\r\n\r\nPlease enter a number from "
         "0.9 to 1.1.",
         "Avg. gain correction"},
        {&comp.GainCorrAvg, "1,05", nullptr},
        {&comp.TimebaseFactor, "1.02",
         "\"1.02\" is not accepted.\r\n\r\nPlease enter a "
         "number from 0.99 to 1.01.",
         "Clock correction factor"},
        {&comp.ADCTolerance, "101",
         "\"101\" is not accepted.\r\n\r\nPlease enter a whole number "
         "from 0 to 100.",
         "ADC tolerance (%)"},
    };
    // Rows count from 0 in the code and from 1 in the spoken name, so index 3 is the 4th.
    EXPECT_EQ(comp.CH1_DAC_DC_x1[3].AccessibleName(), "CH1 DAC DC 1x, 4th from max");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::string before = c.box->Text();
        c.box->Type(c.typed);
        // The field is named as a screen reader names it.
        if (c.refused)
            rig.dialogs.ExpectMessage((c.field ? std::string(c.field) : c.box->AccessibleName()) + ": " + c.refused +
                                          " The last valid value is put back.",
                                      MessageResult::Ok, "Level and Timing Compensation");
        c.box->LostFocus();
        // A taken entry stays as it was typed, so "1,05" keeps its comma.
        EXPECT_EQ(c.box->Text(), c.refused ? before : c.typed);
        EXPECT_TRUE(rig.dialogs.AllUsed());
    }
    // A refused entry never reaches the instrument: only taken values are written.
    comp.AskForSave = false;
    // The range check let 4095 through, but it is far from the nominal 1650, so the save asks
    // about the tolerance.
    rig.dialogs.ExpectMessage(
        "Some values (marked in red) are are outside the expected tolerance.\r\n\r\nPlease re-run "
        "compensation!\r\n\r\nDo you still want to write the values to the oscilloscope?",
        MessageResult::Yes);
    rig.dialogs.ExpectMessage(kSaved);
    ASSERT_TRUE(comp.SaveValues());
    // Both entries for word 42 were refused, so it keeps 1435. The gain typed as "1,05" is stored
    // as 1.05 * 20000 = 21000.
    EXPECT_EQ(unit.word(3 * 14 + 0), 1435);
    EXPECT_EQ(unit.word(0 * 14 + 11), 4095);
    EXPECT_EQ(unit.word(98), 21000);
}

TEST_F(LevelCompensationTest, LoadAsksBeforeItDiscardsEditsAndASaveIsInUseAtOnce) {
    storeNominalRecord();
    rig.dialogs.ExpectMessage(kLoaded);
    comp.LoadValuesButton.Press();
    EXPECT_FALSE(comp.HasUnsavedEdits());
    comp.UnlockValues();
    // 1500 is 4.5 % above 1435 and so within 5 %; the save further down raises no tolerance
    // question.
    comp.CH1_DAC_DC_x1[2].Type("1500");
    constexpr char kDiscard[] =
        "The values shown have been changed and are not saved in the oscilloscope.\r\n\r\nDo you want to discard "
        "them and load the values stored in the oscilloscope?";
    rig.dialogs.ExpectMessage(kDiscard, MessageResult::No, "Load Compensation Values");
    comp.LoadValuesButton.Press();
    EXPECT_EQ(comp.CH1_DAC_DC_x1[2].Text(), "1500");
    // Answering No keeps the edit in the box, but the tables go on with the loaded value.
    EXPECT_DOUBLE_EQ(prog.DACZeroTable(1, 2, 0), 1435);

    // Saved: the tables take the new value for the next record, without reopening the window.
    comp.AskForSave = false;
    rig.dialogs.ExpectMessage(kSaved);
    ASSERT_TRUE(comp.SaveValues());
    EXPECT_DOUBLE_EQ(prog.DACZeroTable(1, 2, 0), 1500);
    EXPECT_FALSE(comp.HasUnsavedEdits());

    // A passed Sanity-Check puts the checked values in use too.
    comp.CH1_DAC_DC_x1[2].Type("1440");
    rig.dialogs.ExpectMessage("All values are within specified tolerances!", MessageResult::Ok,
                              "Sanity Check - PASSED");
    comp.SanityCheck.Press();
    EXPECT_DOUBLE_EQ(prog.DACZeroTable(1, 2, 0), 1440);
    // Being in use is not being saved: 1440 is in the tables while the unit holds 1500, so the
    // load asks again and, after a Yes, shows 1500.
    rig.dialogs.ExpectMessage(kDiscard, MessageResult::Yes, "Load Compensation Values");
    rig.dialogs.ExpectMessage(kLoaded);
    comp.LoadValuesButton.Press();
    EXPECT_EQ(comp.CH1_DAC_DC_x1[2].Text(), "1500");
    EXPECT_TRUE(rig.dialogs.AllUsed());
}

TEST_F(LevelCompensationTest, BackupsExportAndImportUseOneTextForm) {
    storeNominalRecord();
    // InitialLoad stays set for the whole test, so none of the loads raises a message.
    comp.InitialLoad = true;
    ASSERT_TRUE(comp.LoadValues());
    ASSERT_TRUE(comp.LoadValues());
    const CalibrationBackups& backups = comp.Backups();
    ASSERT_EQ(backups.List(4711).size(), 1u);  // the same record twice: one file
    EXPECT_EQ(backups.List(4711).front().path, rig.dataFolder + "/quarnix/calibration/4711/2026-12-22_09-30-00.txt");
    unit.setWord(0, 1440);
    // Backups are named by the clock's time and listed newest first, so moving the clock tells the
    // second file from the first.
    rig.clock.SetDate(DateTime{2026, 12, 23, 8, 0, 5});
    ASSERT_TRUE(comp.LoadValues());
    ASSERT_EQ(backups.List(4711).size(), 2u);
    EXPECT_EQ(backups.List(4711).front().date, "2026-12-23 08:00:05");
    EXPECT_EQ(backups.List(4711).front().words[0], 1440);
    // Changed again within the same second: a file of its own, still the newest.
    unit.setWord(0, 1445);
    ASSERT_TRUE(comp.LoadValues());
    ASSERT_EQ(backups.List(4711).size(), 3u);
    EXPECT_EQ(backups.List(4711).front().words[0], 1445);
    // Puts 1440 back in the unit and the window, as the value the export is to hold.
    unit.setWord(0, 1440);
    ASSERT_TRUE(comp.LoadValues());

    // Export, edit the window, import again: the exported values come back, to be saved.
    const std::string file = rig.dataFolder + "/exported";
    rig.dialogs.ExpectSaveFile(FileChoice{file});
    comp.ExportCalibration();
    // The chosen name had no extension; the export adds ".txt".
    const auto parsed = CalibrationText::Parse(*ReadFileText(file + ".txt", 1 << 16));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->words[0], 1440);
    EXPECT_EQ(parsed->words[105], 4711);
    comp.UnlockValues();
    // An edit that differs from the file, so 1440 in the box afterwards must come from the import.
    comp.CH1_DAC_DC_x1[0].Type("1400");
    rig.dialogs.ExpectOpenFile(FileChoice{file + ".txt"});
    rig.dialogs.ExpectMessage("Calibration imported from " + file +
                              ".txt.\r\n\r\nIt is shown in the Level and Timing Compensation window; \"Save Values to "
                              "Scope\" stores it in the oscilloscope.");
    comp.ImportCalibration();
    EXPECT_EQ(comp.CH1_DAC_DC_x1[0].Text(), "1440");
    // The import fills the window, not the unit, so the notice says that the values are not saved.
    EXPECT_EQ(comp.CurrentNotice(), LevelCompensation::Notice::NotSaved);

    // Another unit's file is refused unless the user confirms; a broken file always.
    std::string other = CalibrationText::Format(parsed->words, "2026-01-01 00:00:00");
    // The serial number stands twice in the text, in its own line and as word 105. Both are
    // changed so that the file agrees with itself and differs only in the unit it belongs to.
    other.replace(other.find("serial 4711"), 11, "serial 4712");
    other.replace(other.find("word 105 4711"), 13, "word 105 4712");
    ASSERT_TRUE(ReplaceFileContents(file + "-other.txt", other));
    rig.dialogs.ExpectOpenFile(FileChoice{file + "-other.txt"});
    rig.dialogs.ExpectMessage(
        "The file holds the calibration of the oscilloscope with serial number 4712, not of this one (serial number "
        "4711).\r\n\r\nDo you want to import it anyway? It keeps this unit's serial number.",
        MessageResult::No);
    comp.ImportCalibration();
    // Half of the text is no complete record, so it is refused with a plain message instead of a
    // question.
    ASSERT_TRUE(ReplaceFileContents(file + "-broken.txt", other.substr(0, other.size() / 2)));
    rig.dialogs.ExpectOpenFile(FileChoice{file + "-broken.txt"});
    rig.dialogs.ExpectMessage("The file " + file + "-broken.txt does not hold a valid calibration record.");
    comp.ImportCalibration();
    // Neither the declined file nor the broken one has reached the window.
    EXPECT_EQ(comp.SerialNumber.Text(), "4711");
    EXPECT_TRUE(rig.dialogs.AllUsed());
}

// The deviation is taken relative to the nominal value: 1.04 against 1 is 0.04, inside 0.05 and
// outside 0.03. A nominal value of 0 fails even for an equal number. Text with a decimal comma is
// read as well.
TEST(WithinTolerance, RelativeTest) {
    EXPECT_TRUE(LevelCompensation::WithinTolerance("1.04", 1, 0.05));
    EXPECT_FALSE(LevelCompensation::WithinTolerance("1.04", 1, 0.03));
    EXPECT_FALSE(LevelCompensation::WithinTolerance("0", 0, 0.05));
    EXPECT_TRUE(LevelCompensation::WithinTolerance("0,98", 1, 0.03));
}

TEST_F(LevelCompensationTest, CheckAllowsFourTimesTheToleranceOnOpenInputs) {
    // 1650 nominal: 1900 is 15 % off, inside 4 x 5 % for DC inf, outside 5 % elsewhere.
    comp.CH1_DAC_DC_inf[2].setText("1900");
    EXPECT_TRUE(comp.CheckCompValues());
    // 1600 is 165 above 1435, or 11.5 %. That would pass the 20 % allowed for DC inf but not the 5
    // % for 1x.
    comp.CH1_DAC_DC_x1[2].setText("1600");
    EXPECT_FALSE(comp.CheckCompValues());
    EXPECT_EQ(comp.CH1_DAC_DC_x1[2].BackColor(), LevelCompensation::kFailColor);
    // The colour is set cell by cell: the DC inf box within its wider limit keeps the normal
    // background although the check as a whole fails.
    EXPECT_EQ(comp.CH1_DAC_DC_inf[2].BackColor(), comp.NormalBackground());
    rig.dialogs.ExpectMessage(
        "Some values (marked in red) are are outside the expected tolerance.\r\n\r\nPlease re-run compensation!",
        MessageResult::Ok, "Sanity Check - FAILED");
    // Pressed on its own, the check only reports. The question about writing the values anyway
    // belongs to a save.
    comp.SanityCheck.Press();
    comp.CH1_DAC_DC_x1[2].setText("1435");
    rig.dialogs.ExpectMessage("All values are within specified tolerances!", MessageResult::Ok,
                              "Sanity Check - PASSED");
    comp.SanityCheck.Press();
    EXPECT_TRUE(rig.dialogs.AllUsed());
}

}  // namespace
}  // namespace quarnix
