/*
 * Drives the main panel's time base, mode and position controls and checks what their handlers
 * derive: sample clock, time per sample, captions, delay settings and which other controls stay
 * usable. Most tests share a fixture whose panel has been through Init but has no open port, so a
 * selection in the list runs its handler and the results are read from Program and the panel.
 * Modes restrict each other, so several tests enter one mode from another and check what is kept,
 * reset or locked. The last two tests build their own rig, to vary the firmware version or to look
 * at the frames sent.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/command_link.h"
#include "program.h"
#include "support/program_rig.h"
#include "util/number_format.h"

namespace quarnix::test {
namespace {

class TimeBaseTest : public ::testing::Test {
protected:
    TimeBaseTest() { mp.Init(); }

    ProgramRig rig;
    Program& prog = rig.prog();
    MainPanel& mp = prog.MainPanel;
};

TEST_F(TimeBaseTest, ScopeIndicesSetRateClockAndCaption) {
    struct Row {
        int index;
        const char* sampleRate;
        double secondsPerSample;
        double hzPerDiv;
        int prescaler;
        int period;
    };
    // Indices 0..5 keep the clock of the slower base selected before them (here index 20).
    const std::vector<Row> rows = {
        {20, "10 Samples/sec", 0.1, 0.2, 3, 19531},  {0, "50 MSample/sec ET", 2e-8, 1e6, 3, 19531},
        {5, "1 MSample/sec", 1e-6, 2e4, 3, 19531},   {6, "500 kSamples/sec", 2e-6, 1e4, 0, 99},
        {4, "2 MSample/sec", 5e-7, 4e4, 0, 99},      {14, "1 kSamples/sec", 1e-3, 20, 0, 50000},
        {15, "500 Samples/sec", 2e-3, 10, 1, 12500}, {18, "50 Samples/sec", 0.02, 1, 2, 15625},
        {19, "20 Samples/sec", 0.05, 0.4, 2, 39062},
    };
    // The rows run in this order on one panel, and the order matters: index 4 comes after 6 and
    // expects its 0 and 99, while 0 and 5 follow 20 and expect 3 and 19531. In each row
    // secondsPerSample times hzPerDiv is 0.02, for example 2e-6 * 1e4.
    for (const Row& row : rows) {
        mp.TimeBase.setListIndex(row.index);
        EXPECT_EQ(prog.TimeBaseIndex, row.index);
        EXPECT_EQ(mp.SampleRate.Caption(), row.sampleRate) << row.index;
        EXPECT_DOUBLE_EQ(prog.SecondsPerSample, row.secondsPerSample) << row.index;
        EXPECT_DOUBLE_EQ(prog.HzPerDiv, row.hzPerDiv) << row.index;
        EXPECT_EQ(mp.TimerPrescaler, row.prescaler) << row.index;
        EXPECT_EQ(mp.TimerPeriod, row.period) << row.index;
        // The spinner counts from the slow end of the 21 entries, so index 6 shows as 14.
        EXPECT_EQ(mp.UpDownTimeBase.Value(), 20 - row.index) << row.index;
    }
}

TEST_F(TimeBaseTest, EquivalentTimeBasesRefuseBothSlopes) {
    mp.TriggerBoth.Select();
    // Index 3 still refuses both slopes and falls back to the rising one; index 4 is the first
    // that offers them again.
    mp.TimeBase.setListIndex(3);
    EXPECT_TRUE(mp.TriggerRising.Value());
    EXPECT_FALSE(mp.TriggerBoth.Enabled());
    mp.TimeBase.setListIndex(4);
    EXPECT_TRUE(mp.TriggerBoth.Enabled());
}

TEST_F(TimeBaseTest, PreTriggerModeBlanksTheFastBasesAndMovesToSix) {
    mp.TimeBase.setListIndex(2);
    mp.PreTriggerMode.setValue(1);
    EXPECT_EQ(mp.TimeBase.ListIndex(), 6);
    EXPECT_EQ(prog.TimeBaseIndex, 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(mp.TimeBase.List(i), "-----") << i;
    EXPECT_EQ(mp.TimeBase.List(6), "20 us/div");
    EXPECT_EQ(mp.Delay.Max(), 800);
    EXPECT_EQ(mp.Delay.Value(), 100);
    EXPECT_TRUE(mp.PretrigLabelText.Visible());
    EXPECT_FALSE(mp.DelayLabelText.Visible());
    EXPECT_FALSE(mp.TriggerBoth.Enabled());
    EXPECT_FALSE(mp.DoFFT.Enabled());

    // A blanked entry can still be picked; the handler then goes back to index 6.
    mp.TimeBase.setListIndex(2);
    EXPECT_EQ(mp.TimeBase.ListIndex(), 6);

    // Leaving the mode restores the blanked texts as well as the delay range, and sets the delay
    // back to 0.
    mp.PreTriggerMode.setValue(0);
    EXPECT_EQ(mp.Delay.Max(), 2000);
    EXPECT_EQ(mp.Delay.Value(), 0);
    EXPECT_EQ(mp.TimeBase.List(0), "0.2 us/div");
    EXPECT_TRUE(mp.TriggerBoth.Enabled());
    EXPECT_TRUE(mp.DoFFT.Enabled());
}

TEST_F(TimeBaseTest, RollModeListClockAndControls) {
    // Pre-trigger mode is switched on first so that the test can see roll mode switch it off.
    mp.PreTriggerMode.setValue(1);
    mp.RollMode.Select();
    EXPECT_EQ(mp.TimeBase.ListCount(), 17);
    EXPECT_EQ(mp.TimeBase.ListIndex(), 6);
    EXPECT_EQ(mp.TimeBase.Text(), "1 s/div");
    EXPECT_EQ(mp.SampleRate.Caption(), "10 Samples/sec");
    EXPECT_EQ(mp.TimerPrescaler, 2);
    EXPECT_EQ(mp.TimerPeriod, 39062);
    // The clock is the one of 20 samples per second in scope mode; keeping one sample in two gives
    // the 10 per second of the caption.
    EXPECT_EQ(mp.RollDecimation, 2);
    EXPECT_DOUBLE_EQ(prog.SecondsPerSample, 0.1);
    EXPECT_TRUE(mp.LogToFile.Enabled());
    EXPECT_EQ(mp.LogToFile.Value(), 0);
    EXPECT_EQ(mp.PreTriggerMode.Value(), 0);
    for (ui::Control* c : std::initializer_list<ui::Control*>{&mp.DoFFT, &mp.ModeXY, &mp.Persistence, &mp.Delay,
                                                              &mp.TriggerLevel, &mp.TriggerBoth, &mp.AcqAvg,
                                                              &mp.RunSingle, &mp.HorPos, &mp.ShowFullRecord})
        EXPECT_FALSE(c->Enabled()) << c->ObjectName();
    // The spinner's range follows the shorter list: 17 entries, so 0 to 16.
    EXPECT_EQ(mp.UpDownTimeBase.Max(), 16);

    mp.TimeBase.setListIndex(5);
    EXPECT_EQ(mp.TimerPrescaler, 2);
    EXPECT_EQ(mp.TimerPeriod, 39062);
    EXPECT_EQ(mp.RollDecimation, 1);
    mp.TimeBase.setListIndex(3);
    EXPECT_EQ(mp.TimerPeriod, 7812);
    mp.TimeBase.setListIndex(16);
    EXPECT_EQ(mp.SampleRate.Caption(), "10 Samples/hr");
    // 10 samples an hour is one in 360 s, and at 20 per second that is 360 * 20 = 7200 clock
    // samples for each one kept.
    EXPECT_EQ(mp.RollDecimation, 7200);

    // Going back refills the list with the 21 scope entries and selects index 8, not the roll
    // index that was last in use.
    mp.ScopeMode.Select();
    EXPECT_EQ(mp.TimeBase.ListCount(), 21);
    EXPECT_EQ(mp.TimeBase.ListIndex(), 8);
    EXPECT_FALSE(mp.LogToFile.Enabled());
    EXPECT_TRUE(mp.DoFFT.Enabled());
    EXPECT_TRUE(mp.HorPos.Enabled());
}

// Leaving X/Y or the spectrum for roll mode runs their handlers, which re-enable controls roll
// mode must keep locked.
TEST_F(TimeBaseTest, RollModeFromXYOrSpectrumLocksTheViewControls) {
    for (ui::CheckBox* display : {&mp.ModeXY, &mp.DoFFT}) {
        // The second pass begins in the roll mode that the first one left, so scope mode has to
        // return before the next display is switched on.
        mp.ScopeMode.Select();
        display->setValue(1);
        mp.RollMode.Select();
        EXPECT_EQ(display->Value(), 0) << display->ObjectName();
        for (ui::Control* c :
             std::initializer_list<ui::Control*>{&mp.DoFFT, &mp.ModeXY, &mp.PreTriggerMode, &mp.HorPos, &mp.HorPosFine,
                                                 &mp.HorPosDisplay, &mp.ShowFullRecord})
            EXPECT_FALSE(c->Enabled()) << display->ObjectName() << ": " << c->ObjectName();
    }
}

TEST_F(TimeBaseTest, BackToScopeModeWithBothSlopesKeepsNoiseRejectOff) {
    mp.TriggerBoth.Select();
    mp.RollMode.Select();
    // Roll mode disables the both-slopes button but keeps the choice. On return, the step that
    // enables the trigger controls must leave noise reject off and disabled as long as both slopes
    // are selected.
    mp.ScopeMode.Select();
    EXPECT_TRUE(mp.TriggerBoth.Value());
    EXPECT_TRUE(mp.TriggerBoth.Enabled());
    EXPECT_EQ(mp.NoiseReject.Value(), 0);
    EXPECT_FALSE(mp.NoiseReject.Enabled());
    mp.TriggerRising.Select();
    EXPECT_TRUE(mp.NoiseReject.Enabled());
}

TEST_F(TimeBaseTest, SpinnerSelectsFromTheOtherEnd) {
    mp.UpDownTimeBase.Up();
    EXPECT_EQ(mp.TimeBase.ListIndex(), 7);
    mp.RollMode.Select();
    // The roll list has 17 entries, so value 0 stands for the last one, 16 - 0.
    mp.UpDownTimeBase.setValue(0);
    EXPECT_EQ(mp.TimeBase.ListIndex(), 16);
}

TEST_F(TimeBaseTest, FullRecordChangesTheViewAndTheCaptions) {
    mp.HorPos.setValue(100);
    // The full record puts 800 points on 16 divisions, 50 samples each. At 10 us per sample that
    // is 0.5 ms/div in place of 0.1 ms/div, and the position goes back to 0 and is locked.
    mp.ShowFullRecord.setValue(1);
    EXPECT_EQ(prog.ViewPoints, 800);
    EXPECT_EQ(prog.HorDivisions, 16);
    EXPECT_EQ(prog.SamplesPerDiv, 50);
    EXPECT_EQ(mp.HorPos.Value(), 0);
    EXPECT_FALSE(mp.HorPosFine.Enabled());
    EXPECT_EQ(mp.TimeBase.Text(), "0.5 ms/div");
    mp.ShowFullRecord.setValue(0);
    EXPECT_EQ(prog.ViewPoints, 200);
    EXPECT_EQ(mp.TimeBase.Text(), "0.1 ms/div");
    EXPECT_TRUE(mp.HorPos.Enabled());
}

TEST_F(TimeBaseTest, ClockCorrectionScalesTimeAndFrequencyWithoutCompounding) {
    prog.LevelCompensation.TimebaseFactor.setText("1.01");
    mp.TimeBase_Click();
    // The second call shows that the factor is applied to the table value and not to the last
    // result, which would give 1e-5 / 1.01 / 1.01.
    mp.TimeBase_Click();
    EXPECT_DOUBLE_EQ(prog.SecondsPerSample, 1e-5 / 1.01);
    EXPECT_DOUBLE_EQ(prog.HzPerDiv, 2000 * 1.01);
    prog.LevelCompensation.TimebaseFactor.setText("");
    mp.TimeBase_Click();
    EXPECT_DOUBLE_EQ(prog.SecondsPerSample, 1e-5);
}

// Expected texts are written with a point, and the panel uses the separator of the running system.
// Each point in the text is replaced, so it suits texts whose points are all decimal ones.
std::string localized(std::string text) {
    for (char& c : text)
        if (c == '.') c = DecimalSeparator();
    return text;
}

TEST_F(TimeBaseTest, PositionAndDelayReadOuts) {
    mp.HorPos.setValue(50);
    // With 10 samples per division, 50 samples are 5.0 divisions, and at 10 us each they take 500
    // us.
    EXPECT_EQ(mp.HorPosDisplay.Caption(), localized("5.0 divs (500.0 us)"));
    mp.Delay.setValue(15);
    EXPECT_EQ(mp.DelayLabel.Caption(), localized("1.5 divs (150.0 us)"));
    // A new time base shows the same delay in its own time.
    mp.TimeBase.setListIndex(9);
    EXPECT_EQ(mp.DelayLabel.Caption(), localized("1.5 divs (300.0 us)"));
    EXPECT_EQ(mp.HorPosDisplay.Caption(), localized("5.0 divs (1000.0 us)"));
    mp.TimeBase.setListIndex(8);
    mp.ShowFullRecord.setValue(1);
    // The delay itself does not change here, so its handler is called by hand. The full record has
    // 50 samples per division: 15 / 50 = 0.30, over the same 150 us.
    mp.Delay_Change();
    EXPECT_EQ(mp.DelayLabel.Caption(), localized("0.30 divs (150.0 us)"));
    mp.HorPosFine.setValue(1);
    EXPECT_EQ(mp.HorPos.SmallChange(), 1);
    mp.HorPosFine.setValue(0);
    EXPECT_EQ(mp.HorPos.SmallChange(), 10);
}

TEST(SetTimeBase, DelaySplitAndSampleShiftByFirmware) {
    struct Row {
        int firmware;
        int index;
        int coarse, fineMod, fineMul, shift2, shift4;
    };
    // The delay split depends on the index and is the same for both versions at 0 and 2, where the
    // sample shifts differ, such as 78 and 4. For indices 0, 2 and 4 fineMod times fineMul is 50;
    // index 7 has a fineMul of 0.
    const std::vector<Row> rows = {
        {106, 0, 25, 50, 1, 78, 75}, {107, 0, 25, 50, 1, 4, 2}, {106, 2, 5, 10, 5, 11, 10},
        {107, 2, 5, 10, 5, 2, 2},    {106, 7, 1, 1, 0, 2, 2},   {107, 4, 1, 2, 25, 2, 2},
    };
    for (const Row& row : rows) {
        ProgramRig rig;
        Program& prog = rig.prog();
        // The version has to be set before Init and SetTimeBase, because the shifts are chosen by
        // it. A new rig for each row keeps values of the row before from showing through.
        prog.FirmwareVersion = row.firmware;
        prog.MainPanel.Init();
        prog.MainPanel.SetTimeBase(row.index);
        EXPECT_EQ(prog.MainPanel.DelayCoarseDiv, row.coarse) << row.firmware << "/" << row.index;
        EXPECT_EQ(prog.MainPanel.DelayFineMod, row.fineMod) << row.firmware << "/" << row.index;
        EXPECT_EQ(prog.MainPanel.DelayFineMul, row.fineMul) << row.firmware << "/" << row.index;
        EXPECT_EQ(prog.MainPanel.SampleShift[2], row.shift2) << row.firmware << "/" << row.index;
        EXPECT_EQ(prog.MainPanel.SampleShift[4], row.shift4) << row.firmware << "/" << row.index;
    }
}

TEST(SetTimeBase, SendsTheIndexWithCommand24) {
    ProgramRig rig;
    Program& prog = rig.prog();
    prog.MainPanel.Init();
    rig.port().Open("/dev/ttyUSB0");
    // A one-byte reply to each frame acknowledges the command, so that sending does not end in a
    // missing answer.
    rig.scriptedPort()->SetResponder([](const std::vector<std::uint8_t>&) { return std::vector<std::uint8_t>{0}; });
    prog.MainPanel.SetTimeBase(11);
    const auto& frames = rig.scriptedPort()->Frames();
    const auto expected = CommandLink::Frame(24, 11, 0, 0, 0);
    bool found = false;
    // The whole log is searched, since the command need not be the last one sent.
    for (const auto& frame : frames) found = found || frame.bytes == expected;
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace quarnix::test
