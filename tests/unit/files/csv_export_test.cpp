/*
 * Drives the data export through the panel's menu and checks the CSV text it writes, down to
 * single numbers. A test puts values straight into prog.TraceData and the panel's controls;
 * exportVia then queues the dialog answers, invokes the menu item and hands back the file's text.
 * TraceData holds display units, so the expected voltages follow from the gain, probe and offset
 * in force at export time. Later tests cover naming, overwriting, writes that fail part-way and
 * the dialogs' filters. Answers must be queued before the menu item is invoked, in the order the
 * program asks.
 */
#include "files/csv_export.h"

#include <sys/resource.h>

#include <csignal>
#include <functional>

#include "files/file_access.h"
#include "files/setup_file.h"
#include "files_fixture.h"

namespace quarnix::test {
namespace {

using CsvExportTest = FilesTest;

// Each channel is followed by its reference here, but the columns of TraceData run differently: 2
// is CH1, 6 is REF1, 4 is CH2 and 8 is REF2. A value set in column 6 is therefore checked in the
// third field.
constexpr char kTimeHeader[] = "\"time(s)\",\"CH1(V)\",\"REF1(V)\",\"CH2(V)\",\"REF2(V)\"";

// Exports under the typed name and reads back the file written.
// `then` scripts the messages that follow the dialog.
std::string exportVia(ScriptedDialogs& dialogs, MainPanel& mp, const std::string& typed,
                      const std::function<void()>& then = {}) {
    dialogs.ExpectSaveFile(FileChoice{typed});
    if (then) then();
    mp.MenuExportData->Invoke();
    // The typed name may lack the extension, so the name to read is worked out first. If that file
    // does not exist the stream fails to open and the result is an empty string.
    std::ifstream in(WithExtension(typed, ".csv"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// "1 V/div" with the 1:1 probe is 0.2 V a display unit; centred offsets put 0 V at 50 units.
TEST_F(CsvExportTest, TimeDisplayInVolts) {
    prog.TraceData(1, 2) = 75;     // 5 V
    prog.TraceData(1, 4) = -1000;  // empty: -210 V
    prog.TraceData(2, 2) = 50;
    prog.TraceData(2, 6) = 60;      // REF1, CH1's scale: 2 V
    // The gain counts when the file is written, not when a value is stored: row 1's -1000 in CH2
    // comes out as (-1000 - 50) * 0.002 = -2.1.
    mp.AmpGain[2].setListIndex(6);  // "10 mV/div": 0.002 V a unit
    prog.TraceData(2, 4) = 52.5;    // 5 mV
    prog.TraceData(2, 8) = 0;       // REF2 at the bottom: -0.1 V
    prog.TraceData(878, 2) = 51;
    const std::vector<std::string> l = lines(exportVia(rig.dialogs, mp, path("scope")));
    ASSERT_EQ(l.size(), 879u);  // 880 valid points less the first and last
    EXPECT_EQ(l[0], kTimeHeader);
    EXPECT_EQ(l[1], "0,5,-10,-2.1,-0.1");  // -1000 at 10 mV/div
    EXPECT_EQ(l[2], "1e-05,0,2,0.005,-0.1");
    // 0.1 ms/div at 10 samples a division: 10 us a line.
    EXPECT_EQ(l[878], "0.00877,0.2,-10,-0.1,-0.1");
}

TEST_F(CsvExportTest, NewFirmwareAndOffsetsMoveTheZero) {
    prog.ValidPoints = 810;
    // The offset runs to 32000 over 100 units counted from the top, so 8000 is 25 down and 0 V
    // lies at 75. Row 2's 80 is then 5 units up, 5 * 2 V = 10 V.
    mp.Offset[1].setValue(8000);  // 25 from the top: 0 V at 75 units
    prog.TraceData(1, 2) = 75;
    mp.Attenuation[1].setListIndex(1);  // probe 1:10
    mp.AmpGain[1].setListIndex(0);      // "10 V/div": 2 V a unit
    prog.TraceData(2, 2) = 80;
    const std::vector<std::string> l = lines(exportVia(rig.dialogs, mp, path("new.CSV")));
    EXPECT_EQ(l.size(), 809u);
    EXPECT_EQ(l[1].substr(0, 4), "0,0,");
    EXPECT_EQ(l[2].substr(0, 9), "1e-05,10,");
}

TEST_F(CsvExportTest, FullRecordViewKeepsTheNominalInterval) {
    mp.ShowFullRecord.Toggle();
    const std::vector<std::string> l = lines(exportVia(rig.dialogs, mp, path("full")));
    EXPECT_EQ(l[2].substr(0, 6), "1e-05,");
    EXPECT_EQ(l[101].substr(0, 6), "0.001,");
}

TEST_F(CsvExportTest, RollDisplayUsesTheRollTimeBaseAndOnlyTheSamplesHeld) {
    mp.RollMode.Select();         // selects "1 s/div": 0.1 s a sample
    mp.TimeBase.setListIndex(3);  // 0.1 s/div: 10 ms a sample
    // A full window: its 201 rows.
    prog.RollSamplesHeld = 201;
    std::vector<std::string> l = lines(exportVia(rig.dialogs, mp, path("roll")));
    // Unlike the time view, the roll view drops no row at the ends: 201 rows and the header, the
    // last row at 200 * 10 ms = 2 s.
    ASSERT_EQ(l.size(), 202u);
    EXPECT_EQ(l[0], kTimeHeader);
    EXPECT_EQ(l[2].substr(0, 5), "0.01,");
    EXPECT_EQ(l[201].substr(0, 2), "2,");
    // Filled only at its right end: those rows, at their places in the window; cleared: none.
    prog.RollSamplesHeld = 3;
    for (int row = 1; row <= 198; ++row) prog.TraceData(row, 2) = -1000;
    l = lines(exportVia(rig.dialogs, mp, path("roll3")));
    ASSERT_EQ(l.size(), 4u);
    // Rows 199 to 201 are the ones held; the first keeps its place at 198 * 10 ms = 1.98 s instead
    // of starting again from 0.
    EXPECT_EQ(l[1].substr(0, 5), "1.98,");
    prog.RollSamplesHeld = 0;
    EXPECT_EQ(lines(exportVia(rig.dialogs, mp, path("roll0"))).size(), 1u);
}

TEST_F(CsvExportTest, SpectrumInPercentAndDecibels) {
    mp.DoFFT.Toggle();
    for (int row = 1; row <= 512; ++row)
        for (int col : {2, 4, 6, 8}) prog.TraceData(row, col) = 0;
    prog.TraceData(1, 2) = 100;
    prog.TraceData(2, 2) = 12.5;
    prog.TraceData(512, 8) = 3;
    // 0.1 ms/div in the time view: 2000 Hz a division, 25 divisions over 512 rows.
    std::vector<std::string> l = lines(exportVia(rig.dialogs, mp, path("lin")));
    ASSERT_EQ(l.size(), 513u);
    EXPECT_EQ(l[0], "\"freq(Hz)\",\"CH1(%)\",\"REF1(%)\",\"CH2(%)\",\"REF2(%)\"");
    // Row n stands for n steps of 2000 * 25 / 512 = 97.65625 Hz, so the first row is not at 0 Hz
    // and row 512 ends at 50000 Hz.
    EXPECT_EQ(l[1], "97.65625,100,0,0,0");
    EXPECT_EQ(l[2], "195.3125,12.5,0,0,0");
    EXPECT_EQ(l[512], "50000,0,0,0,3");

    // Selects the logarithmic scale: a stored 100 comes out as 0 dB, 40 as -60 and 0 as -100, that
    // is the value less 100.
    prog.FFTScaleVal = 2;
    prog.TraceData(2, 2) = 0;  // below the floor
    prog.TraceData(3, 4) = 40;
    l = lines(exportVia(rig.dialogs, mp, path("log")));
    ASSERT_EQ(l.size(), 513u);
    EXPECT_EQ(l[0], "\"freq(Hz)\",\"CH1(dB)\",\"REF1(dB)\",\"CH2(dB)\",\"REF2(dB)\"");
    EXPECT_EQ(l[1], "97.65625,0,-100,-100,-100");
    EXPECT_EQ(l[2], "195.3125,-100,-100,-100,-100");
    EXPECT_EQ(l[3], "292.96875,-100,-100,-60,-100");
}

TEST_F(CsvExportTest, NumbersUseAPeriodUnderADecimalCommaLocale) {
    // Half a unit gives 0.5 * 0.2 = 0.1 V. A decimal comma in such a value would also read as a
    // field separator and shift the columns.
    prog.TraceData(1, 2) = 50.5;
    const std::string plain = exportVia(rig.dialogs, mp, path("a"));
    CommaLocale comma;
    if (!comma.ok()) GTEST_SKIP() << "no locale with a decimal comma";
    EXPECT_EQ(exportVia(rig.dialogs, mp, path("b")), plain);
    EXPECT_EQ(lines(plain)[1], "0,0.1,-10,-10,-10");
}

TEST(FileNumber, FifteenSignificantDigitsAndNoNegativeZero) {
    EXPECT_EQ(FileNumber(-0.0), "0");
    EXPECT_EQ(FileNumber(1.0 / 3), "0.333333333333333");
    EXPECT_EQ(FileNumber(-210), "-210");
    EXPECT_EQ(FileNumber(2e-7), "2e-07");
    EXPECT_EQ(FileNumber(123456789012345678.0), "1.23456789012346e+17");
}

TEST_F(CsvExportTest, NamesGetTheExtensionAndCancelWritesNothing) {
    rig.dialogs.ExpectSaveFile(std::nullopt);
    mp.MenuExportData->Invoke();
    EXPECT_TRUE(folderContents().empty());
    // A matching extension is kept as typed, whatever its letter case; a different one is not
    // replaced but extended, so data.txt becomes data.txt.csv.
    for (const std::string name : {"data.csv", "DATA2.CSV", "data.txt"}) exportVia(rig.dialogs, mp, path(name));
    std::vector<std::string> names = folderContents();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"DATA2.CSV", "data.csv", "data.txt.csv"}));
}

TEST_F(CsvExportTest, OverwriteIsAsked) {
    writeFile(path("old.csv"), "precious");
    const std::string question = "File " + path("old.csv") + " already exists! Overwrite?";
    EXPECT_EQ(exportVia(rig.dialogs, mp, path("old.csv"),
                        [&] { rig.dialogs.ExpectMessage(question, MessageResult::No, "Warning"); }),
              "precious");
    const std::string text = exportVia(rig.dialogs, mp, path("old.csv"),
                                       [&] { rig.dialogs.ExpectMessage(question, MessageResult::Yes, "Warning"); });
    EXPECT_EQ(lines(text)[0], kTimeHeader);
}

// Limits the size of files this process may write, as a full disk would.
class FileSizeLimit {
public:
    // By default SIGXFSZ ends the process at a write past the limit; ignored, it lets the write
    // fail with an error the program can report. So it is ignored before the limit goes down. Only
    // the soft limit changes, because an unprivileged process may raise that again up to the hard
    // one. The limit binds every file the process writes, so keep the object's life short.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST_F(CsvExportTest, AFailedWriteSaysSoAndKeepsTheOldFile) {
    writeFile(path("old.csv"), "precious");
    const auto failure = [&](const std::string& reason) {
        // The reason is copied because the returned function runs after failure has returned, when
        // a reference to the parameter would dangle.
        return [&, reason] {
            rig.dialogs.ExpectMessage(
                "Make sure the file is not already open in another program.\nReason: " + reason + ".",
                MessageResult::Ok, "Could not open file!");
        };
    };
    {
        FileSizeLimit limit(1000);  // the export is about 30 kB
        exportVia(rig.dialogs, mp, path("old.csv"), [&] {
            rig.dialogs.ExpectMessage("File " + path("old.csv") + " already exists! Overwrite?", MessageResult::Yes);
            failure("the file is too large")();
        });
    }
    EXPECT_EQ(readFile(path("old.csv")), "precious");
    // A temporary file left behind would show up here as a second name.
    EXPECT_EQ(folderContents(), std::vector<std::string>{"old.csv"});
    // A folder that cannot exist.
    exportVia(rig.dialogs, mp, path("old.csv") + "/x.csv", failure("a part of the path is not a folder"));
}

TEST_F(CsvExportTest, AFailedSetupSaveKeepsTheOldFile) {
    writeFile(path("old.qrx"), "precious");
    rig.dialogs.ExpectSaveFile(FileChoice{path("old.qrx")});
    rig.dialogs.ExpectMessage("File " + path("old.qrx") + " already exists! Overwrite?", MessageResult::Yes);
    rig.dialogs.ExpectMessage("Setup " + path("old.qrx") + " could not be saved!\nReason: the file is too large.",
                              MessageResult::Ok, "Cannot save setup file");
    {
        FileSizeLimit limit(100);  // the setup file is about 1.3 kB
        mp.MenuSaveSetup->Invoke();
    }
    EXPECT_EQ(readFile(path("old.qrx")), "precious");
    EXPECT_EQ(folderContents(), std::vector<std::string>{"old.qrx"});
}

// Records the filters the file dialogs are shown with, answering through the scripted dialogs.
class FilterRecorder : public Dialogs {
public:
    explicit FilterRecorder(Dialogs& inner) : m_inner(inner) {}
    MessageResult MessageBox(const std::string& t, MessageButtons b, const std::string& ti, MessageIcon i) override {
        return m_inner.MessageBox(t, b, ti, i);
    }
    std::optional<std::string> InputBox(const std::string& p, const std::string& t, const std::string& d) override {
        return m_inner.InputBox(p, t, d);
    }
    std::optional<FileChoice> OpenFile(const std::string& t, const std::string& f, int i,
                                       const std::string& n) override {
        // Recorded before the inner call, so a dialog that is then cancelled counts too.
        filters.push_back("open " + f + " " + std::to_string(i));
        return m_inner.OpenFile(t, f, i, n);
    }
    std::optional<FileChoice> SaveFile(const std::string& t, const std::string& f, int i,
                                       const std::string& n) override {
        filters.push_back("save " + f + " " + std::to_string(i));
        return m_inner.SaveFile(t, f, i, n);
    }
    void SetBusy(bool busy) override { m_inner.SetBusy(busy); }
    std::vector<std::string> filters;

private:
    Dialogs& m_inner;
};

TEST_F(CsvExportTest, FileDialogsShowTheirFilters) {
    FilterRecorder recorder(rig.dialogs);
    // A second program on the same rig, given the recorder as its dialogs. The recorder is
    // declared first because the program must not outlive it.
    Program p(Platform{rig.port(), rig.devices, rig.settings, rig.clock, rig.events, recorder});
    rig.dialogs.ExpectSaveFile(std::nullopt);
    rig.dialogs.ExpectOpenFile(std::nullopt);
    rig.dialogs.ExpectSaveFile(std::nullopt);
    p.MainPanel.MenuSaveSetup->Invoke();
    p.MainPanel.MenuLoadSetup->Invoke();
    p.MainPanel.MenuExportData->Invoke();
    EXPECT_EQ(recorder.filters,
              (std::vector<std::string>{"save Setup Files (*.qrx)|*.qrx 1", "open Setup Files (*.qrx)|*.qrx 1",
                                        "save ASCII Data Files (*.csv)|*.csv 1"}));
}

}  // namespace
}  // namespace quarnix::test
