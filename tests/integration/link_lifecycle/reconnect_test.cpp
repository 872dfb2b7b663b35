// The instrument found again: after a lost link, or when the program started without one, the
// watch connects to the unit once it answers, only while the program is idle, without a click; the
// banner says the state meanwhile, and a run the loss ended starts again by itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/connection_status.h"
#include "program.h"
#include "support/program_rig.h"

namespace quarnix {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr char kConnected[] = "Oscilloscope connected on /dev/pts/3";
constexpr double kEmpty = -1000;

void watchTimers(test::ProgramRig& rig, Program& prog) {
    rig.events.AddTimer(prog.MainPanel.LinkWatchTimer);
    rig.events.AddTimer(prog.MainPanel.NoticeTimer);
    rig.events.AddTimer(prog.MainPanel.ResumeTimer);
}

void waitMs(test::ProgramRig& rig, double ms) {
    const std::int64_t until = rig.clock.NowNanoseconds() + static_cast<std::int64_t>(ms * 1e6);
    while (rig.clock.NowNanoseconds() < until) rig.events.WaitForEvents(100);
}

void expectRecordOnRun(Program& prog) {
    for (int row = 1; row <= 800; ++row) prog.TraceData(row, 2) = kEmpty;
    prog.MainPanel.RunSingle.Select();
    prog.MainPanel.RunScan.Press();
    int shown = 0;
    for (int row = 1; row <= 800; ++row) shown += prog.TraceData(row, 2) != kEmpty;
    EXPECT_GT(shown, 700);
}

TEST(Reconnect, UnpluggedWhileIdleThenPluggedInAgain) {
    test::ProgramRig rig{emulator::InstrumentConfig{}};
    Program& prog = rig.startUp();
    MainPanel& panel = prog.MainPanel;
    watchTimers(rig, prog);
    test::EmulatedPort& port = *rig.emulatedPort();

    port.Unplug();
    rig.events.Yield();
    ASSERT_FALSE(prog.Link.Connected());
    EXPECT_TRUE(panel.Watch.Watching());
    EXPECT_TRUE(panel.ConnectionBanner.Visible());
    EXPECT_EQ(panel.ConnectionMessage.Caption(), ConnectionStatus::kDisconnectedText);
    EXPECT_EQ(panel.ConnectionHint.Caption(), ConnectionStatus::kReconnectsByItselfText);
    // The windows that show what the unit measures say it is away, and come back with it below.
    EXPECT_EQ(prog.DMM_Display.Caption(), std::string("DMM Display") + ConnectionStatus::kNotConnectedSuffix);
    // Meanwhile the user sets up the panel; with nothing to answer the watch finds nobody.
    panel.AmpGain[1].setListIndex(4);
    waitMs(rig, 3000);
    EXPECT_FALSE(prog.Link.Connected());

    port.ClearWrites();
    port.Replug();
    waitMs(rig, 1000);
    ASSERT_TRUE(prog.Link.Connected());
    EXPECT_FALSE(panel.ConnectionBanner.Visible());
    EXPECT_TRUE(panel.RunScan.Enabled());
    EXPECT_EQ(prog.ComPortNo, test::ProgramRig::kEmulatedPortNo);
    EXPECT_EQ(panel.StatusBar.SimpleText(), kConnected);
    EXPECT_FALSE(panel.Watch.Watching());
    EXPECT_EQ(prog.SignalGen.Caption(), SignalGen::kCaption);
    EXPECT_EQ(prog.DMM_Display.Caption(), "DMM Display");
    EXPECT_TRUE(prog.LevelCompensation.LoadValuesButton.Enabled());
    EXPECT_EQ(prog.frmAbout.LblScopeFirmware.Caption(), "Scope Firmware Version V1.7");
    // The connection steps of start-up again: identity, stop, 1, version, record, the generator.
    const std::vector<Bytes> frames = port.Frames();
    const std::vector<Bytes> expected = {{4}, {6}, {1}, {5}, {10}, {38, 3}, {64, 231, 50}, {65, 115, 153}};
    ASSERT_GE(frames.size(), expected.size());
    EXPECT_EQ(std::vector<Bytes>(frames.begin(), frames.begin() + 8), expected);
    EXPECT_TRUE(rig.dialogs.AllUsed());

    // The notice goes after a few seconds and gives the line back.
    waitMs(rig, ConnectionStatus::kNoticeMilliseconds + 200);
    EXPECT_NE(panel.StatusBar.SimpleText(), kConnected);

    // The panel's settings were kept and go out with the next Run.
    expectRecordOnRun(prog);
    EXPECT_EQ(port.instrument().frontEnd().gainRow(1), 4);
    EXPECT_TRUE(rig.dialogs.History().empty());
}

TEST(Reconnect, NotWhileAModalWindowIsOpen) {
    test::ProgramRig rig{emulator::InstrumentConfig{}};
    Program& prog = rig.startUp();
    watchTimers(rig, prog);
    rig.emulatedPort()->Unplug();
    rig.events.Yield();
    rig.emulatedPort()->Replug();
    bool connectedWhileOpen = true;
    rig.events.PostAfter(2500, [&] {
        connectedWhileOpen = prog.Link.Connected();
        prog.frmAbout.Hide();
    });
    prog.frmAbout.Show(true);
    EXPECT_FALSE(connectedWhileOpen);
    waitMs(rig, 1100);
    EXPECT_TRUE(prog.Link.Connected());
}

TEST(Reconnect, StartedWithoutTheUnitConnectsWhenItAppears) {
    test::ProgramRig rig{emulator::InstrumentConfig{}};
    rig.devices = test::FakeDeviceFinder{};
    rig.emulatedPort()->AcceptOnly(test::ProgramRig::kEmulatedDevice);
    Program& prog = rig.startUp();
    watchTimers(rig, prog);
    // No question and no box: the main window opens without an instrument and says so.
    EXPECT_TRUE(rig.dialogs.History().empty());
    EXPECT_TRUE(prog.MainPanel.Visible());
    EXPECT_TRUE(prog.MainPanel.ConnectionBanner.Visible());
    EXPECT_EQ(prog.MainPanel.ConnectionMessage.Caption(), ConnectionStatus::kNotFoundText);
    ASSERT_EQ(prog.ComPortNo, -1);
    EXPECT_EQ(prog.SignalGen.Caption(), SignalGen::kCaptionWithoutInstrument);
    // A device that answers nothing: no connection, and no message.
    waitMs(rig, 2500);
    EXPECT_FALSE(prog.Link.Connected());

    rig.devices.AddDevice(SerialDevice{test::ProgramRig::kEmulatedDevice, test::ProgramRig::kEmulatedPortNo, false},
                          std::nullopt);
    waitMs(rig, 1000);
    ASSERT_TRUE(prog.Link.Connected());
    EXPECT_FALSE(prog.MainPanel.ConnectionBanner.Visible());
    EXPECT_EQ(prog.ComPortNo, test::ProgramRig::kEmulatedPortNo);
    EXPECT_EQ(prog.SignalGen.Caption(), SignalGen::kCaption);
    EXPECT_EQ(prog.frmAbout.LblScopeSerial.Caption(),
              "Scope Serial# " + std::to_string(rig.emulatedPort()->instrument().unit().serialNumber));
    prog.MainPanel.MenuCommSetup->Invoke();
    EXPECT_EQ(prog.CommSetupForm.DeviceInfo.Caption(), "Device: /dev/pts/3\nLatency timer: n/a");
    expectRecordOnRun(prog);
    EXPECT_TRUE(rig.dialogs.AllUsed());
}

enum class RunKind { Scope, Spectrum, RollWithLog };

// Pulled during a run and plugged in again: the run starts again by itself once the unit is back,
// with the panel's settings; a roll log goes on in the same file, its time column continuing across
// a gap line.
TEST(Reconnect, ARunTheLossEndedStartsAgainByItself) {
    namespace fs = std::filesystem;
    for (RunKind kind : {RunKind::Scope, RunKind::Spectrum, RunKind::RollWithLog}) {
        SCOPED_TRACE(static_cast<int>(kind));
        test::ProgramRig rig{emulator::InstrumentConfig{}};
        Program& prog = rig.startUp();
        MainPanel& panel = prog.MainPanel;
        watchTimers(rig, prog);
        test::EmulatedPort& port = *rig.emulatedPort();
        const fs::path log = fs::temp_directory_path() / ("quarnix-resume-" + std::to_string(::getpid()) + ".csv");
        if (kind == RunKind::RollWithLog) {
            panel.RollMode.Select();
            panel.TimeBase.setListIndex(6);  // 10 samples a second
            rig.dialogs.ExpectSaveFile(FileChoice{log.string(), 1});
            panel.LogToFile.Toggle();
        } else {
            panel.RunCont.Select();
            if (kind == RunKind::Spectrum) panel.DoFFT.setValue(1);
        }
        panel.AmpGain[1].setListIndex(3);
        rig.events.PostAfter(1500, [&] { port.Unplug(); });
        panel.RunScan.Press();
        ASSERT_FALSE(prog.Link.Connected());
        EXPECT_TRUE(panel.Connection.ResumePending());
        waitMs(rig, 2000);

        // Back: connected by the watch, and the run goes on without a click; Stop ends it later.
        int framesBefore = static_cast<int>(port.Frames().size());
        bool resumed = false;
        port.Replug();
        rig.events.PostAfter(2500, [&] {
            resumed = panel.ScanRunning;
            panel.StopScan.Press();
        });
        waitMs(rig, 3000);
        EXPECT_TRUE(resumed);
        EXPECT_FALSE(panel.ConnectionBanner.Visible());
        EXPECT_FALSE(panel.Connection.ResumePending());
        EXPECT_GT(static_cast<int>(port.Frames().size()), framesBefore + 10);
        EXPECT_EQ(port.instrument().frontEnd().gainRow(1), 3) << "the user's settings went out again";
        EXPECT_TRUE(rig.dialogs.AllUsed());
        if (kind != RunKind::RollWithLog) continue;

        // The same file: one header, then times rising throughout; one gap line with empty
        // channels, and the line after it as much later as the unit was away (2 s or more).
        std::ifstream in(log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.find('\r')));
        ASSERT_GT(lines.size(), 20u);
        EXPECT_EQ(lines[0], "\"time(s)\",\"CH1(V)\",\"CH2(V)\"");
        int gaps = 0;
        double previous = -1;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const double seconds = std::stod(lines[i]);
            EXPECT_GT(seconds, previous) << lines[i];
            if (lines[i].ends_with(",,")) {
                ++gaps;
                ASSERT_LT(i + 1, lines.size());
                EXPECT_GE(std::stod(lines[i + 1]) - seconds, 2.0);
                EXPECT_LT(std::stod(lines[i + 1]) - seconds, 5.0);
            }
            previous = seconds;
        }
        EXPECT_EQ(gaps, 1);
        panel.LogToFile.setChecked(false);
        fs::remove(log);
    }
}

}  // namespace
}  // namespace quarnix
