/*
 * Checks the byte frames that front panel settings turn into. Tests set controls or calibration
 * tables on a rigged program, then call a FrontEnd method directly or run a whole pass through
 * SettingsSender, and compare what reached the scripted port with literal frames. sent() returns
 * the frames since its last call and moves the mark, so it serves to throw away earlier traffic as
 * well as to read. The record kept between passes lets the sender leave out what has not changed.
 */
#include "acquisition/front_end.h"

#include <gtest/gtest.h>

#include <functional>

#include "acquisition/settings_sender.h"
#include "support/program_rig.h"

namespace quarnix {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Frames = std::vector<Bytes>;

// The front end and the settings sender against a peer that acks every frame; tests read the
// frames sent since a mark.
class FrontEndTest : public ::testing::Test {
protected:
    FrontEndTest() {
        port.Open("/dev/ttyUSB0");
        port.SetResponder([](const Bytes&) { return Bytes{1}; });
        fill(panel.Holdoff, {"250 us", "10 ms", "2 s"});
        for (int ch = 1; ch <= 2; ++ch) {
            fill(panel.AmpGain[ch], {"1", "2", "3", "4", "5", "6", "7"});
            fill(panel.Attenuation[ch], {"1:1", "1:10"});
            fill(panel.Coupling[ch], {"DC", "AC"});
            panel.AmpGain[ch].setListIndex(3);
            panel.Attenuation[ch].setListIndex(0);
            panel.Coupling[ch].setListIndex(0);
            panel.Offset[ch].setRange(0, 32000);
        }
        panel.TriggerLevel.setRange(0, 1023);
        panel.Delay.setRange(0, 2000);
        prog.TimeBaseIndex = 8;
        // Selecting a gain while idle sends it at once; the tests start after that.
        sent();
    }
    // Adds the items only to an empty box, so a list the program has already loaded is not
    // doubled.
    static void fill(ui::ComboBox& box, std::initializer_list<const char*> items) {
        if (box.ListCount() > 0) return;
        for (const char* item : items) box.AddItem(item);
    }
    // Frames sent since the previous call.
    Frames sent() {
        Frames out;
        for (std::size_t i = m_mark; i < port.Frames().size(); ++i) out.push_back(port.Frames()[i].bytes);
        m_mark = port.Frames().size();
        return out;
    }
    // One pass of the scope loop's sending: the frames it sends for the controls as they are.
    Frames sendChanges() {
        // Drops frames that control handlers sent on their own, such as a gain picked while idle,
        // so the result holds only this pass.
        sent();
        fe.UpdateCouplingIndex();
        changed = sender.SendChanges(panel.CurrentSettings(), record);
        return sent();
    }

