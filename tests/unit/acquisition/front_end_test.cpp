#include "acquisition/front_end.h"

#include <gtest/gtest.h>

#include "support/program_rig.h"

namespace quarnix {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Frames = std::vector<Bytes>;

// The front end against a peer that acks every frame; tests read the frames sent since a mark.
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

    test::ProgramRig rig;
    test::ScriptedPort& port = *rig.scriptedPort();
    Program& prog = rig.prog();
    MainPanel& panel = prog.MainPanel;
    FrontEnd& fe = panel.FrontEnd;
    bool changed = false;

private:
    std::size_t m_mark = 0;
};

TEST_F(FrontEndTest, TriggerLevelIsSentUpsideDownAndOnlyOnChange) {
    struct Case {
        int bar;
        Bytes frame;
    };
    for (const Case& c : {Case{0, {51, 3, 255}}, Case{1023, {51, 0, 0}}, Case{500, {51, 2, 11}}}) {
        int old = -1;
        changed = false;
        panel.TriggerLevel.setValue(c.bar);
        sent();
        fe.UpdateTriggerLevel(old, changed);
        EXPECT_EQ(sent(), (Frames{{6}, c.frame})) << c.bar;
        EXPECT_TRUE(changed);
        EXPECT_EQ(old, c.bar);
        changed = false;
        fe.UpdateTriggerLevel(old, changed);
        EXPECT_TRUE(sent().empty());
        EXPECT_FALSE(changed);
    }
}

TEST_F(FrontEndTest, OffsetDACCodeComesFromTheTablesRoundedAndClamped) {
    prog.DACZeroTable(1, 3, 0) = 2047.5;
    prog.OffsetStepTable(1, 3, 0) = 0.1;
    prog.DACZeroTable(2, 3, 0) = 2048;
    prog.OffsetStepTable(2, 3, 0) = 0.2;
    struct Case {
        int channel, offset;
        Bytes frame;
    };
    const Case cases[] = {
        {1, 16000, {54, 24, 0}},          // centre: the zero value, 2047.5 rounded to even 2048
        {2, 16000, {54, 152, 0}},         // channel 2 is selected by 144 in the high byte
        {1, 16010, {54, 24, 0}},          // 2048.5 rounds to even
        {1, 16020, {54, 24, 2}},          // 2049.5 rounds to even
        {2, 0, {54, 144, 0}},             // -1152 is sent as 0
        {2, 32000, {54, 144 + 15, 255}},  // 5248 would reach the control bits: 4095
    };
    for (const Case& c : cases) {
        int old = -1;
        panel.Offset[c.channel].setValue(c.offset);
        sent();
        fe.UpdateCouplingIndex();
        fe.UpdateOffset(c.channel, old, changed);
        EXPECT_EQ(sent(), (Frames{{6}, c.frame})) << c.channel << " " << c.offset;
        EXPECT_EQ(old, c.offset);
    }
}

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
    panel.Coupling[1].setListIndex(0);
    fe.UpdateCouplingIndex();
    EXPECT_EQ(fe.CouplingIndex[1], 1);
}

TEST_F(FrontEndTest, SetDACRawRefusesAnIllegalChannel) {
    rig.dialogs.ExpectMessage("Illegal channel number");
    fe.Set_DAC_raw(3, 100);
    EXPECT_TRUE(sent().empty());
    fe.Set_DAC_raw(2, 2048);
    EXPECT_EQ(sent(), (Frames{{54, 152, 0}}));
}

TEST_F(FrontEndTest, BothAtAnEquivalentTimeBaseTurnsIntoRisingOverTwoPasses) {
    prog.TimeBaseIndex = 0;
    panel.TriggerBoth.setValue(true);
    int old = -1;
    fe.UpdateTriggerPolarity(old, changed);
    EXPECT_EQ(sent(), (Frames{{6}, {22, 0}, {41, 5}}));
    EXPECT_TRUE(panel.TriggerRising.Value());
    EXPECT_FALSE(panel.TriggerBoth.Enabled());
    EXPECT_TRUE(panel.NoiseReject.Enabled());
    EXPECT_EQ(old, 4);
    fe.UpdateTriggerPolarity(old, changed);
    EXPECT_EQ(sent(), (Frames{{6}, {22, 0}, {41, 5}}));
    fe.UpdateTriggerPolarity(old, changed);
    EXPECT_TRUE(sent().empty());
}

