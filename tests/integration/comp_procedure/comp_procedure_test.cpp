// The compensation run as a user goes through it: the program started on an emulated unit with its
// own gain and offset errors, the prompts answered by a simulated user who shorts, switches and
// removes the probes when asked, and the record written back into the unit.
#include "calibration/comp_procedure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "calibration/level_compensation.h"
#include "display/panel_scales.h"
#include "emulator/compensation_record.h"
#include "emulator/instrument.h"
#include "link/quarnix_startup.h"
#include "program.h"
#include "support/emulated_port.h"
#include "support/fake_device_finder.h"
#include "support/memory_settings.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_event_queue.h"
#include "support/virtual_clock.h"
#include "util/number_format.h"
#include "util/trace_columns.h"

namespace quarnix {
namespace {

using emulator::InputCase;
using emulator::ProbeInput;
using emulator::SignalSource;

constexpr char kAttach[] = "Please attach probes to CH1 and CH2!";
constexpr char kShort[] = "Please short both probes to ground (i.e. connect probe tips with ground leads)!";
constexpr char kOneToOne[] = "Please set both probes to 1:1 (1x)";
constexpr char kOneToTen[] = "Please set both probes to 1:10 (10x)";
constexpr char kDisconnect[] = "Please disconnect both probes from the oscilloscope";
constexpr char kFinished[] =
    "Gain and offset calibration finished!\r\n\r\nDo you want to save the values to the oscilloscope's memory?";
constexpr char kSaved[] = "Compensation values saved into oscilloscope!";
constexpr char kNeverCalibrated[] =
    "The oscilloscope has never been calibrated!\r\n\r\nPlease perform compensation (Calibration --> Level and "
    "Timing Compensation)!";
constexpr char kSaveFailed[] = "The compensation values could not be saved into the oscilloscope!";

// Scripted dialogs that let the simulated user act (or a test look) while a message is shown.
class ActingDialogs : public test::ScriptedDialogs {
public:
    void OnAnswer(const std::string& text, std::function<void()> action) { m_actions[text] = std::move(action); }
    // Messages whose detail a test cannot know beforehand (where a flaky cable struck) are taken by
    // their beginning; the whole text goes into the history.
    void AllowStartingWith(const std::string& start) { m_allowedStarts.push_back(start); }
    MessageResult MessageBox(const std::string& text, MessageButtons buttons, const std::string& title,
                             MessageIcon icon) override {
        for (const std::string& start : m_allowedStarts)
            if (text.rfind(start, 0) == 0) AllowMessage(text);
        const MessageResult answer = ScriptedDialogs::MessageBox(text, buttons, title, icon);
        if (auto it = m_actions.find(text); it != m_actions.end()) it->second();
        return answer;
    }

private:
    std::map<std::string, std::function<void()>> m_actions;
    std::vector<std::string> m_allowedStarts;
};

class CompProcedureRun : public ::testing::Test {
protected:
    void startUp(emulator::InstrumentConfig config) {
        config.log = [](const std::string&) {};
        // A fresh unit and program each time: the old program goes before the port it holds.
        prog.reset();
        port = std::make_unique<test::EmulatedPort>(clock, std::move(config));
        if (!deviceListed) devices.AddDevice(SerialDevice{"/dev/pts/3", 1000, false}, std::nullopt);
        deviceListed = true;
        events.SetNextEventHint([this] { return port->NextEventNanoseconds(); });
        events.SetHangLimitSeconds(30);
        prog = std::make_unique<Program>(Platform{*port, devices, settings, clock, events, dialogs});
        Quarnix_Startup(*prog).Main();
        ASSERT_NE(prog->ComPortNo, -1);
        clock.SetDate(DateTime{2016, 12, 2, 9, 5, 0});
    }
    static emulator::InstrumentConfig unit(std::uint64_t seed) {
        emulator::InstrumentConfig config;
        config.seed = seed;
        return config;
    }
    LevelCompensation& comp() { return prog->LevelCompensation; }
    emulator::Instrument& instrument() { return port->instrument(); }
    // What the user does at the bench: probes plugged in (the switch where it was left, the tips
    // touching whatever is near), the tips shorted to their ground leads, the probes' switch set,
    // the probes pulled off.
    void attachProbes() {
        for (int ch = 1; ch <= 2; ++ch) instrument().attach(ch, ProbeInput{SignalSource::sine(50, 0.4), 10, true});
    }
    void shortTips() {
        for (int ch = 1; ch <= 2; ++ch) {
            const double probe = instrument().frontEnd().input(ch).probeFactor;
            instrument().attach(ch, ProbeInput{SignalSource::dc(0), probe, true});
        }
    }
    void switchProbes(double factor) {
        for (int ch = 1; ch <= 2; ++ch) instrument().setProbe(ch, factor);
    }
    void pullProbes() {
        for (int ch = 1; ch <= 2; ++ch) instrument().attach(ch, ProbeInput{*SignalSource::parse("open"), 1, true});
    }
    // The user does what each prompt asks before answering it.
    void actAtPrompts() {
        dialogs.OnAnswer(kAttach, [this] { attachProbes(); });
        dialogs.OnAnswer(kShort, [this] { shortTips(); });
        dialogs.OnAnswer(kOneToOne, [this] { switchProbes(1); });
        dialogs.OnAnswer(kOneToTen, [this] { switchProbes(10); });
        dialogs.OnAnswer(kDisconnect, [this] { pullProbes(); });
    }
    void expectPrompts(bool x10, bool inf) {
        dialogs.ExpectMessage(kAttach, MessageResult::Ok, "Offset Calibration");
        dialogs.ExpectMessage(kShort, MessageResult::Ok, "Offset Calibration");
        dialogs.ExpectMessage(kOneToOne, MessageResult::Ok, "Offset Calibration");
        if (x10) dialogs.ExpectMessage(kOneToTen, MessageResult::Ok, "Offset Calibration");
        if (inf) dialogs.ExpectMessage(kDisconnect, MessageResult::Ok, "Offset Calibration");
        actAtPrompts();
    }
    // The program closed and started again on the same unit.
    void restart() {
        prog.reset();
        prog = std::make_unique<Program>(Platform{*port, devices, settings, clock, events, dialogs});
        Quarnix_Startup(*prog).Main();
        ASSERT_NE(prog->ComPortNo, -1);
    }
    // Opens the window from its menu entry as the user does; `inside` runs while it is open, then
    // the user closes it.
    void inWindow(std::function<void()> inside) {
        events.Post([this, inside] {
            inside();
            comp().RequestClose();
        });
        prog->MainPanel.MenuLevelCompensation->Invoke();
        EXPECT_FALSE(comp().Visible());
    }
    // Reading counts per DAC code, and the code where the unit really reads 512 (its centre code
    // moved by its converter zero error).
    double countsPerCode(int ch, InputCase input, int row) {
        const emulator::UnitProfile& u = instrument().unit();
        return u.gain[ch - 1] * emulator::UnitProfile::rowGain(row) * 1023.0 / 3300.0 *
               emulator::UnitProfile::caseFactor(input);
    }
    double centreCode(int ch, InputCase input, int row) {
        const emulator::UnitProfile& u = instrument().unit();
        return u.centreCode(ch, input, row) + u.adcZeroError[ch - 1] / countsPerCode(ch, input, row);
    }
    int storedWord(int w) { return 256 * instrument().eeprom()[2 * w] + instrument().eeprom()[2 * w + 1]; }
    int boxValue(int column, int row) { return static_cast<int>(ParseNumber(comp().TableColumn(column)[row].Text())); }