    // Members are built in this order: the references and the sender below point into rig, so it
    // has to come first and outlive them.
    test::ProgramRig rig;
    test::ScriptedPort& port = *rig.scriptedPort();
    Program& prog = rig.prog();
    MainPanel& panel = prog.MainPanel;
    FrontEnd& fe = panel.FrontEnd;
    SettingsSender sender{prog, panel};
    SentSettings record;
    bool changed = false;

private:
    std::size_t m_mark = 0;
};

TEST_F(FrontEndTest, EachChangedSettingSendsItsOwnFramesAndNothingElse) {
    // Table indexes are channel, gain index and probe index. The rows filled here give the offset
    // words expected below: 2048 + (17000 - 16000) * 0.1 = 2148 is 8 * 256 + 100, and channel 1
    // adds 16 to the high byte, hence {54, 24, 100}.
    prog.DACZeroTable(1, 3, 0) = 2048;
    prog.OffsetStepTable(1, 3, 0) = 0.1;
    prog.DACZeroTable(1, 3, 1) = 1000;
    prog.DACZeroTable(2, 5, 0) = 3000;
    panel.Holdoff.setListIndex(0);
    sendChanges();
    ASSERT_TRUE(changed) << "the first pass sends everything";
    struct Case {
        const char* change;
        std::function<void()> action;
        Frames frames;
        bool setupChanged;
    };
    // The cases build on each other, since no control is put back: the coupling case expects the
    // probe's 1000 (3 * 256 + 232) because CH1 is still at 1:10. The trigger level goes out
    // mirrored, 1023 - 500 = 523 = 2 * 256 + 11.
    const Case cases[] = {
        {"nothing", [] {}, {}, false},
        {"trigger level at the top", [&] { panel.TriggerLevel.setValue(0); }, {{6}, {51, 3, 255}}, true},
        {"trigger level at the bottom", [&] { panel.TriggerLevel.setValue(1023); }, {{6}, {51, 0, 0}}, true},
        {"trigger level in between", [&] { panel.TriggerLevel.setValue(500); }, {{6}, {51, 2, 11}}, true},
        {"offset of CH1", [&] { panel.Offset[1].setValue(17000); }, {{6}, {54, 24, 100}}, true},
        // Another table row: the offset DAC word goes out again although the bar did not move.
        {"gain of CH2", [&] { panel.AmpGain[2].setListIndex(5); }, {{6}, {52, 2, 5}, {6}, {54, 155, 184}}, true},
        {"probe of CH1", [&] { panel.Attenuation[1].setListIndex(1); }, {{6}, {54, 19, 232}}, true},
        {"coupling of CH1", [&] { panel.Coupling[1].setListIndex(1); }, {{6}, {66, 1, 0}, {6}, {54, 19, 232}}, true},
        {"source CH2", [&] { panel.TriggerCH2.setValue(true); }, {{6}, {21, 2}}, true},
        {"falling slope", [&] { panel.TriggerFalling.setValue(true); }, {{6}, {22, 1}, {41, 3}}, true},
        {"noise reject off", [&] { panel.NoiseReject.setChecked(false); }, {{6}, {25, 0}}, true},
        {"holdoff", [&] { panel.Holdoff.setListIndex(1); }, {{6}}, true},
        {"delay", [&] { panel.Delay.setValue(1234); }, {{6}, {59, 4, 210}, {26, 0}}, true},
    };
    for (const Case& c : cases) {
        c.action();
        EXPECT_EQ(sendChanges(), c.frames) << c.change;
        EXPECT_EQ(changed, c.setupChanged) << c.change;
        EXPECT_TRUE(sendChanges().empty()) << c.change << " goes out once";
    }
    // The generator's own three frames, and no re-arm for them.
    prog.SignalGen.FreqVal = 1000;
    const Frames generator = sendChanges();
    ASSERT_EQ(generator.size(), 3u);
    EXPECT_EQ((Bytes{generator[0][0], generator[1][0], generator[2][0]}), (Bytes{38, 64, 65}));
    EXPECT_FALSE(changed);
}

// Rounding ties go to the even number, so 2047.5 and 2048.5 both become 2048 while 2049.5 becomes
// 2050. The code is clamped to 0..4095 before it is split into bytes, because the upper half of
// the high byte selects the channel and a larger code would spill into it.
TEST_F(FrontEndTest, OffsetDACCodeComesFromTheTablesRoundedAndClamped) {
    prog.DACZeroTable(1, 3, 0) = 2047.5;
    prog.OffsetStepTable(1, 3, 0) = 0.1;
    prog.DACZeroTable(2, 3, 0) = 2048;
    prog.OffsetStepTable(2, 3, 0) = 0.2;
    struct Case {
        int channel, offset;
        Bytes frame;
    };
    // The code is the zero value + (offset - 16000) * step; for channel 2 at offset 0 that is 2048
    // - 3200 = -1152.
    const Case cases[] = {
        {1, 16000, {54, 24, 0}},          // centre: the zero value, 2047.5 rounded to even 2048
        {2, 16000, {54, 152, 0}},         // channel 2 is selected by 144 in the high byte
        {1, 16010, {54, 24, 0}},          // 2048.5 rounds to even
        {1, 16020, {54, 24, 2}},          // 2049.5 rounds to even
        {2, 0, {54, 144, 0}},             // -1152 is sent as 0
        {2, 32000, {54, 144 + 15, 255}},  // 5248 would reach the control bits: 4095
    };
    for (const Case& c : cases) {
        panel.Offset[c.channel].setValue(c.offset);
        sent();
        fe.UpdateCouplingIndex();
        fe.SendOffset(c.channel, panel.CurrentSettings().channel(c.channel).offsetCode);
        EXPECT_EQ(sent(), (Frames{{6}, c.frame})) << c.channel << " " << c.offset;
    }
}

// AC with the 1:10 probe gives coupling index 3, yet the offset still comes from probe column 1 of
// the table, so the lookup has to go by the probe index and not by CouplingIndex. Back in DC the
// coupling index is 1, equal to the probe index.
TEST_F(FrontEndTest, OffsetTableFollowsGainAndProbeAlsoInAC) {
    prog.DACZeroTable(1, 5, 1) = 1000;
    panel.AmpGain[1].setListIndex(5);
    panel.Attenuation[1].setListIndex(1);
    panel.Coupling[1].setListIndex(1);
    panel.Offset[1].setValue(16000);
    fe.UpdateCouplingIndex();
    EXPECT_EQ(fe.AttenIndex[1], 1);
    EXPECT_EQ(fe.CouplingIndex[1], 3);
    EXPECT_EQ(fe.OffsetDACCode(1), 1000);
    EXPECT_EQ(panel.CurrentSettings().channel(1).offsetCode, 1000);
    panel.Coupling[1].setListIndex(0);
    fe.UpdateCouplingIndex();
    EXPECT_EQ(fe.CouplingIndex[1], 1);
}

// The raw call sends its frame without the {6} that precedes SendOffset's. 2048 is 8 * 256, and
// channel 2 adds 144, giving 152.
TEST_F(FrontEndTest, SetDACRawRefusesAnIllegalChannel) {
    rig.dialogs.ExpectMessage("Illegal channel number");
    fe.Set_DAC_raw(3, 100);
    EXPECT_TRUE(sent().empty());
    fe.Set_DAC_raw(2, 2048);
    EXPECT_EQ(sent(), (Frames{{54, 152, 0}}));
}

TEST_F(FrontEndTest, BothAtAnEquivalentTimeBaseTurnsIntoRisingOverTwoPasses) {
    prog.TimeBaseIndex = 0;
    sendChanges();
    panel.TriggerBoth.setValue(true);
    // Selecting "Both" switched noise rejection off.
    EXPECT_EQ(sendChanges(), (Frames{{6}, {22, 0}, {41, 5}, {6}, {25, 0}}));
    EXPECT_TRUE(panel.TriggerRising.Value());
    EXPECT_FALSE(panel.TriggerBoth.Enabled());
    EXPECT_TRUE(panel.NoiseReject.Enabled());
    // "Both" was noted as sent, so the settled choice goes out once more.
    EXPECT_EQ(sendChanges(), (Frames{{6}, {22, 0}, {41, 5}}));
    EXPECT_TRUE(sendChanges().empty());
}

TEST_F(FrontEndTest, EdgeModeAtRealTimeBases) {
    struct Case {
        ui::OptionButton* slope;
        Frames frames;
        bool noiseRejectEnabled;
    };
    // Checked beforehand so that the first case can show Both clearing it; falling and rising
    // enable the box again but do not restore the check mark.
    panel.NoiseReject.setChecked(true);
    const Case cases[] = {{&panel.TriggerBoth, {{6}, {22, 1}, {41, 1}}, false},
                          {&panel.TriggerFalling, {{6}, {22, 1}, {41, 3}}, true},
                          {&panel.TriggerRising, {{6}, {22, 0}, {41, 3}}, true}};
    for (const Case& c : cases) {
        c.slope->setValue(true);
        sent();
        TriggerSettings trigger = panel.CurrentTrigger();
        fe.SendTriggerSlope(trigger, prog.TimeBaseIndex);
        EXPECT_EQ(sent(), c.frames) << c.slope->Name();
        EXPECT_EQ(panel.NoiseReject.Enabled(), c.noiseRejectEnabled) << c.slope->Name();
        EXPECT_EQ(trigger.noiseReject, panel.NoiseReject.Value()) << c.slope->Name();
    }
    EXPECT_FALSE(panel.NoiseReject.Checked()) << "Both unchecks noise reject";
    EXPECT_TRUE(panel.TriggerBoth.Enabled());
}

TEST_F(FrontEndTest, GainCouplingAndScaleFactor) {
    prog.GainCorrection = 1.02;
    EXPECT_TRUE(fe.SendGain(2, 5));
    EXPECT_EQ(sent(), (Frames{{6}, {52, 2, 5}}));
    EXPECT_DOUBLE_EQ(fe.ScaleFactorY(), 100 / 231.8181 / 1.02);
    EXPECT_FALSE(fe.SendGain(2, -1));
    EXPECT_TRUE(sent().empty()) << "no selection has no gain to send";
    // The last byte is the inverse of the argument: 1, the list index of AC, sends 0, and DC sends
    // 1.
    fe.SendCoupling(1, 1);
    EXPECT_EQ(sent(), (Frames{{6}, {66, 1, 0}}));
    fe.SendCoupling(1, 0);
    EXPECT_EQ(sent(), (Frames{{6}, {66, 1, 1}}));
}

TEST_F(FrontEndTest, GainListSendsItsGainAtOnceOnlyWhileIdle) {
    panel.AmpGain[2].setListIndex(5);
    EXPECT_EQ(sent(), (Frames{{6}, {52, 2, 5}}));
    panel.AmpGain[2].setListIndex(0);
    EXPECT_TRUE(sent().empty()) << "index 0 equals the fresh old value; it goes out with the next run";
    // Set by hand in place of a real run; while it is true the list's handler must send nothing
    // itself.
    panel.ScanRunning = true;
    panel.AmpGain[1].setListIndex(6);
    EXPECT_TRUE(sent().empty()) << "during a run the loop sends it";
}

// Coarse is the value divided by the first divisor, fine is the value modulo the second times the
// third, all in integers. Index 0: 1234 / 25 = 49 and 1234 mod 50 = 34. Index 3: 1234 / 5 = 246
// and 4 * 10 = 40. Index 8: 1234 goes out whole as 4 * 256 + 210, with fine 0.
TEST_F(FrontEndTest, DelaySplitsByTheTimeBaseDivisors) {
    struct Case {
        int timeBase, value;
        Bytes coarse, fine;
    };
    // Divisors 25/50/1 at index 0, 5/5/10 at 3, 1/1/0 from 5 on.
    const Case cases[] = {
        {0, 1234, {59, 0, 49}, {26, 34}}, {3, 1234, {59, 0, 246}, {26, 40}}, {8, 1234, {59, 4, 210}, {26, 0}}};
    for (const Case& c : cases) {
        prog.TimeBaseIndex = c.timeBase;
        panel.Delay.setValue(c.value);
        const TimingSettings t = panel.CurrentSettings().timing;
        sent();
        fe.SendDelay(t.coarseDelay, t.fineDelay);
        EXPECT_EQ(sent(), (Frames{{6}, c.coarse, c.fine})) << c.timeBase;
    }
}

TEST_F(FrontEndTest, HoldoffTextInMicroseconds) {
    struct Case {
        int index, microseconds;
    };
    for (const Case& c : {Case{0, 250}, Case{1, 10000}, Case{2, 2000000}}) {
        panel.Holdoff.setListIndex(c.index);
        EXPECT_EQ(fe.HoldoffMicroseconds(), c.microseconds);
        EXPECT_EQ(panel.CurrentTrigger().holdoffMicroseconds, c.microseconds);
    }
}

// With the port closed the pass sends nothing but still notes level 10 as sent and reports a
// change, so the next pass finds nothing new. A caller cannot take a reported change as proof that
// frames reached the instrument.
TEST_F(FrontEndTest, WithoutAnInstrumentWhatWasSentStillFollows) {
    port.Close();
    panel.TriggerLevel.setValue(10);
    EXPECT_TRUE(sendChanges().empty());
    EXPECT_TRUE(changed);
    EXPECT_EQ(record.level, 10);
    EXPECT_TRUE(sendChanges().empty());
    EXPECT_FALSE(changed);
}

}  // namespace
}  // namespace quarnix
