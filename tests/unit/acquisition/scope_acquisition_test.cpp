/*
 * Checks how the scope panel's controls act on the shared Program state and on the frames sent
 * through a scripted serial port. The first group of tests sets fields by hand, presses a button
 * or fires a timer, and reads the controls back without a run. The second starts the program
 * against a fake instrument and lets a run poll it, so that a stop can arrive at a chosen moment.
 * Both fixtures keep references into one ProgramRig, which therefore has to be declared, and so
 * constructed, before them.
 */
#include "acquisition/scope_acquisition.h"

#include <gtest/gtest.h>

#include "support/fake_instrument.h"
#include "support/program_rig.h"

namespace quarnix {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The Acquisition group's handlers, outside a run.
class ScopeAcquisitionTest : public ::testing::Test {
protected:
    ScopeAcquisitionTest() {
        port.Open("/dev/ttyUSB0");
        port.SetResponder([](const Bytes&) { return Bytes{1}; });
        // Filled only when empty: adding the seven items twice would leave 14 entries for a
        // spinner that ends at 6.
        if (panel.AcqAvg.ListCount() == 0) {
            for (const char* item : {"No Avg", "Avg 2", "Avg 5", "Avg 10", "Avg 20", "Avg 50", "Avg 100"})
                panel.AcqAvg.AddItem(item);
        }
        panel.UpDownAcqAvg.setRange(0, 6);
    }

    test::ProgramRig rig;
    test::ScriptedPort& port = *rig.scriptedPort();
    Program& prog = rig.prog();
    MainPanel& panel = prog.MainPanel;
    ScopeAcquisition& acq = panel.ScopeAcquisition;
};

TEST_F(ScopeAcquisitionTest, ClearEmptiesTracesRecordsAndSpectraAndKeepsPersistence) {
    prog.TraceData.Fill(7);
    prog.ScaledRecord.Fill(7);
    panel.Spectrum.FFT_AvgRe(3, 2) = 5;
    panel.Spectrum.FFT_AvgIm(1024, 4) = 5;
    panel.Persistence.setValue(1);
    panel.AcqCount.setCaption("4");
    panel.ClearData.Press();
    EXPECT_EQ(panel.AcqCount.Caption(), "0");
    for (int column : {2, 4}) {
        EXPECT_EQ(prog.TraceData(1, column), -1000);
        EXPECT_EQ(prog.TraceData(1000, column), -1000);
        EXPECT_EQ(prog.ScaledRecord(500, column), -1000);
        // Row 1001 lies just past the rows that clearing covers, so the fill value has to survive
        // there.
        EXPECT_EQ(prog.TraceData(1001, column), 7);
    }
    EXPECT_EQ(prog.TraceData(5, 1), 7) << "x columns stay";
    EXPECT_EQ(prog.TraceData(5, 6), 7) << "references stay";
    EXPECT_EQ(panel.Spectrum.FFT_AvgRe(3, 2), 0);
    EXPECT_EQ(panel.Spectrum.FFT_AvgIm(1024, 4), 0);
    EXPECT_EQ(panel.Persistence.Value(), 1);
    EXPECT_FALSE(acq.RedrawPending) << "idle: nothing to redraw later";
}

TEST_F(ScopeAcquisitionTest, AveragingListAndSpinnerMirrorEachOther) {
    panel.AcqAvg.setListIndex(3);
    EXPECT_EQ(panel.UpDownAcqAvg.Value(), 3);
    EXPECT_TRUE(panel.AcqCount.Visible());
    EXPECT_TRUE(panel.Label2.Visible());
    // The spinner runs against the list, index = 6 - value. Value 6 therefore gives index 0, "No
    // Avg", which also hides the count and its label. Value 1 would give index 5, but
    // InhibitUpDown holds the list where it is.
    panel.UpDownAcqAvg.setValue(6);
    EXPECT_EQ(panel.AcqAvg.ListIndex(), 0);
    EXPECT_FALSE(panel.AcqCount.Visible());
    EXPECT_FALSE(panel.Label2.Visible());
    panel.InhibitUpDown = true;
    panel.UpDownAcqAvg.setValue(1);
    EXPECT_EQ(panel.AcqAvg.ListIndex(), 0);
    panel.InhibitUpDown = false;
    // Index -1, no selection, counts as 0 records; index 2 is "Avg 5" and gives 5.
    EXPECT_EQ(ScopeAcquisition::RecordsAveraged(-1), 0);
    EXPECT_EQ(ScopeAcquisition::RecordsAveraged(2), 5);
    EXPECT_EQ(ScopeAcquisition::RecordsAveraged(6), 100);
}

TEST_F(ScopeAcquisitionTest, FrameTimerShowsTheRecordsOfTheLastSecond) {
    acq.FrameCount = 37;
    panel.FrameTimer.Fire();
    EXPECT_EQ(panel.FrameRate.Text(), "37");
    EXPECT_EQ(acq.FrameCount, 0);
    EXPECT_EQ(panel.FrameTimer.Interval(), 1000);
}

TEST_F(ScopeAcquisitionTest, LockingKeepsRunOffWithoutAnInstrument) {
    struct Case {
        int comPort;
        bool lock, runEnabled;
    };
    // Run needs both an unlocked panel and a port number other than -1, while Stop and the mode
    // buttons follow the lock alone.
    for (const Case& c : {Case{3, true, false}, Case{3, false, true}, Case{-1, false, false}}) {
        prog.ComPortNo = c.comPort;
        acq.LockDisplayControls(c.lock);
        EXPECT_EQ(panel.RunScan.Enabled(), c.runEnabled) << c.comPort << c.lock;
        EXPECT_EQ(panel.StopScan.Enabled(), c.lock);
        EXPECT_EQ(panel.ScopeMode.Enabled(), !c.lock);
        EXPECT_EQ(panel.RollMode.Enabled(), !c.lock);
    }
    panel.DoFFT.setChecked(true);
    panel.PreTriggerMode.setChecked(true);
    // With pre-trigger mode on, unlocking the panel must not hand the spectrum box back: it ends
    // up unticked and disabled.
    acq.LockDisplayControls(false);
    EXPECT_FALSE(panel.DoFFT.Checked());
    EXPECT_FALSE(panel.DoFFT.Enabled());
}

TEST_F(ScopeAcquisitionTest, StopSendsStopAndFreesTheSpectrumAtRealTimeBases) {
    struct Case {
        int timeBase;
        bool xy, fftEnabled;
    };
    panel.ScopeMode.setValue(true);
    for (const Case& c : {Case{8, false, true}, Case{2, false, false}, Case{8, true, true}}) {
        prog.TimeBaseIndex = c.timeBase;
        panel.ModeXY.setChecked(c.xy);
        // Disabled by hand first, so that an enabled box after the click is the work of Stop. Time
        // base 8 frees it with or without X/Y, time base 2 does not.
        panel.DoFFT.setEnabled(false);
        panel.ScanRunning = true;
        acq.LockDisplayControls(true);
        // The port's log grows through all three cases, so the count is taken right before the
        // click; Stop may add exactly one frame.
        const std::size_t before = port.Frames().size();
        panel.StopScan.Press();
        EXPECT_FALSE(panel.ScanRunning);
        ASSERT_EQ(port.Frames().size(), before + 1);
        EXPECT_EQ(port.Frames().back().bytes, Bytes{6});
        EXPECT_EQ(panel.DoFFT.Enabled(), c.fftEnabled) << c.timeBase << c.xy;
    }
}

}  // namespace
}  // namespace quarnix

