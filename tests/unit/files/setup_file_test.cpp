/*
 * Checks that the panel's settings can be written to a setup file and read back, and that a bad
 * file leaves the panel alone. SetupText turns a program's state into text and ApplySetupText does
 * the reverse, returning whether it worked and the last key it read. The text is 44 groups in
 * fixed order, each a quoted key followed by its values. Most tests compare whole texts: save,
 * apply to a second program, save again and expect the same. The menu tests add the dialogs around
 * this, whose answers must be queued in the order they are asked.
 */
#include "files/setup_file.h"

#include <functional>

#include "files_fixture.h"

namespace quarnix::test {
namespace {

// The file for the panel as Init leaves it, written out by hand from the record layout.
const char* const kInitialSetup[] = {
    "\"RunCont\"",
    "#TRUE#",
    "#TRUE#",
    "\"RunSingle\"",
    "#FALSE#",
    "#TRUE#",
    "\"AcqAvg.ListIndex\"",
    "0",
    "#TRUE#",
    "\"ShowCH1\"",
    "1",
    "#TRUE#",
    "\"ShowCH2\"",
    "1",
    "#TRUE#",
    "\"ShowRef1\"",
    "0",
    "#TRUE#",
    "\"ShowRef2\"",
    "0",
    "#TRUE#",
    "\"ModeXY\"",
    "0",
    "#TRUE#",
    "\"DoFFT\"",
    "0",
    "#TRUE#",
    "\"DisplayVectors\"",
    "1",
    "#TRUE#",
    "\"DisplayDots\"",
    "0",
    "#TRUE#",
    "\"Persistence\"",
    "0",
    "#TRUE#",
    "\"DisplayLevels\"",
    "0",
    "#TRUE#",
    "\"Cursors\"",
    "0",
    "#TRUE#",
    // Cursors off: the choice and the four bars are disabled and pinned to their low ends.
    "\"CursorCH1\"",
    "#TRUE#",
    "#FALSE#",
    "\"CursorCH2\"",
    "#FALSE#",
    "#FALSE#",
    "\"HorCursorScrollbar1\"",
    "0",
    "#FALSE#",
    "\"HorCursorScrollbar2\"",
    "0",
    "#FALSE#",
    "\"VertCursorScrollbar1\"",
    "0",
    "#FALSE#",
    "\"VertCursorScrollbar2\"",
    "0",
    "#FALSE#",
    "\"AmpGainCH1.ListIndex\"",
    "0",
    "#TRUE#",
    "\"AmpGainCH2.ListIndex\"",
    "0",
    "#TRUE#",
    "\"ScopeMode\"",
    "#TRUE#",
    "#TRUE#",
    "\"RollMode\"",
    "#FALSE#",
    "#TRUE#",
    "\"TimeBase.ListIndex\"",
    "8",
    "#TRUE#",
    "\"PreTriggerMode\"",
    "0",
    "#TRUE#",
    "\"DelayLabelText\"",
    "#TRUE#",
    "\"PretrigLabelText\"",
    "#TRUE#",
    "\"Delay\"",
    "0",
    "#TRUE#",
    "\"TriggerCH1\"",
    "#FALSE#",
    "#TRUE#",
    "\"TriggerCH2\"",
    "#FALSE#",
    "#TRUE#",
    "\"TriggerAuto\"",
    "#TRUE#",
    "#TRUE#",
    "\"TriggerRising\"",
    "#TRUE#",
    "#TRUE#",
    "\"TriggerFalling\"",
    "#FALSE#",
    "#TRUE#",
    "\"NoiseReject\"",
    "1",
    "#TRUE#",
    "\"Delay\"",
    "0",
    "#TRUE#",
    "\"Offset(1)\"",
    "32000",
    "100",
    "1600",
    "16000",
    "#TRUE#",
    "\"Offset(2)\"",
    "32000",
    "100",
    "1600",
    "16000",
    "#TRUE#",
    "\"TriggerLevel\"",
    "1023",
    "10",
    "50",
    "512",
    "#TRUE#",
    "\"FFTScaleVal\"",
    "1",
    "\"FFTDisplayVal\"",
    "1",
    "\"FFTFilterVal\"",
    "2",
    "\"FFTSetupPanel.Visible\"",
    "#FALSE#",
    "\"LinesBold\"",
    "0",
};

std::string initialSetupText() {
    std::string text;
    // Every item ends with CR LF, the last one included.
    for (const char* line : kInitialSetup) text += std::string(line) + "\r\n";
    return text;
}

// Changes every control of the file away from its initial value, in an order a user could.
void setNonDefaults(MainPanel& mp, Program& prog) {
    mp.RunSingle.Select();
    mp.AcqAvg.setListIndex(3);
    mp.ShowChan[2].Toggle();
    mp.ShowRef[1].Toggle();
    mp.DisplayVectors.Toggle();
    mp.DisplayDots.Toggle();
    mp.Persistence.Toggle();
    mp.DisplayLevels.Toggle();
    // Comes before the cursor choice and the bars: while the cursors are off those are disabled
    // and the bars pinned to their low ends, so the values set below would not be held.
    mp.Cursors.Toggle();
    mp.Cursor[2].Select();
    mp.HorCursorScrollbar1.DragTo(1234);
    mp.HorCursorScrollbar1.EndDrag();
    mp.HorCursorScrollbar2.setValue(8765);
    mp.VertCursorScrollbar1.setValue(2500);
    mp.VertCursorScrollbar2.setValue(7000);
    mp.AmpGain[1].setListIndex(3);
    mp.AmpGain[2].setListIndex(5);
    mp.TimeBase.setListIndex(12);
    mp.TriggerCH2.Select();
    mp.TriggerFalling.Select();
    mp.NoiseReject.Toggle();
    mp.Delay.setValue(150);
    mp.Offset[1].setValue(20000);
    mp.Offset[2].setValue(9000);
    mp.TriggerLevel.setValue(300);
    // The spectrum options are set in the program's shared state, not through a control, and the
    // file carries them as plain numbers.
    prog.FFTScaleVal = 2;
    prog.FFTDisplayVal = 2;
    prog.FFTFilterVal = 4;
    mp.LinesBold.Toggle();
}

using SetupFileTest = FilesTest;

TEST_F(SetupFileTest, InitialPanelGivesTheDocumentedLines) {
    const std::string text = SetupFile(prog).SetupText();
    // The count follows from the layout: 26 groups of 3 lines, 2 label groups of 2, 8 groups of 3,
    // 3 scroll bar groups of 6 and 5 groups of 2 give 78 + 4 + 24 + 18 + 10 = 134. "Delay" occurs
    // twice, so a key does not identify a group; its position does.
    EXPECT_EQ(lines(text).size(), 134u);
    EXPECT_EQ(text, initialSetupText());
}

TEST_F(SetupFileTest, TheFileIsTheSameUnderADecimalCommaLocale) {
    // The changed values include numbers such as 20000, where a locale's digit grouping could show
    // as well as its decimal sign.
    setNonDefaults(mp, prog);
    const std::string plain = SetupFile(prog).SetupText();
    CommaLocale comma;
    if (!comma.ok()) GTEST_SKIP() << "no locale with a decimal comma";
    EXPECT_EQ(SetupFile(prog).SetupText(), plain);
}

// Saving through the menu and loading into a fresh program restores every control of the file.
TEST_F(SetupFileTest, SaveThenLoadRestoresEveryControl) {
    setNonDefaults(mp, prog);
    rig.dialogs.ExpectSaveFile(FileChoice{path("bench")});
    mp.MenuSaveSetup->Invoke();
    const std::string saved = readFile(path("bench.qrx"));
    ASSERT_EQ(lines(saved).size(), 134u);
    // Makes sure the file really holds changed values; otherwise the fresh program would match it
    // without loading anything.
    EXPECT_NE(saved, initialSetupText());

    ProgramRig otherRig;
    Program& other = otherRig.prog();
    other.MainPanel.Init();
    otherRig.dialogs.ExpectOpenFile(FileChoice{path("bench.qrx")});
    otherRig.dialogs.ExpectMessage("Setup " + path("bench.qrx") + " successfully loaded!", MessageResult::Ok,
                                   "Load Setup");
    other.MainPanel.MenuLoadSetup->Invoke();
    EXPECT_TRUE(otherRig.dialogs.AllUsed());
    // Equal texts alone would not reveal a control that both saves get wrong in the same way, so
    // the controls themselves are compared below.
    EXPECT_EQ(SetupFile(other).SetupText(), saved);

    MainPanel& o = other.MainPanel;
    struct Row {
        const char* what;
        std::function<int(MainPanel&)> value;
    };
    // Check boxes, option buttons, lists and bars are all read as int so that one table can hold
    // them. The gain spinner has no group in the file: it can match only if loading the gain list
    // moved it along.
    const std::vector<Row> rows = {
        {"single shot", [](MainPanel& p) { return p.RunSingle.Value(); }},
        {"averages", [](MainPanel& p) { return p.AcqAvg.ListIndex(); }},
        {"CH2 shown", [](MainPanel& p) { return p.ShowChan[2].Value(); }},
        {"REF1 shown", [](MainPanel& p) { return p.ShowRef[1].Value(); }},
        {"cursors", [](MainPanel& p) { return p.Cursors.Value(); }},
        {"cursor CH2", [](MainPanel& p) { return p.Cursor[2].Value(); }},
        {"hor cursor 1", [](MainPanel& p) { return p.HorCursorScrollbar1.Value(); }},
        {"vert cursor 2", [](MainPanel& p) { return p.VertCursorScrollbar2.Value(); }},
        {"gain 1", [](MainPanel& p) { return p.AmpGain[1].ListIndex(); }},
        {"gain 2", [](MainPanel& p) { return p.AmpGain[2].ListIndex(); }},
        {"gain spinner 2", [](MainPanel& p) { return p.UpDownGain[2].Value(); }},
        {"time base", [](MainPanel& p) { return p.TimeBase.ListIndex(); }},
        {"trigger CH2", [](MainPanel& p) { return p.TriggerCH2.Value(); }},
        {"falling", [](MainPanel& p) { return p.TriggerFalling.Value(); }},
        {"noise reject", [](MainPanel& p) { return p.NoiseReject.Value(); }},
        {"delay", [](MainPanel& p) { return p.Delay.Value(); }},
        {"offset 1", [](MainPanel& p) { return p.Offset[1].Value(); }},
        {"offset 2", [](MainPanel& p) { return p.Offset[2].Value(); }},
        {"trigger level", [](MainPanel& p) { return p.TriggerLevel.Value(); }},
        {"bold", [](MainPanel& p) { return p.LinesBold.Value(); }},
    };
    for (const Row& row : rows) EXPECT_EQ(row.value(o), row.value(mp)) << row.what;
    // The reactions ran: the time base reached the shared state, the cursors their levels.
    EXPECT_EQ(other.TimeBaseIndex, 12);
    // The bar was dragged to 1234, and the level is a hundredth of the bar's value.
    EXPECT_DOUBLE_EQ(other.HorCursor1Level, 12.34);
    EXPECT_EQ(other.FFTScaleVal, 2);
    EXPECT_EQ(other.FFTDisplayVal, 2);
    EXPECT_EQ(other.FFTFilterVal, 4);
}

// Modes whose reactions reshape other controls: each round-trips on its own.
TEST_F(SetupFileTest, ModesRoundTrip) {
    // Within a case the mode comes first and the values that depend on it after, since selecting a
    // mode can change them: selecting roll mode, for one, picks its own time base.
    const std::vector<std::pair<const char*, std::function<void(MainPanel&)>>> cases = {
        {"spectrum", [](MainPanel& p) { p.DoFFT.Toggle(); }},
        {"X/Y", [](MainPanel& p) { p.ModeXY.Toggle(); }},
        {"pre-trigger",
         [](MainPanel& p) {
             p.PreTriggerMode.Toggle();
             p.TimeBase.setListIndex(10);
             p.Delay.setValue(400);
         }},
        {"roll",
         [](MainPanel& p) {
             p.RollMode.Select();
             p.TimeBase.setListIndex(3);
         }},
    };
    for (const auto& [what, change] : cases) {
        ProgramRig source;
        source.prog().MainPanel.Init();
        change(source.prog().MainPanel);
        const std::string text = SetupFile(source.prog()).SetupText();
        ProgramRig target;
        target.prog().MainPanel.Init();
        EXPECT_TRUE(SetupFile(target.prog()).ApplySetupText(text).ok) << what;
        EXPECT_EQ(SetupFile(target.prog()).SetupText(), text) << what;
        EXPECT_EQ(target.prog().FFTSetupPanel.Visible(), source.prog().FFTSetupPanel.Visible()) << what;
    }
}

TEST_F(SetupFileTest, SpectrumOptionsWindowFollowsTheFile) {
    // The window is opened first, so that the file's #FALSE# has something to close.
    prog.FFTSetupPanel.Show();
    std::string text = initialSetupText();
    EXPECT_TRUE(SetupFile(prog).ApplySetupText(text).ok);
    EXPECT_FALSE(prog.FFTSetupPanel.Visible());
    // The 32 characters replaced are the quoted key (23), CR LF (2) and #FALSE# (7). The key is
    // part of the search because #FALSE# alone occurs in many groups.
    text.replace(text.find("\"FFTSetupPanel.Visible\"\r\n#FALSE#"), 32, "\"FFTSetupPanel.Visible\"\r\n#TRUE#");
    EXPECT_TRUE(SetupFile(prog).ApplySetupText(text).ok);
    EXPECT_TRUE(prog.FFTSetupPanel.Visible());
}

TEST_F(SetupFileTest, KeysAreNotComparedAndItemsMayShareALine) {
    setNonDefaults(mp, prog);
    std::vector<std::string> l = lines(SetupFile(prog).SetupText());
    ProgramRig otherRig;
    Program& other = otherRig.prog();
    other.MainPanel.Init();
    std::string foreign;
    for (std::size_t i = 0; i < l.size(); ++i) {
        // A line starting with a quote is a key and opens a new output line; the others are joined
        // to it. The first group becomes "Key0" , #TRUE# , #TRUE# and the second starts with
        // "Key3", as the number is the line's index.
        const bool key = l[i].front() == '"';
        // Other key texts, and each group on one line with commas and blanks.
        foreign += key ? (i == 0 ? "" : "\r\n") + std::string("\"Key") + std::to_string(i) + "\"" : " , " + l[i];
    }
    // The final line ends with a bare LF where the program's own files have CR LF, so both endings
    // must be accepted.
    EXPECT_TRUE(SetupFile(other).ApplySetupText(foreign + "\n").ok);
    EXPECT_EQ(SetupFile(other).SetupText(), SetupFile(prog).SetupText());
}

// The lines of a setup text from the start of group `first` to the start of group `last`
// (groups counted from 1, last up to 45 for the end of the file).
std::vector<std::string> groupLines(const std::vector<std::string>& l, int first, int last) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < l.size(); ++i)
        if (l[i].front() == '"') starts.push_back(i);
    starts.push_back(l.size());
    return {l.begin() + starts[first - 1], l.begin() + starts[last - 1]};
}

