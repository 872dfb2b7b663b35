#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "analysis/state_levels.h"
#include "analysis/waveform_measurements.h"

namespace quarnix {
namespace {

constexpr int kCol = 2;
constexpr int kN = 800;

OneBasedTable<double> trace(const std::function<double(int)>& y) {
    OneBasedTable<double> t{2000, 8};
    for (int i = 1; i <= 2000; ++i) t(i, kCol) = y(i);
    return t;
}

// Low 30, high 70 (display units), period 50 samples, high for the first `highSamples` of each.
double square(int i, int highSamples) { return (i - 1) % 50 < highSamples ? 70.0 : 30.0; }

TEST(WaveformMeasurements, LevelHelpersFollowTheirDefinitions) {
    const auto t = trace([](int i) { return i <= 4 ? std::vector<double>{2, 8, 4, 6}[i - 1] : 100.0; });
    EXPECT_EQ(GetMin(t, kCol, 4), 2);
    EXPECT_EQ(GetMax(t, kCol, 4), 8);
    EXPECT_EQ(GetMean(t, kCol, 4), 5);
    EXPECT_DOUBLE_EQ(GetRMS(t, kCol, 4, 5), std::sqrt((9 + 9 + 1 + 1) / 4.0));
    EXPECT_EQ(GetMin(t, kCol, 0), 1e30);
    EXPECT_EQ(GetMax(t, kCol, 0), -1e30);
}

TEST(WaveformMeasurements, FindCrossingInterpolatesAndTreatsASampleOnTheLevelAsAnEnd) {
    // 10, 20, 30 (on the level), 20, 40, 30, 10
    const std::vector<double> y{10, 20, 30, 20, 40, 30, 10};
    const auto t = trace([&](int i) { return i <= 7 ? y[static_cast<std::size_t>(i - 1)] : 10.0; });
    struct Case {
        bool rising;
        double level;
        int start;
        int end;
        double expected;
    };
    for (const Case& c : {
             Case{true, 25, 1, 7, 2.5},   // between rows 2 and 3
             Case{true, 30, 1, 7, 3.0},   // ends on the sample at the level
             Case{true, 30, 3, 7, 4.5},   // the sample on the level does not start one
             Case{false, 30, 1, 7, 6.0},  // 40 at row 5 to 30 at row 6
             Case{false, 25, 0, 7, 3.5},  // Start <= 0 searches from row 1
             Case{true, 35, 1, 4, -1},    // row pairs up to End only
             Case{false, 5, 1, 7, -1},    // never reached
         }) {
        EXPECT_DOUBLE_EQ(FindCrossing(t, c.rising, c.level, kCol, c.start, c.end), c.expected)
            << (c.rising ? "rising " : "falling ") << c.level << " from " << c.start;
    }
}

TEST(WaveformMeasurements, TenPercentSquareStartingHighTakesTheSecondFallingEdge) {
    const auto t = trace([](int i) { return square(i, 5); });
    const WaveformResult r = MeasureWaveform(t, kCol, kN, 0);
    EXPECT_EQ(r.Low, 30);
    EXPECT_EQ(r.High, 70);
    EXPECT_EQ(r.Mid, 50);
    EXPECT_DOUBLE_EQ(r.Mean, (5 * 70 + 45 * 30) / 50.0);
    EXPECT_DOUBLE_EQ(r.RMS, 40 * std::sqrt(0.1 * 0.9));
    EXPECT_DOUBLE_EQ(r.F1, 5.5);
    EXPECT_DOUBLE_EQ(r.R1, 50.5);
    EXPECT_DOUBLE_EQ(r.R2, 100.5);
    EXPECT_DOUBLE_EQ(r.F2, 55.5);
    EXPECT_DOUBLE_EQ(r.Period, 50);
    EXPECT_DOUBLE_EQ(r.Frequency, 1 / 50.0);
    EXPECT_DOUBLE_EQ(r.PosWidth, 5);
    EXPECT_DOUBLE_EQ(r.NegWidth, 45);
    EXPECT_DOUBLE_EQ(r.PosWidth + r.NegWidth, r.Period);
    EXPECT_DOUBLE_EQ(r.Duty, 0.1);
    // One-sample edges: 10 % to 90 % of the step is 0.8 of a sample, 20 % to 80 % 0.6.
    EXPECT_NEAR(r.Rise, 0.8, 1e-12);
    EXPECT_NEAR(r.Fall, 0.8, 1e-12);
    EXPECT_NEAR(MeasureWaveform(t, kCol, kN, 1).Rise, 0.6, 1e-12);
    EXPECT_NEAR(MeasureWaveform(t, kCol, kN, 1).Fall, 0.6, 1e-12);
    // Annotated: R1, F2, R2.
    EXPECT_DOUBLE_EQ(r.Edge1, 50.5);
    EXPECT_DOUBLE_EQ(r.Edge2, 55.5);
    EXPECT_DOUBLE_EQ(r.Edge3, 100.5);
}

TEST(WaveformMeasurements, TextsConvertToVoltsAndSecondsWithEngineeringPrefixes) {
    const auto t = trace([](int i) { return square(i, 5); });
    // 0.04 V per unit (0.2 V/div), zero volts at mid screen, 10 us per sample.
    const auto texts = MeasurementTexts(MeasureWaveform(t, kCol, kN, 0), ChannelScale{0.04, 50, 1e-5});
    const std::array<std::string, kMeasurementRows> expected{
        "-800.0 mV", "800.0 mV", "0 V",       "-640.0 mV", "1.600 V",  "480.0 mV", "8.000 us",
        "8.000 us",  "500.0 us", "2.000 kHz", "10.0%",     "50.00 us", "450.0 us",
    };
    for (int row = 0; row < kMeasurementRows; ++row) EXPECT_EQ(texts[row], expected[row]) << "row " << row;
    // The zero line follows the offset: GndPos 25 puts zero volts at 75 display units.
    const auto shifted = MeasurementTexts(MeasureWaveform(t, kCol, kN, 0), ChannelScale{0.04, 25, 1e-5});
    EXPECT_EQ(shifted[kRowLow], "-1.800 V");
    EXPECT_EQ(shifted[kRowAmplitude], "1.600 V");
}

TEST(WaveformMeasurements, SineGivesPeriodHalfDutyAndTheArcsineRiseTimes) {
    const double pi = std::numbers::pi;
    const auto t = trace([&](int i) { return 50 + 40 * std::sin(2 * pi * (i - 1) / 100.0 + 0.3); });
    const WaveformResult r = MeasureWaveform(t, kCol, kN, 0);
    EXPECT_NEAR(r.Mean, 50, 1e-9);
    EXPECT_NEAR(r.RMS, 40 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(r.Amplitude, 80, 0.01);
    EXPECT_NEAR(r.Period, 100, 1e-6);
    EXPECT_NEAR(r.Duty, 0.5, 1e-4);
    EXPECT_EQ(MeasurementTexts(r, ChannelScale{0.01, 50, 1e-6})[kRowDutyCycle], "50.0%");
    // From asin(-0.8) to asin(0.8) of a 100-sample period, and asin(+-0.6) for 20 %/80 %.
    EXPECT_NEAR(r.Rise, 2 * std::asin(0.8) / (2 * pi) * 100, 0.1);
    EXPECT_NEAR(r.Fall, 2 * std::asin(0.8) / (2 * pi) * 100, 0.1);
    EXPECT_NEAR(MeasureWaveform(t, kCol, kN, 1).Rise, 2 * std::asin(0.6) / (2 * pi) * 100, 0.1);
}

TEST(WaveformMeasurements, WithoutTwoLikeEdgesOnlyTheLevelsAndTransitionTimesAreFound) {
    const double blank = -1000;
    struct Case {
        const char* name;
        std::function<double(int)> y;
        double rise, fall, edge1, edge2;
        // A flat record has no signal: its times are no value rather than not found.
        const char* missing = "???";
    };
    const Case cases[] = {
        // 0.125 .. 100 in steps of 1/8: 10 % to 90 % of 99.875 units takes 639.2 samples.
        {"ramp", [](int i) { return i / 8.0; }, 0.8 * 99.875 * 8, -1, 400.5, -1},
        {"flat line", [](int) { return 60.0; }, -1, -1, -1, -1, "---"},
        {"cleared trace", [&](int) { return blank; }, -1, -1, -1, -1, "---"},
        // One pulse: high on rows 101..300.
        {"one pulse", [](int i) { return i > 100 && i <= 300 ? 70.0 : 30.0; }, 0.8, 0.8, 100.5, 300.5},
    };
    for (const Case& c : cases) {
        const auto t = trace(c.y);
        const WaveformResult r = MeasureWaveform(t, kCol, kN, 0);
        EXPECT_NEAR(r.Rise, c.rise, 1e-9) << c.name;
        EXPECT_NEAR(r.Fall, c.fall, 1e-9) << c.name;
        EXPECT_DOUBLE_EQ(r.Edge1, c.edge1) << c.name;
        EXPECT_DOUBLE_EQ(r.Edge2, c.edge2) << c.name;
        EXPECT_EQ(r.Edge3, -1) << c.name;
        const auto texts = MeasurementTexts(r, ChannelScale{0.04, 50, 1e-5});
        for (int row : {kRowPeriod, kRowFrequency, kRowDutyCycle, kRowPosWidth, kRowNegWidth})
            EXPECT_EQ(texts[row], c.missing) << c.name << " row " << row;
        EXPECT_EQ(texts[kRowRiseTime] == c.missing, c.rise < 0) << c.name;
        EXPECT_NE(texts[kRowLow], "???") << c.name;
    }
    const auto flat =
        MeasurementTexts(MeasureWaveform(trace([](int) { return 60.0; }), kCol, kN, 0), ChannelScale{0.04, 50, 1e-5});
    EXPECT_EQ(flat[kRowLow], "400.0 mV");
    EXPECT_EQ(flat[kRowAmplitude], "0 V");
    EXPECT_EQ(flat[kRowACRMS], "0 V");
    // -1000 units at 0.04 V per unit, zero at 50: -42 V.
    EXPECT_EQ(MeasurementTexts(MeasureWaveform(trace([&](int) { return blank; }), kCol, kN, 0),
                               ChannelScale{0.04, 50, 1e-5})[kRowDCMean],
              "-42.00 V");
}

TEST(WaveformMeasurements, OnlyTheFirstNRowsAreMeasured) {
    // Flat for the first 200 rows, a square after them.
    const auto t = trace([](int i) { return i <= 200 ? 50.0 : square(i, 25); });
    EXPECT_EQ(MeasureWaveform(t, kCol, 200, 0).Period, -1);
    EXPECT_EQ(MeasureWaveform(t, kCol, 200, 0).Amplitude, 0);
    EXPECT_DOUBLE_EQ(MeasureWaveform(t, kCol, 800, 0).Period, 50);
}

TEST(WaveformMeasurements, ASecondCrossingWithinThreeSamplesIsNotTakenAsAPeriod) {
    // A 50-sample square rising at row 25.5 with a glitch: low again at row 27.
    const auto t = trace([](int i) { return i == 27 ? 30.0 : (i - 1) % 50 < 25 ? 30.0 : 70.0; });
    const WaveformResult r = MeasureWaveform(t, kCol, kN, 0);
    EXPECT_DOUBLE_EQ(r.R1, 25.5);
    EXPECT_DOUBLE_EQ(r.R2, 75.5);
    EXPECT_DOUBLE_EQ(r.Period, 50);
}

TEST(WaveformMeasurements, TwentyEightyShortensTheRiseOfAnExponentialEdge) {
    // 30 -> 70 with a time constant of 20 samples from row 100: 10-90 % takes tau ln 9, 20-80 % tau ln 4.
    const auto t = trace([](int i) { return i < 100 ? 30.0 : 30 + 40 * (1 - std::exp(-(i - 100) / 20.0)); });
    const double rise1090 = MeasureWaveform(t, kCol, kN, 0).Rise;
    const double rise2080 = MeasureWaveform(t, kCol, kN, 1).Rise;
    EXPECT_NEAR(rise1090, 20 * std::log(9.0), 0.3);
    EXPECT_NEAR(rise2080, 20 * std::log(4.0), 0.3);
    EXPECT_NEAR(MeasureWaveform(t, kCol, kN, 7).Rise, rise1090, 1e-12) << "other indices mean 10 %/90 %";
}

TEST(WaveformMeasurements, WidthsAreNotFoundWhenTheOppositeEdgeLiesOutsideThePeriod) {
    // High, a fall at row 10.5, a one-sample spike at row 12, then low until the rise at 49.5: the
    // spike is the first rise, and the only fall after it lies within 3 samples of the first fall.
    const auto t = trace([](int i) { return i <= 10 || i == 12 || i >= 50 ? 70.0 : 30.0; });
    const WaveformResult r = MeasureWaveform(t, kCol, kN, 0);
    EXPECT_DOUBLE_EQ(r.F1, 10.5);
    EXPECT_DOUBLE_EQ(r.R1, 11.5);
    EXPECT_DOUBLE_EQ(r.R2, 49.5);
    EXPECT_EQ(r.F2, -1);
    EXPECT_DOUBLE_EQ(r.Period, 38);
    EXPECT_EQ(r.PosWidth, -1);
    EXPECT_EQ(r.NegWidth, -1);
    EXPECT_EQ(r.Duty, -1);
    EXPECT_DOUBLE_EQ(r.Edge1, 11.5);
    EXPECT_EQ(r.Edge2, -1);
    EXPECT_DOUBLE_EQ(r.Edge3, 49.5);
}

// A 100-sample square, 30 / 70, high for the first half of each period, with single noise samples.
double squareWithNoise(int i, const std::map<int, double>& noise) {
    const auto it = noise.find(i);
    return it != noise.end() ? it->second : (i - 1) % 100 < 50 ? 70.0 : 30.0;
}

TEST(WaveformMeasurements, NoiseOnAPlateauDoesNotStretchAnEdge) {
    struct Case {
        const char* name;
        std::map<int, double> noise;
    };
    const Case cases[] = {
        // Below the 90 % threshold on the high plateau 30 samples before the fall at row 50.5, and
        // above the 10 % threshold on the low plateau 30 samples before the rise at 100.5.
        {"dips through the thresholds", {{20, 60}, {70, 40}}},
        // One code beyond each state: the extremes, and with them the thresholds, would move; the
        // state levels move by a thousandth of a unit at most.
        {"one code beyond the plateaus", {{20, 71}, {70, 29}, {120, 71}, {170, 29}}},
        {"both", {{20, 71}, {25, 60}, {70, 29}, {75, 40}}},
    };
    for (const Case& c : cases) {
        const auto t = trace([&](int i) { return squareWithNoise(i, c.noise); });
        for (int thresholds : {0, 1}) {
            const WaveformResult r = MeasureWaveform(t, kCol, kN, thresholds);
            // One-sample steps take 0.8 (10 %-90 %) or 0.6 (20 %-80 %) of a sample.
            const double step = thresholds == 0 ? 0.8 : 0.6;
            EXPECT_NEAR(r.Rise, step, 1e-3) << c.name;
            EXPECT_NEAR(r.Fall, step, 1e-3) << c.name;
            EXPECT_NEAR(r.FH, 50.5 - step / 2, 1e-3) << c.name;
            EXPECT_NEAR(r.RL, 100.5 - step / 2, 1e-3) << c.name;
            EXPECT_DOUBLE_EQ(r.Period, 100) << c.name;
            EXPECT_DOUBLE_EQ(r.Duty, 0.5) << c.name;
        }
        // Low and High stay the record's extremes.
        const WaveformResult r = MeasureWaveform(t, kCol, kN, 0);
        EXPECT_EQ(r.Low, GetMin(t, kCol, kN)) << c.name;
        EXPECT_EQ(r.High, GetMax(t, kCol, kN)) << c.name;
    }
}

TEST(WaveformMeasurements, NoiseAtTheMidLevelOfASlowEdgeGivesNoExtraPeriod) {
    // A 200-sample triangle 20..80 (0.6 units per sample) with noise of up to 1.5 units: the mid
    // level is crossed back and forth over several samples on every edge.
    const auto t = trace([](int i) {
        const double phase = ((i - 1) % 200) / 200.0;
        const double noise = ((i * 7) % 5 - 2) * 0.75;
        return 20 + 60 * (phase < 0.5 ? 2 * phase : 2 - 2 * phase) + noise;
    });
    for (int thresholds : {0, 1}) {
        const WaveformResult r = MeasureWaveform(t, kCol, kN, thresholds);
        EXPECT_NEAR(r.Period, 200, 1e-9);
        EXPECT_NEAR(r.Duty, 0.5, 0.02);
        EXPECT_NEAR(r.PosWidth + r.NegWidth, r.Period, 1e-9);
        // 10 % to 90 % of a 100-sample ramp, give or take the noise.
        EXPECT_NEAR(r.Rise, thresholds == 0 ? 80 : 60, 5);
        EXPECT_NEAR(r.Fall, thresholds == 0 ? 80 : 60, 5);
    }
}

TEST(WaveformMeasurements, ATouchOfTheMidLevelIsNoEdge) {
    // Rises exactly to the mid level and turns back, then steps high for good.
    const auto t = trace([](int i) { return i == 50 ? 50.0 : i < 100 ? 30.0 : 70.0; });
    const WaveformResult r = MeasureWaveform(t, kCol, kN, 0);
    EXPECT_DOUBLE_EQ(r.R1, 99.5);
    EXPECT_EQ(r.R2, -1);
    EXPECT_EQ(r.F1, -1);
    EXPECT_EQ(r.Period, -1);
    EXPECT_NEAR(r.Rise, 0.8, 1e-9);
    EXPECT_DOUBLE_EQ(r.Edge1, 99.5);
    EXPECT_EQ(r.Edge2, -1);
}

// Deterministic Gaussian noise of unit rms for sample i.
double gaussian(int i) {
    static const std::vector<double> table = [] {
        std::mt19937 engine(7);
        std::normal_distribution<double> normal;
        std::vector<double> v(2001);
        for (double& x : v) x = normal(engine);
        return v;
    }();
    return table[static_cast<std::size_t>(i)];
}

TEST(StateLevels, ComeFromTheHistogramOfATwoStateRecordAndTheExtremesOfAnyOther) {
    const double pi = std::numbers::pi;
    constexpr double kExtreme = -1;  // expect the record's minimum / maximum
    struct Case {
        const char* name;
        std::function<double(int)> y;
        bool twoState;
        double base, top;
        double tolerance;
    };
    const Case cases[] = {
        {"clean square", [](int i) { return square(i, 25); }, true, 30, 70, 1e-9},
        {"square with one code beyond each state",
         [](int i) {
             return squareWithNoise(i, {{20, 71}, {70, 29}});
         },
         true, 30, 70, 0.01},
        // Noise of a fifth of the step: the extremes lie far out, the states stay put.
        {"square with heavy noise", [](int i) { return squareWithNoise(i, {}) + 8 * gaussian(i); }, true, 30, 70, 1},
        {"10 % duty", [](int i) { return square(i, 5); }, true, 30, 70, 1e-9},
        {"sine", [&](int i) { return 50 + 40 * std::sin(2 * pi * i / 100.0); }, false, kExtreme, kExtreme, 1e-9},
        {"ramp", [](int i) { return i / 8.0; }, false, kExtreme, kExtreme, 1e-9},
        // A sine of four codes: most samples on its outer codes, but the middle code is no valley.
        // Noise lifts a few samples one code beyond the peaks; they are not its extremes.
        {"sine of four codes with stray codes",
         [&](int i) {
             const double code = std::round(2 * std::sin(2 * pi * i / 100.0));
             return 50 + 4 * (i % 97 == 0 ? code + (code > 0 ? 1 : -1) : code);
         },
         false, 42, 58, 1e-9},
    };
    for (const Case& c : cases) {
        const auto t = trace(c.y);
        const StateLevels s = FindStateLevels(t, kCol, kN);
        EXPECT_EQ(s.TwoState, c.twoState) << c.name;
        EXPECT_FALSE(s.NoSignal) << c.name;
        EXPECT_NEAR(s.Base, c.base == kExtreme ? GetMin(t, kCol, kN) : c.base, c.tolerance) << c.name;
        EXPECT_NEAR(s.Top, c.top == kExtreme ? GetMax(t, kCol, kN) : c.top, c.tolerance) << c.name;
    }
}

TEST(StateLevels, ARecordWithinItsNoiseHasNoSignalAndNoTimes) {
    struct Case {
        const char* name;
        std::function<double(int)> y;
    };
    const Case cases[] = {
        {"flat line", [](int) { return 60.0; }},
        {"one code of noise", [](int i) { return 60.0 + (i % 7 == 0 ? 0.4 : 0.0) - (i % 11 == 0 ? 0.4 : 0.0); }},
        {"noise only", [](int i) { return 50 + 5 * gaussian(i); }},
    };
    for (const Case& c : cases) {
        const auto t = trace(c.y);
        // Codes of 0.4 display units.
        EXPECT_TRUE(FindStateLevels(t, kCol, kN, 0.4).NoSignal) << c.name;
        const auto texts = MeasurementTexts(MeasureWaveform(t, kCol, kN, 0, 0.4), ChannelScale{0.1, 50, 1e-5});
        for (int row = kFirstTimeRow; row < kMeasurementRows; ++row) EXPECT_EQ(texts[row], "---") << c.name;
        EXPECT_NE(texts[kRowDCMean], "---") << c.name;
    }
    // An empty record has no values at all.
    for (const std::string& text :
         MeasurementTexts(MeasureWaveform(trace([](int) { return 0.0; }), kCol, 0, 0), ChannelScale{0.1, 50, 1e-5}))
        EXPECT_EQ(text, "---");
}

TEST(WaveformMeasurements, TransitionsFasterThanTheSampleRateResolvesAreMarked) {
    const double pi = std::numbers::pi;
    struct Case {
        const char* name;
        double samplesPerPeriod;
        bool coarse;
    };
    for (const Case& c : {Case{"2.5 samples", 2.5, true}, Case{"3.3 samples", 10 / 3.0, true},
                          Case{"4.5 samples", 4.5, true}, Case{"6 samples", 6, false}, Case{"20 samples", 20, false}}) {
        const auto t = trace([&](int i) { return 50 + 40 * std::sin(2 * pi * (i + 0.3) / c.samplesPerPeriod); });
        const WaveformResult r = MeasureWaveform(t, kCol, kN, 0);
        EXPECT_EQ(r.Coarse, c.coarse) << c.name;
        // Timed over all of the record's transitions, none skipped.
        EXPECT_NEAR(r.Period, c.samplesPerPeriod, 0.01 * c.samplesPerPeriod) << c.name;
        const auto texts = MeasurementTexts(r, ChannelScale{0.1, 50, 1e-5});
        EXPECT_EQ(texts[kRowFrequency][0] == '~', c.coarse) << c.name << ": " << texts[kRowFrequency];
        EXPECT_EQ(texts[kRowPeriod][0] == '~', c.coarse) << c.name << ": " << texts[kRowPeriod];
    }
}

TEST(WaveformMeasurements, RiseAndFallAreTheMedianOverTheRecordsEdges) {
    // 1-sample steps with heavy noise: single edges stretch when a neighbouring sample strays
    // past a reference, the median of the eight does not.
    const auto t = trace([](int i) { return squareWithNoise(i, {}) + 8 * gaussian(i); });
    const WaveformResult r = MeasureWaveform(t, kCol, kN, 0);
    EXPECT_LT(r.Rise, 2.8);
    EXPECT_LT(r.Fall, 2.8);
    EXPECT_NEAR(r.Period, 100, 1);
}

}  // namespace
}  // namespace quarnix
