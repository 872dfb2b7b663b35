// A lost link in every state the program can be in: whatever the user was doing when the cable was
// pulled, the instrument hung or its link died, the program says so in the main window's banner
// (no box to click away), lets go of the port, refuses what needs the instrument without spinning,
// and keeps what it had shown and logged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "display/connection_status.h"
#include "program.h"
#include "support/program_rig.h"

namespace quarnix {
namespace {

namespace fs = std::filesystem;

// Trace cells without a sample carry this value, so a cell that differs from it has been measured.
constexpr double kEmpty = -1000;

enum class Fault { HangUp, Mute, DieAfterBytes };
enum class State { Idle, ScopeRun, SpectrumRun, RollWithLog, CompensationWindow, GeneratorWindow };

const char* name(Fault fault) {
    switch (fault) {
        case Fault::HangUp:
            return "hang-up";
        case Fault::Mute:
            return "mute";
        case Fault::DieAfterBytes:
            return "die-after-bytes";
    }
    return "";
}

const char* name(State state) {
    switch (state) {
        case State::Idle:
            return "idle";
        case State::ScopeRun:
            return "scope run";
        case State::SpectrumRun:
            return "spectrum run";
        case State::RollWithLog:
            return "roll with log";
        case State::CompensationWindow:
            return "compensation window open";
        case State::GeneratorWindow:
            return "generator window open";
    }
    return "";
}

// A last line without a newline still counts. A file that cannot be opened gives 0, so a missing
// log fails the row check below instead of throwing.
std::size_t lineCount(const fs::path& path) {
    std::ifstream in(path);
    std::size_t lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
}

class LostLinkTable : public ::testing::TestWithParam<std::tuple<State, Fault>> {
protected:
    void SetUp() override {
        // The process id keeps test processes that run in parallel out of each other's directory.
        m_dir = fs::temp_directory_path() / ("quarnix-lost-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    // The rig is a local of the test body, so it is destroyed before the directory holding its log
    // is removed.
    void TearDown() override { fs::remove_all(m_dir); }

    // HangUp acts on the port itself, the other two on the emulated instrument behind it.
    // DieAfterBytes only arms the failure: the link still works for two more bytes, so an idle
    // program need not notice it at once.
    void inject(test::ProgramRig& rig, Fault fault) {
        test::EmulatedPort& port = *rig.emulatedPort();
        switch (fault) {
            case Fault::HangUp:
                port.Unplug();
                break;
            case Fault::Mute:
                port.instrument().muteNow();
                break;
            case Fault::DieAfterBytes:
                port.instrument().dieAfterMoreBytes(2);
                break;
        }
    }

    fs::path m_dir;
};

// Each case brings a connected program into the state, injects the fault there and drains the
// events. It then checks what the loss left behind, and last what the controls do without an
// instrument.
TEST_P(LostLinkTable, TheBannerThePortLetGoNothingSpinsNothingLost) {
    const auto [state, fault] = GetParam();
    SCOPED_TRACE(std::string(name(state)) + " x " + name(fault));
    test::ProgramRig rig{emulator::InstrumentConfig{}};
    Program& prog = rig.startUp();
    MainPanel& panel = prog.MainPanel;
    ASSERT_TRUE(prog.Link.Connected());
    // Pressing Run does not return until the run has ended, so the fault must be scheduled before
    // the press and fires from the event loop inside it.
    auto injectLater = [&](double ms) { rig.events.PostAfter(ms, [&] { inject(rig, fault); }); };
    fs::path log;
    if (state == State::RollWithLog) {
        panel.RollMode.Select();
        panel.TimeBase.setListIndex(0);
        // The answer is queued before the toggle that asks for it. The path has no extension, yet
        // log.csv is read back below, so the program has to add it.
        rig.dialogs.ExpectSaveFile(FileChoice{(m_dir / "log").string(), 1});
        panel.LogToFile.Toggle();
        log = m_dir / "log.csv";
    }
    switch (state) {
        case State::Idle:
            inject(rig, fault);
            // Gives the program a chance to notice the loss before the user's next click.
            rig.events.Yield();
            // What the user does next: Run, which needs the instrument.
            panel.RunSingle.Select();
            panel.RunScan.Press();
            break;
        case State::ScopeRun:
        case State::SpectrumRun:
            // The spectrum run differs from the scope run only in this switch, which must be set
            // before Run.
            if (state == State::SpectrumRun) panel.DoFFT.setValue(1);
            panel.RunCont.Select();
            injectLater(300);
            panel.RunScan.Press();
            break;
        case State::RollWithLog:
            injectLater(300);
            panel.RunScan.Press();
            break;
        case State::CompensationWindow:
            // Show(true) blocks until the window is hidden, so all three steps are posted
            // beforehand and run inside it in this order. Without the posted Hide the test would
            // hang.
            rig.events.Post([&] { inject(rig, fault); });
            rig.events.Post([&] { prog.LevelCompensation.LoadValuesButton.Press(); });
            rig.events.Post([&] { prog.LevelCompensation.Hide(); });
            prog.LevelCompensation.Show(true);
            break;
        case State::GeneratorWindow:
            // Shown without true the window is not modal, so the steps can simply follow.
            prog.SignalGen.Show();
            inject(rig, fault);
            rig.events.Yield();
            prog.SignalGen.kHz_x10[5].Press();
            break;
    }
    rig.events.Yield();

    EXPECT_TRUE(rig.dialogs.AllUsed());
    // The history may hold the log's save dialog, so only message boxes are ruled out, not every
    // entry.
    for (const auto& shown : rig.dialogs.History()) EXPECT_NE(shown.kind, "message") << shown.text;
    EXPECT_TRUE(panel.ConnectionBanner.Visible());
    EXPECT_EQ(panel.ConnectionMessage.Caption(), ConnectionStatus::kDisconnectedText);
    // Idle, a link that dies a few bytes on is noticed in the run Run started: that run was going.
    const bool wasRunning = state == State::ScopeRun || state == State::SpectrumRun || state == State::RollWithLog ||
                            (state == State::Idle && fault == Fault::DieAfterBytes);
    EXPECT_EQ(panel.Connection.ResumePending(), wasRunning);
    // Compared as two booleans, so the hint must be missing when no run was going, just as it must
    // be there when one was.
    EXPECT_EQ(panel.ConnectionHint.Caption().find(ConnectionStatus::kRunResumesText) != std::string::npos, wasRunning);
    EXPECT_FALSE(prog.Port.IsOpen());
    EXPECT_FALSE(prog.Link.Connected());
    EXPECT_EQ(prog.ComPortNo, -1);
    EXPECT_FALSE(panel.ScanRunning);
    EXPECT_FALSE(panel.RunScan.Enabled());
    // Stop stays there to call off the run that would start again.
    EXPECT_EQ(panel.StopScan.Enabled(), wasRunning);
    EXPECT_TRUE(panel.ScopeMode.Enabled());

    // Nothing lost: what had been measured stays on screen, the log keeps its rows.
    if (state == State::ScopeRun || state == State::SpectrumRun || state == State::RollWithLog) {
        int shown = 0;
        // Column 2 is CH1 and rows count from 1. Each comparison adds 0 or 1, so three measured
        // rows among the 200 give 3.
        for (int row = 1; row <= 200; ++row) shown += prog.TraceData(row, 2) != kEmpty;
        EXPECT_GT(shown, 0);
    }
    if (state == State::RollWithLog) {
        // The log is still open here, so only rows already written out to the file are counted.
        EXPECT_GT(lineCount(log), 10u);
        EXPECT_TRUE(panel.RollAcquisition.LiveLogOpen());
    }

    // Afterwards everything that needs the instrument refuses at once, quietly, and sends nothing.
    const std::size_t written = rig.emulatedPort()->Writes().size();
    panel.RunScan.Press();
    prog.SignalGen.Show();
    EXPECT_EQ(prog.SignalGen.Caption(), SignalGen::kCaptionWithoutInstrument);
    prog.SignalGen.kHz_x1[3].Press();
    EXPECT_FALSE(prog.LevelCompensation.LoadValuesButton.Enabled());
    EXPECT_FALSE(prog.LevelCompensation.SaveValuesButton.Enabled());
    EXPECT_FALSE(prog.LevelCompensation.StartCompensation.Enabled());
    // The menu item is the one refusal that answers with a box, and it must be expected before the
    // item is invoked.
    rig.dialogs.ExpectMessage("This function is only available when the oscilloscope is connected!");
    panel.MenuProbeCompensation->Invoke();
    EXPECT_EQ(rig.emulatedPort()->Writes().size(), written);
    EXPECT_TRUE(rig.dialogs.AllUsed());
}

// Six states times three faults give 18 cases.
INSTANTIATE_TEST_SUITE_P(StatesAndFaults, LostLinkTable,
                         ::testing::Combine(::testing::Values(State::Idle, State::ScopeRun, State::SpectrumRun,
                                                              State::RollWithLog, State::CompensationWindow,
                                                              State::GeneratorWindow),
                                            ::testing::Values(Fault::HangUp, Fault::Mute, Fault::DieAfterBytes)),
                         [](const auto& info) {
                             std::string text =
                                 std::string(name(std::get<0>(info.param))) + "_" + name(std::get<1>(info.param));
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "scope run_hang-up" becomes "scope_run_hang_up". The cast
                             // is needed because isalnum is undefined for negative char values.
                             for (char& c : text)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return text;
                         });

}  // namespace
}  // namespace quarnix