// A bad file changes nothing: the whole file is read and checked before a value is applied, and
// the message names the group where the problem lies (the last key read).
TEST_F(SetupFileTest, ABadFileChangesNothingOnThePanel) {
    const std::vector<std::string> good = lines(initialSetupText());
    auto join = [](const std::vector<std::string>& l) {
        std::string t;
        for (const auto& s : l) t += s + "\r\n";
        return t;
    };
    // Edits go by line index from 0, applied to a copy of the good file. In the first 26 groups,
    // group g has its key at 3 * (g - 1), its value one line on and its enabled flag two on: 49 is
    // the value of group 17, HorCursorScrollbar1. A new group in the file shifts the indices after
    // it.
    auto changed = [&](std::vector<std::pair<std::size_t, std::string>> edits) {
        auto l = good;
        for (const auto& [line, to] : edits) l[line] = to;
        return join(l);
    };
    std::vector<std::string> afterGroup20(good.begin(), good.begin() + 60);
    std::vector<std::string> missingLine = good;
    // The reader then meets the key "ShowRef1" where it wants a Boolean. It must stop there
    // without taking that key as read, so the group reported is still ShowCH2.
    missingLine.erase(missingLine.begin() + 14);  // group 5's enabled line
    const std::string hugeKey(1 << 20, 'K');
    std::string binary;
    // 37 is odd, so the sequence passes through all 256 byte values before it repeats, quotes,
    // line ends and NUL among them.
    for (int i = 0; i < 600; ++i) binary += static_cast<char>((i * 37 + 11) % 256);

    struct Case {
        const char* what;
        std::string text;
        std::string key;
    };
    const std::vector<Case> cases = {
        {"ends after group 20", join(afterGroup20), "VertCursorScrollbar2"},
        {"a value line missing", join(missingLine), "ShowCH2"},
        {"a key for a number", changed({{49, "\"a key\""}}), "HorCursorScrollbar1"},
        {"integer overflow", changed({{7, "40000"}}), "AcqAvg.ListIndex"},
        {"a Boolean for a check box", changed({{13, "#TRUE#"}}), "ShowCH2"},
        {"an offset beyond its new Max", changed({{107, "100"}}), "Offset(1)"},
        {"a gain index beyond the list", changed({{4, "#TRUE#"}, {1, "#FALSE#"}, {61, "7"}}), "AmpGainCH1.ListIndex"},
        {"averaging -1", changed({{7, "-1"}}), "AcqAvg.ListIndex"},
        {"gain -1", changed({{64, "-1"}}), "AmpGainCH2.ListIndex"},
        {"time base -1", changed({{73, "-1"}}), "TimeBase.ListIndex"},
        // Only the file's own roll mode makes the list too short for it: refused once applied.
        {"time base beyond the roll list", changed({{67, "#FALSE#"}, {70, "#TRUE#"}, {73, "20"}}),
         "TimeBase.ListIndex"},
        {"NaN", changed({{83, "NaN"}}), "Delay"},
        {"1e308", changed({{113, "1e308"}}), "Offset(2)"},
        {"a window beyond the list", changed({{129, "7"}}), "FFTFilterVal"},
        {"a huge key", changed({{0, "\"" + hugeKey + "\""}, {1, "x"}}), hugeKey},
        {"empty", "", ""},
        {"not a setup file", "\"time(s)\",\"CH1(V)\"\r\n0,1.5\r\n", "time(s)"},
        {"binary", binary, ""},
    };
    // Declared outside the loop so that it outlives each program that draws on it.
    RecordingSurface s;
    for (const Case& c : cases) {
        ProgramRig r;
        r.prog().MainPanel.Plot_Display.AttachSurface(&s);
        r.prog().MainPanel.Init();
        // The panel is moved away from the file's values first; on a fresh panel, values applied
        // by mistake would equal those already there and go unnoticed.
        setNonDefaults(r.prog().MainPanel, r.prog());
        const std::string before = SetupFile(r.prog()).SetupText();
        const auto result = SetupFile(r.prog()).ApplySetupText(c.text);
        EXPECT_FALSE(result.ok) << c.what;
        // Which quoted piece of the binary text counts as the last key is not laid down, so only
        // the refusal is checked for it.
        if (std::string(c.what) != "binary") EXPECT_EQ(result.lastKey, c.key) << c.what;
        // For the roll list case this asks for more than checking first: values have been applied
        // by the time it is refused, so the former ones must be put back.
        EXPECT_EQ(SetupFile(r.prog()).SetupText(), before) << c.what;
        EXPECT_EQ(r.prog().TimeBaseIndex, 12) << c.what;
    }
}