namespace quarnix {
namespace {

// A run against a scripted peer that answers identity and record and acks everything; the test
// decides what the record poll (23) gets.
class ScopeLoopTest : public ::testing::Test {
protected:
    ScopeLoopTest() {
        // The device and the responder have to be in place before startUp, which looks for the
        // instrument and needs its answers.
        rig.devices.AddDevice(SerialDevice{"/dev/ttyUSB0", 1, true});
        port.SetResponder([this](const Bytes& frame) {
            if (frame[0] == 23 && OnPoll) return OnPoll();
            return unit.respond(frame);
        });
        rig.startUp();
    }
    test::ProgramRig rig;
    test::ScriptedPort& port = *rig.scriptedPort();
    test::FakeInstrument unit;
    std::function<Bytes()> OnPoll;
    Program& prog = rig.prog();
    MainPanel& panel = prog.MainPanel;
};

TEST_F(ScopeLoopTest, StopArrivingWithAPollReplyDoesNotLoseTheLink) {
    // Without a connected instrument, the checks on the ended run would prove nothing about the
    // link.
    ASSERT_NE(prog.ComPortNo, -1);
    // The reply and the click are handled in the same pass of the event loop, as Qt may do.
    OnPoll = [this] {
        rig.events.Post([this] {
            port.Feed({0});
            panel.StopScan.Press();
        });
        // The empty reply leaves the poll waiting. Its byte comes later from the posted event,
        // with the click right behind it, before the waiting code can act on either.
        return Bytes{};
    };
    panel.RunCont.Select();
    panel.RunScan.Press();
    EXPECT_FALSE(panel.ScanRunning);
    EXPECT_FALSE(prog.Link.LinkLost());
    EXPECT_TRUE(panel.RunScan.Enabled());
    EXPECT_EQ(port.Frames().back().bytes, Bytes{6}) << "the instrument is stopped last";
}

}  // namespace
}  // namespace quarnix