TEST_F(FrontEndTest, EdgeModeAtRealTimeBases) {
    struct Case {
        ui::OptionButton* slope;
        Frames frames;
        bool noiseRejectEnabled;
    };
    panel.NoiseReject.setChecked(true);
    const Case cases[] = {{&panel.TriggerBoth, {{6}, {22, 1}, {41, 1}}, false},
                          {&panel.TriggerFalling, {{6}, {22, 1}, {41, 3}}, true},
                          {&panel.TriggerRising, {{6}, {22, 0}, {41, 3}}, true}};
    int old = -1;
    for (const Case& c : cases) {
        c.slope->setValue(true);
        sent();
        fe.UpdateTriggerPolarity(old, changed);
        EXPECT_EQ(sent(), c.frames) << c.slope->Name();
        EXPECT_EQ(panel.NoiseReject.Enabled(), c.noiseRejectEnabled) << c.slope->Name();
    }
    EXPECT_FALSE(panel.NoiseReject.Checked()) << "Both unchecks noise reject";
    EXPECT_TRUE(panel.TriggerBoth.Enabled());
}

TEST_F(FrontEndTest, SourceNoiseRejectGainAndCoupling) {
    int source = -1, noise = -1, gain = -1, coupling = -1;
    double scale = 0;
    prog.GainCorrection = 1.02;
    panel.TriggerAuto.setValue(true);
    fe.UpdateTriggerSource(source, changed);
    EXPECT_EQ(sent(), (Frames{{6}, {21, 0}}));
    panel.TriggerCH2.setValue(true);
    fe.UpdateTriggerSource(source, changed);
    EXPECT_EQ(sent(), (Frames{{6}, {21, 2}}));

    panel.NoiseReject.setChecked(true);
    fe.UpdateNoiseReject(noise, changed);
    EXPECT_EQ(sent(), (Frames{{6}, {25, 1}}));

    fe.UpdateGain(2, 5, gain, scale, changed);
    EXPECT_EQ(sent(), (Frames{{6}, {52, 2, 5}}));
    EXPECT_DOUBLE_EQ(scale, 100 / 231.8181 / 1.02);
    fe.UpdateGain(2, -1, gain, scale, changed);
    EXPECT_TRUE(sent().empty()) << "no selection has no gain to send";

    fe.UpdateCoupling(1, 1, coupling, changed);
    EXPECT_EQ(sent(), (Frames{{6}, {66, 1, 0}}));
    fe.UpdateCoupling(1, 0, coupling, changed);
    EXPECT_EQ(sent(), (Frames{{6}, {66, 1, 1}}));
}

TEST_F(FrontEndTest, GainListSendsItsGainAtOnceOnlyWhileIdle) {
    panel.AmpGain[2].setListIndex(5);
    EXPECT_EQ(sent(), (Frames{{6}, {52, 2, 5}}));
    panel.AmpGain[2].setListIndex(0);
    EXPECT_TRUE(sent().empty()) << "index 0 equals the fresh old value; it goes out with the next run";
    panel.ScanRunning = true;
    panel.AmpGain[1].setListIndex(6);
    EXPECT_TRUE(sent().empty()) << "during a run the loop sends it";
}

TEST_F(FrontEndTest, DelaySplitsByTheTimeBaseDivisors) {
    struct Case {
        int coarseDiv, fineMod, fineMul, value;
        Frames frames;
    };
    const Case cases[] = {{25, 50, 1, 1234, {{6}, {59, 0, 49}, {26, 34}}},
                          {5, 5, 10, 1234, {{6}, {59, 0, 246}, {26, 40}}},
                          {1, 1, 0, 1234, {{6}, {59, 4, 210}, {26, 0}}}};
    for (const Case& c : cases) {
        panel.DelayCoarseDiv = c.coarseDiv;
        panel.DelayFineMod = c.fineMod;
        panel.DelayFineMul = c.fineMul;
        panel.Delay.setValue(c.value);
        int old = -1;
        sent();
        fe.UpdateDelay(old, changed);
        EXPECT_EQ(sent(), c.frames) << c.coarseDiv;
    }
}

TEST_F(FrontEndTest, HoldoffOnlyRestartsTheAcquisition) {
    struct Case {
        int index, microseconds;
    };
    int old = -1;
    for (const Case& c : {Case{0, 250}, Case{1, 10000}, Case{2, 2000000}}) {
        panel.Holdoff.setListIndex(c.index);
        EXPECT_EQ(fe.HoldoffMicroseconds(), c.microseconds);
        sent();
        fe.UpdateTriggerHoldoff(old, changed);
        EXPECT_EQ(sent(), (Frames{{6}}));
        EXPECT_EQ(old, c.microseconds);
    }
}

TEST_F(FrontEndTest, WithoutAnInstrumentOldValuesStillFollow) {
    port.Close();
    int old = -1;
    panel.TriggerLevel.setValue(10);
    fe.UpdateTriggerLevel(old, changed);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(old, 10);
    EXPECT_TRUE(changed);
}

}  // namespace
}  // namespace quarnix