// Through the menu: a refused value leaves the panel as it was, and the message shows at most
// 60 printable characters of the key.
TEST_F(SetupFileTest, TheMessageNamesTheKeyShortenedAndNothingIsApplied) {
    std::vector<std::string> l = lines(initialSetupText());
    // Single shot comes early in the file and the bad gain much later. If values were applied
    // while reading, RunSingle would already be set when the gain is refused.
    l[4] = "#TRUE#";   // single shot
    l[1] = "#FALSE#";  // not continuous
    l[61] = "7";       // AmpGain(1): the list has 7 entries, 0..6
    std::string text;
    for (const auto& s : l) text += s + "\r\n";
    writeFile(path("gain.qrx"), text);
    rig.dialogs.ExpectOpenFile(FileChoice{path("gain.qrx")});
    rig.dialogs.ExpectMessage("Problem encountered at or after setting AmpGainCH1.ListIndex!", MessageResult::Ok,
                              "Cannot load setup file");
    mp.MenuLoadSetup->Invoke();
    EXPECT_FALSE(mp.RunSingle.Value());
    EXPECT_EQ(mp.AmpGain[1].ListIndex(), 0);

    l = lines(initialSetupText());
    // The text after this key is not a Boolean, so reading stops in the first group and the
    // message has to show this key. It is cut to 57 characters and three dots, 60 in all.
    l[0] = "\"" + std::string(1000, 'A') + "\x01\xff\"";
    l[1] = "nonsense";
    text.clear();
    for (const auto& s : l) text += s + "\r\n";
    writeFile(path("huge.qrx"), text);
    rig.dialogs.ExpectOpenFile(FileChoice{path("huge.qrx")});
    rig.dialogs.ExpectMessage("Problem encountered at or after setting " + std::string(57, 'A') + "...!",
                              MessageResult::Ok, "Cannot load setup file");
    mp.MenuLoadSetup->Invoke();
    // Replacement goes byte by byte: the control character gives one question mark and the
    // two-byte letter after it gives two. A key this short is not cut.
    EXPECT_EQ(SetupFile::ShownKey("ab\x01\xc3\xa9"), "ab???");
}