    test::VirtualClock clock;
    test::ScriptedEventQueue events{clock};
    ActingDialogs dialogs;
    test::MemorySettings settings;
    test::FakeDeviceFinder devices;
    std::unique_ptr<test::EmulatedPort> port;
    std::unique_ptr<Program> prog;
    bool deviceListed = false;
};

TEST_F(CompProcedureRun, FullRunFindsTheUnitsOwnValuesAndWritesThem) {
    for (std::uint64_t seed : {30u, 38u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        startUp(unit(seed));
        const emulator::UnitProfile& u = instrument().unit();
        expectPrompts(true, true);
        dialogs.ExpectMessage(kFinished, MessageResult::Yes, "Offset Calibration");
        dialogs.ExpectMessage(kSaved, MessageResult::Ok, "Save Compensation Values");
        // A press of Start or Load while the unit settles is not taken.
        bool enabledWhileMeasuring = true;
        events.PostAfter(20'000, [this, &enabledWhileMeasuring] {
            enabledWhileMeasuring = comp().Enabled();
            comp().StartCompensation.Press();
        });
        const std::size_t framesBefore = port->Frames().size();
        comp().StartCompensation.Press();
        EXPECT_TRUE(dialogs.AllUsed());
        EXPECT_FALSE(enabledWhileMeasuring);
        // The unit is stopped before it is measured.
        const auto frames = port->Frames();
        const auto start = frames.begin() + static_cast<std::ptrdiff_t>(framesBefore);
        const auto firstCoupling = std::find_if(start, frames.end(), [](const auto& f) { return f[0] == 66; });
        EXPECT_NE(std::find(start, firstCoupling, std::vector<std::uint8_t>{6}), firstCoupling);
        EXPECT_TRUE(comp().Enabled());
        EXPECT_FALSE(dialogs.Busy());

        // Gains within 0.5 % of the unit's own.
        EXPECT_NEAR(ParseNumber(comp().GainCorrCH1.Text()), u.gain[0], 0.005 * u.gain[0]);
        EXPECT_NEAR(ParseNumber(comp().GainCorrCH2.Text()), u.gain[1], 0.005 * u.gain[1]);
        const double avg = ParseNumber(comp().GainCorrAvg.Text());
        EXPECT_NEAR(avg, (u.gain[0] + u.gain[1]) / 2, 0.005);
        EXPECT_DOUBLE_EQ(prog->GainCorrection, avg);

        // Every DAC code where the unit really reads 512, within a couple of codes.
        const InputCase cases[] = {InputCase::ShortedX1, InputCase::ShortedX10, InputCase::Open};
        for (int k = 0; k < 3; ++k) {
            for (int ch = 1; ch <= 2; ++ch) {
                for (int row = 0; row <= 6; ++row) {
                    const double perCode = countsPerCode(ch, cases[k], row);
                    const std::string where =
                        "case " + std::to_string(k) + " CH" + std::to_string(ch) + " row " + std::to_string(row);
                    // Two codes, or where a code moves the reading less than a count, the codes that all read 512.
                    EXPECT_NEAR(boxValue(7 * (ch - 1) + 2 * k, row), centreCode(ch, cases[k], row),
                                std::max(2.0, 0.5 + 1.0 / perCode))
                        << where;
                    EXPECT_NEAR(boxValue(7 * (ch - 1) + 2 * k + 1, row), 512, perCode / 2 + 1.5) << where;
                }
            }
        }
        for (int ch = 1; ch <= 2; ++ch)
            for (int row = 0; row <= 6; ++row)
                EXPECT_NEAR(boxValue(7 * (ch - 1) + 6, row), 512 + u.adcZeroError[ch - 1] + u.acOffset[ch - 1][row],
                            1.5)
                    << "AC CH" << ch << " row " << row;

        // Progress full, date stamped, lists left at row 6, AC selected on the unit.
        EXPECT_EQ(comp().LevelCompensationProgress.Value(), comp().LevelCompensationProgress.Max());
        EXPECT_GE(comp().LevelCompensationProgress.Max(), 53);
        EXPECT_EQ(comp().CompDate.Text(), "2016-12-02");
        EXPECT_EQ(comp().CompTime.Text(), "9:05");
        EXPECT_EQ(prog->MainPanel.AmpGain[1].ListIndex(), 6);
        EXPECT_EQ(prog->MainPanel.AmpGain[2].ListIndex(), 6);
        EXPECT_FALSE(instrument().frontEnd().dcCoupled(1));
        EXPECT_TRUE(comp().AskForSave);

        // The unit now holds exactly the record the window shows, marker included.
        for (int w = 0; w <= 127; ++w) EXPECT_EQ(storedWord(w), comp().CompRecord[w]) << "word " << w;
        for (int w = 0; w <= 97; ++w) EXPECT_EQ(storedWord(w), boxValue(w % 14, w / 14)) << "word " << w;
        EXPECT_EQ(storedWord(98), std::lround(avg * 20000));
        EXPECT_EQ(storedWord(99), 20);
        const int date[] = {2016, 12, 2, 9, 5};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(storedWord(100 + i), date[i]);
        EXPECT_EQ(storedWord(127), 12345);
        // And a load reads the same back.
        comp().InitialLoad = true;
        ASSERT_TRUE(comp().LoadValues());
        comp().InitialLoad = false;
        for (int w = 0; w <= 97; ++w) EXPECT_EQ(boxValue(w % 14, w / 14), storedWord(w));
        EXPECT_TRUE(comp().CompensationValid);
        ASSERT_TRUE(comp().CheckCompValues());
    }
}

TEST_F(CompProcedureRun, UncheckedConditionsAreNeitherAskedForNorMeasured) {
    startUp(unit(38));
    // Only "DC, inf" and "AC": the DC 1x and 10x columns keep what they showed.
    comp().CH1_DC_x1.setValue(0);
    comp().CH1_DC_x10.setValue(0);
    EXPECT_EQ(comp().CH2_DC_x1.Value(), 0);
    for (int c : {0, 1, 2, 3, 7, 8, 9, 10}) comp().TableColumn(c)[3].setText("777");
    comp().CH1_ADC_AC[2].setText("555");
    expectPrompts(false, true);
    dialogs.AllowMessage(kFinished, MessageResult::No);
    dialogs.AllowMessage(
        "Gain and offset calibration finished!\r\n\r\nSome values (marked in red) are are outside the expected "
        "tolerance.\r\n\r\nPlease check for problems and then re-run compensation!\r\n\r\nDo you still want to write "
        "the values to the oscilloscope?",
        MessageResult::No);
    comp().StartCompensation.Press();
    EXPECT_TRUE(dialogs.AllUsed());
    for (int c : {0, 1, 2, 3, 7, 8, 9, 10}) EXPECT_EQ(comp().TableColumn(c)[3].Text(), "777") << "column " << c;
    EXPECT_NE(comp().CH1_ADC_AC[2].Text(), "555");
    EXPECT_NEAR(boxValue(4, 6), centreCode(1, InputCase::Open, 6), 2);
    // 4 gain steps, 14 open-input and 7 AC measurements, then the bar is filled.
    EXPECT_EQ(comp().LevelCompensationProgress.Value(), comp().LevelCompensationProgress.Max());

    // Without "AC" the AC columns stay too.
    comp().CH1_AC.setValue(0);
    comp().CH1_ADC_AC[2].setText("555");
    expectPrompts(false, true);
    comp().StartCompensation.Press();
    EXPECT_EQ(comp().CH1_ADC_AC[2].Text(), "555");
    EXPECT_EQ(comp().CH2_AC.Value(), 0);
}

TEST_F(CompProcedureRun, CancelAtAnyPromptLeavesTheStoredRecordAlone) {
    const char* prompts[] = {kAttach, kShort, kOneToOne, kOneToTen, kDisconnect};
    for (int cancelAt = 0; cancelAt < 5; ++cancelAt) {
        SCOPED_TRACE(prompts[cancelAt]);
        startUp(unit(30));
        const emulator::EepromBytes before = instrument().eeprom();
        const std::string gainShown = comp().GainCorrCH1.Text();
        const std::string cellShown = comp().CH1_DAC_DC_x1[4].Text();
        for (int i = 0; i < cancelAt; ++i) dialogs.ExpectMessage(prompts[i], MessageResult::Ok, "Offset Calibration");
        dialogs.ExpectMessage(prompts[cancelAt], MessageResult::Cancel, "Offset Calibration");
        actAtPrompts();
        EXPECT_FALSE(comp().Procedure().Start());
        EXPECT_TRUE(dialogs.AllUsed());
        EXPECT_EQ(instrument().eeprom(), before);
        for (const auto& frame : port->Frames()) EXPECT_NE(frame[0], 67);
        EXPECT_FALSE(dialogs.Busy());
        EXPECT_TRUE(comp().Enabled());
        // The values measured before the cancel go again: the window is as it was before the run,
        // and says so.
        EXPECT_EQ(comp().GainCorrCH1.Text(), gainShown);
        EXPECT_EQ(comp().CH1_DAC_DC_x1[4].Text(), cellShown);
        EXPECT_EQ(comp().CurrentNotice(), LevelCompensation::Notice::RunCancelled);
    }
}

TEST_F(CompProcedureRun, AveragingIsTakenWithinOneToHundred) {
    struct Case {
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {{"0", "1"}, {"abc", "1"}, {"250", "100"}, {"7.5", "8"}, {"-1e300", "1"}};
    startUp(unit(30));
    for (const Case& c : cases) {
        comp().ADC_averages.setText(c.typed);
        dialogs.ExpectMessage(kAttach, MessageResult::Cancel);
        comp().StartCompensation.Press();
        EXPECT_EQ(comp().ADC_averages.Text(), c.shown) << c.typed;
        EXPECT_EQ(comp().AvgCount, std::stoi(c.shown)) << c.typed;
    }
}

TEST_F(CompProcedureRun, LostLinkMidRunEndsWithTheBannerAndNoBox) {
    emulator::InstrumentConfig config = unit(30);
    // Start-up traffic (identity, acks, version, record, generator acks), then the run's first readings.
    config.faults.dieAfterBytes = 271 + 1200;
    startUp(config);
    const std::string gainShown = comp().GainCorrAvg.Text();
    expectPrompts(false, false);
    EXPECT_FALSE(comp().Procedure().Start());
    EXPECT_TRUE(dialogs.AllUsed());
    // The failed run leaves the window as before it, and says why; the banner tells of the link.
    EXPECT_EQ(comp().GainCorrAvg.Text(), gainShown);
    EXPECT_EQ(comp().CurrentNotice(), LevelCompensation::Notice::RunFailed);
    const std::size_t shown = dialogs.History().size();
    EXPECT_EQ(prog->MainPanel.ConnectionMessage.Caption(), ConnectionStatus::kDisconnectedText);
    EXPECT_TRUE(prog->MainPanel.ConnectionBanner.Visible());
    EXPECT_FALSE(dialogs.Busy());
    EXPECT_TRUE(comp().Enabled());
    EXPECT_EQ(prog->ComPortNo, -1);
    // Start refuses now: no prompts, no message.
    EXPECT_FALSE(comp().StartCompensation.Enabled());
    comp().StartCompensation.Press();
    EXPECT_EQ(dialogs.History().size(), shown);
}

TEST_F(CompProcedureRun, RunningAcquisitionIsStoppedFirst) {
    startUp(unit(30));
    bool scanRunningAtPrompt = true;
    bool armedAtPrompt = true;
    dialogs.ExpectMessage(kAttach, MessageResult::Cancel);
    dialogs.OnAnswer(kAttach, [&] {
        scanRunningAtPrompt = prog->MainPanel.ScanRunning;
        armedAtPrompt = instrument().armed();
    });
    // Start is pressed while the scan loop waits for its record.
    events.PostAfter(50, [this] { comp().StartCompensation.Press(); });
    prog->MainPanel.RunScan.Press();
    EXPECT_TRUE(dialogs.AllUsed());
    EXPECT_FALSE(prog->MainPanel.ScanRunning);
    EXPECT_FALSE(scanRunningAtPrompt);
    EXPECT_FALSE(armedAtPrompt);
}

// How far a freshly compensated unit is from its factory record, word by word.
struct RecordDifference {
    int dac = 0;        // codes
    int dcReading = 0;  // counts, against what the unit reads at the stored code
    double gain = 0;    // relative
    int ac = 0;         // counts
    int clock = 0;      // time-base word
};

RecordDifference compareWithFactory(const emulator::UnitProfile& unit, const emulator::EepromBytes& factory,
                                    const std::function<int(int)>& stored) {
    auto factoryWord = [&](int w) { return 256 * factory[2 * w] + factory[2 * w + 1]; };
    const InputCase cases[] = {InputCase::ShortedX1, InputCase::ShortedX10, InputCase::Open};
    RecordDifference worst;
    for (int w = 0; w <= 97; ++w) {
        const int row = w / 14;
        const int ch = w % 14 < 7 ? 1 : 2;
        const int column = w % 7;
        if (column == 6) {
            worst.ac = std::max(worst.ac, std::abs(stored(w) - factoryWord(w)));
        } else if (column % 2 == 0) {
            worst.dac = std::max(worst.dac, std::abs(stored(w) - factoryWord(w)));
        } else {
            // Where a code moves the reading by many counts, a code's difference moves it too: the
            // reading must be what the unit gives at the code stored beside it.
            const double there = unit.dcReading(ch, cases[column / 2], row, stored(w - 1), 0.0);
            worst.dcReading = std::max(worst.dcReading, static_cast<int>(std::lround(std::abs(stored(w) - there))));
        }
    }
    worst.gain = std::abs(stored(98) / static_cast<double>(factoryWord(98)) - 1);
    worst.clock = std::abs(stored(110) - factoryWord(110));
    return worst;
}

TEST_F(CompProcedureRun, AGuidedRunOnUncalibratedUnitsStoresWhatTheFactoryStored) {
    for (std::uint64_t seed : {11u, 30u, 38u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        emulator::InstrumentConfig config = unit(seed);
        config.uncalibrated = true;
        dialogs.ExpectMessage(kNeverCalibrated, MessageResult::Ok, "Load Compensation Values");
        startUp(config);
        ASSERT_FALSE(comp().CompensationValid);
        const emulator::UnitProfile& u = instrument().unit();
        const emulator::EepromBytes factory = emulator::factoryRecord(u);

        // The user measured the unit's clock against a frequency reference and types the factor in.
        const std::string clockFactor = FormatFixed(1 + u.clockError, 5);
        expectPrompts(true, true);
        dialogs.ExpectMessage(kFinished, MessageResult::Yes, "Offset Calibration");
        dialogs.ExpectMessage(kSaved, MessageResult::Ok, "Save Compensation Values");
        const std::int64_t startNs = clock.NowNanoseconds();
        inWindow([&] {
            comp().UnlockValuesButton.Press();
            comp().TimebaseFactor.Type(clockFactor);
            comp().UnlockValuesButton.Press();
            comp().StartCompensation.Press();
        });
        const double runSeconds = static_cast<double>(clock.NowNanoseconds() - startNs) / 1e9;
        ASSERT_TRUE(dialogs.AllUsed());

        const RecordDifference d = compareWithFactory(u, factory, [this](int w) { return storedWord(w); });
        EXPECT_LE(d.dac, 2);
        EXPECT_LE(d.dcReading, 2);
        EXPECT_LE(d.gain, 0.002);
        EXPECT_LE(d.ac, 2);
        EXPECT_LE(d.clock, 1);
        for (int w : {99, 106, 107, 108, 109, 127}) EXPECT_EQ(storedWord(w), 256 * factory[2 * w] + factory[2 * w + 1]);
        std::printf("seed %d: worst DAC %d codes, DC reading %d, gain %.3f %%, AC %d, time-base word %d; run %.0f s\n",
                    static_cast<int>(seed), d.dac, d.dcReading, 100 * d.gain, d.ac, d.clock, runSeconds);

        // Volts right at 1 and 0.1 V/div with either probe: at once, without reopening anything,
        // and when the program is started again and takes the record without a word.
        auto expectVoltsRight = [&](const char* when) {
            SCOPED_TRACE(when);
            MainPanel& panel = prog->MainPanel;
            struct Scale {
                int probeIndex;
                double probe;
                int row;  // 1 V/div, 0.1 V/div
            };
            for (const Scale& scale : {Scale{0, 1, 0}, Scale{0, 1, 3}, Scale{1, 10, 3}, Scale{1, 10, 6}}) {
                const double span = 20.0 / emulator::UnitProfile::rowGain(scale.row) * scale.probe;
                const double source[2] = {0.35 * span, -0.3 * span};
                for (int ch = 1; ch <= 2; ++ch) {
                    instrument().attach(ch, ProbeInput{SignalSource::dc(source[ch - 1]), scale.probe, true});
                    panel.Attenuation[ch].setListIndex(scale.probeIndex);
                    panel.AmpGain[ch].setListIndex(scale.row);
                }
                panel.RunSingle.Select();
                panel.AcqAvg.setListIndex(0);
                panel.RunScan.Press();
                for (int ch = 1; ch <= 2; ++ch) {
                    double sum = 0;
                    for (int row = 1; row <= 800; ++row)
                        sum += VoltsPerUnit(*prog, ch) *
                               (prog->TraceData(row, TraceColumn::ChannelY(ch)) - (100 - panel.GetGndPos(ch)));
                    EXPECT_NEAR(sum / 800, source[ch - 1], 0.01 * std::abs(source[ch - 1]))
                        << panel.AmpGain[ch].Text() << " with the 1:" << scale.probe << " probe, CH" << ch;
                }
            }
        };
        expectVoltsRight("right after the save");
        restart();
        EXPECT_TRUE(comp().CompensationValid);
        expectVoltsRight("started again");
        EXPECT_TRUE(dialogs.AllUsed());
    }
}

TEST_F(CompProcedureRun, AFlakyCableDuringTheSaveLeavesNoRecordThatPasses) {
    startUp(unit(30));
    ASSERT_TRUE(comp().CompensationValid);
    dialogs.ExpectMessage("Do you really want to overwrite the values currently stored in the oscilloscope?",
                          MessageResult::Yes, "Save Compensation Values");
    dialogs.AllowStartingWith(kSaveFailed);
    const std::vector<int> shown = [this] {
        std::vector<int> values;
        for (int w = 0; w <= 97; ++w) values.push_back(boxValue(w % 14, w / 14));
        return values;
    }();
    inWindow([this] {
        instrument().setHostDropPerMille(20);
        comp().SaveValuesButton.Press();
        instrument().setHostDropPerMille(0);
    });
    EXPECT_TRUE(dialogs.AllUsed());
    const auto& history = dialogs.History();
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.back().text.rfind(kSaveFailed, 0), 0u) << history.back().text;
    EXPECT_NE(history.back().text.find("The values shown are kept and can be saved again."), std::string::npos);
    for (const auto& m : history) EXPECT_NE(m.text, kSaved);
    // The program keeps the values; the unit keeps no record that passes.
    for (int w = 0; w <= 97; ++w) EXPECT_EQ(boxValue(w % 14, w / 14), shown[static_cast<std::size_t>(w)]);
    EXPECT_NE(storedWord(127), 12345);

    // The user unplugs the unit, plugs it in again and starts the program again.
    instrument().powerCycle();
    dialogs.ExpectMessage(kNeverCalibrated, MessageResult::Ok, "Load Compensation Values");
    restart();
    EXPECT_TRUE(dialogs.AllUsed());
    EXPECT_FALSE(comp().CompensationValid);
}

}  // namespace
}  // namespace quarnix