TEST_F(SetupFileTest, MissingFileIsReportedAndChangesNothing) {
    // The extension is added when opening too, so the message names absent.qrx and not the name
    // typed.
    rig.dialogs.ExpectOpenFile(FileChoice{path("absent")});
    rig.dialogs.ExpectMessage("File " + path("absent.qrx") + " does not exists!", MessageResult::Ok,
                              "Cannot load setup file");
    mp.MenuLoadSetup->Invoke();
    // A folder is not a file either.
    std::filesystem::create_directory(path("folder.qrx"));
    rig.dialogs.ExpectOpenFile(FileChoice{path("folder.qrx")});
    rig.dialogs.ExpectMessage("File " + path("folder.qrx") + " does not exists!", MessageResult::Ok,
                              "Cannot load setup file");
    mp.MenuLoadSetup->Invoke();
    EXPECT_EQ(SetupFile(prog).SetupText(), initialSetupText());
}

// Cancelling ends the action quietly: no message is scripted for either dialog.
TEST_F(SetupFileTest, CancelledDialogsDoNothing) {
    rig.dialogs.ExpectSaveFile(std::nullopt);
    mp.MenuSaveSetup->Invoke();
    rig.dialogs.ExpectOpenFile(std::nullopt);
    mp.MenuLoadSetup->Invoke();
    EXPECT_TRUE(folderContents().empty());
}

TEST_F(SetupFileTest, SaveNamesGetTheExtension) {
    // The extension is matched without regard to case and the name stays as typed. Since test.qrx
    // and TEST.QRX must count as two files, the test needs a file system that tells case apart.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"test", "test.qrx"}, {"TEST.QRX", "TEST.QRX"}, {"test.txt", "test.txt.qrx"}, {"mixed.QrX", "mixed.QrX"}};
    for (const auto& [typed, written] : cases) {
        rig.dialogs.ExpectSaveFile(FileChoice{path(typed)});
        mp.MenuSaveSetup->Invoke();
        EXPECT_EQ(readFile(path(written)), initialSetupText()) << typed;
    }
    EXPECT_EQ(folderContents().size(), cases.size());
}

TEST_F(SetupFileTest, OverwriteIsAskedAndNoKeepsTheFile) {
    writeFile(path("old.qrx"), "precious");
    const std::string question = "File " + path("old.qrx") + " already exists! Overwrite?";
    rig.dialogs.ExpectSaveFile(FileChoice{path("old.qrx")});
    rig.dialogs.ExpectMessage(question, MessageResult::No, "Warning");
    mp.MenuSaveSetup->Invoke();
    EXPECT_EQ(readFile(path("old.qrx")), "precious");

    rig.dialogs.ExpectSaveFile(FileChoice{path("old.qrx")});
    rig.dialogs.ExpectMessage(question, MessageResult::Yes, "Warning");
    mp.MenuSaveSetup->Invoke();
    EXPECT_EQ(readFile(path("old.qrx")), initialSetupText());
    // One name in the folder means the old file was replaced and no temporary file stayed beside
    // it.
    EXPECT_EQ(folderContents().size(), 1u);
}

TEST_F(SetupFileTest, AFailedSaveSaysSo) {
    writeFile(path("blocker"), "x");
    // A regular file stands where the path needs a folder, which makes the save fail for any user,
    // root included, unlike a folder without write permission.
    const std::string name = path("blocker") + "/inside.qrx";
    rig.dialogs.ExpectSaveFile(FileChoice{name});
    rig.dialogs.ExpectMessage("Setup " + name + " could not be saved!\nReason: a part of the path is not a folder.",
                              MessageResult::Ok, "Cannot save setup file");
    mp.MenuSaveSetup->Invoke();
    EXPECT_EQ(readFile(path("blocker")), "x");
}

}  // namespace
}  // namespace quarnix::test
