/*
 * Checks how the emulated front end turns tip voltage, probe factor, gain row, DAC code and
 * coupling into converter counts. Tests choose the row with command 52 and AC coupling with
 * command 66, place the zero line with setDac, then compare readings around the centre of 512.
 * Apart from the seed and noise tests they use a nominal unit without noise, so the expected
 * numbers can be worked out by hand.
 */
#include "emulator/front_end.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model_client.h"

namespace quarnix::test {
namespace {

using emulator::ProbeInput;
using emulator::SignalSource;

// Both channels start at 0 V through the given probe; tests change the returned configuration or
// attach another input later.
emulator::InstrumentConfig nominalShorted(double probe) {
    emulator::InstrumentConfig config;
    config.nominalUnit = true;
    config.noiseCodes = 0.0;
    config.inputs = {ProbeInput{SignalSource::dc(0.0), probe, true}, ProbeInput{SignalSource::dc(0.0), probe, true}};
    return config;
}

TEST(FrontEnd, DacStepOf2000CodesMoves713CountsAtRowZeroAndScalesWithTheRow) {
    // Step sizes keep both readings on scale; the expected change is 713 counts per 2000 codes times
    // the row's gain (1, 2, 5, 10, 20, 50, 100).
    const int rowGain[7] = {1, 2, 5, 10, 20, 50, 100};
    for (int row = 0; row < 7; ++row) {
        ModelClient client(nominalShorted(1.0));
        client.send({52, 1, static_cast<std::uint8_t>(row)});
        // Dividing by the gain keeps the swing near 713 counts at each row. At row 6 the step is
        // 20 codes, from 1425 to 1445, and the readings stay about 356 counts either side of 512.
        int step = 2000 / rowGain[row];
        // A higher DAC code lowers the reading, so the lower code gives the high value.
        client.setDac(1, 1435 - step / 2);
        double high = client.readConverters(1)[0];
        client.setDac(1, 1435 + step / 2);
        double low = client.readConverters(1)[0];
        // Each reading is rounded to a count, so the scaled difference is good to 2000 / step counts.
        EXPECT_NEAR((high - low) * 2000.0 / step, 713.0 * rowGain[row], 1.0 + 2000.0 / step) << "row " << row;
    }
}

TEST(FrontEnd, NominalCentreCodesCentreEachInputCase) {
    struct Case {
        const char* source;  // what the user attaches, in the command line's words
        double probe;
        int centre;
    };
    // The centre is 1650 for an open input and falls with the probe's load: 1650 / 1.15 is about
    // 1435 for 1:1, and 1650 / 1.015 about 1626 for 1:10.
    for (Case c : {Case{"dc:0", 1.0, 1435}, Case{"dc:0", 10.0, 1626}, Case{"open", 1.0, 1650}}) {
        auto config = nominalShorted(c.probe);
        config.inputs[0].source = *SignalSource::parse(c.source);
        ModelClient client(config);
        for (int row : {0, 6}) {
            client.send({52, 1, static_cast<std::uint8_t>(row)});
            client.setDac(1, c.centre);
            // Row 6 moves 35 counts per DAC code, so rounding the centre to a code leaves up to 18.
            EXPECT_NEAR(client.readConverters(1)[0], 512.0, row == 0 ? 1.0 : 18.0) << c.centre << " row " << row;
        }
    }
}

TEST(FrontEnd, AnOpenInputFloatsWhateverWasAttachedBefore) {
    auto config = nominalShorted(10.0);
    config.inputs[0].source = SignalSource::dc(5.0);
    ModelClient client(config);
    client.send({52, 1, 3});
    client.setDac(1, 1650);
    // Pulled off: the open source reads as nothing attached, also under AC coupling.
    client.instrument().attach(1, ProbeInput{SignalSource::open(), 10.0, true});
    EXPECT_EQ(client.instrument().frontEnd().inputCase(1), emulator::InputCase::Open);
    EXPECT_NEAR(client.readConverters(1)[0], 512.0, 1.0);
    EXPECT_EQ(client.instrument().frontEnd().tipVolts(1, 0.0), 0.0);
    client.send({66, 1, 0});
    EXPECT_NEAR(client.readConverters(1)[0], 512.0, 1.0);
}

TEST(FrontEnd, SwitchingTheProbeKeepsItsTip) {
    ModelClient client(nominalShorted(1.0));
    client.instrument().attach(1, ProbeInput{SignalSource::dc(0.5), 1.0, true});
    client.send({52, 1, 4});  // 1 V span
    client.setDac(1, 1435);
    const double atOne = client.readConverters(1)[0] - 512;
    client.instrument().setProbe(1, 10.0);
    // The probe factor also moves the centre code, so the DAC has to follow; otherwise the offset
    // would hide the tenfold drop of the signal.
    client.setDac(1, 1626);
    const double atTen = client.readConverters(1)[0] - 512;
    EXPECT_EQ(client.instrument().frontEnd().inputCase(1), emulator::InputCase::ShortedX10);
    // 4 * 231.8181 * 0.5 is about 464 counts, which puts the reading near 976, still below the
    // limit of 1023. Through the 1:10 probe about 46 counts remain.
    EXPECT_NEAR(atOne, 4 * 231.8181 * 0.5, 1.0);
    EXPECT_NEAR(atTen, atOne / 10, 1.0);
}

TEST(FrontEnd, SignalShowsAtVoltsPerUnitAboveZeroAndClipsAtTheCodeLimits) {
    // 0.5 V with the 1:10 probe at row 4 (1 V span, 10 V full screen with the probe) is 5 display units.
    ModelClient client(nominalShorted(10.0));
    client.send({52, 1, 4});
    client.setDac(1, 1626);
    double zero = client.readConverters(1)[0];
    client.instrument().attach(1, ProbeInput{SignalSource::dc(0.5), 10.0, true});
    // 0.5 V through the probe gives about 46.4 counts; divided by 4 that is 11.6 codes of 8 bits,
    // and times 100 / 231.8181 it is 5 units. One count is worth about 0.11 units, so the
    // tolerance covers the rounding of both readings.
    double units = (client.readConverters(1)[0] - zero) / 4.0 * 100.0 / 231.8181;
    EXPECT_NEAR(units, 5.0, 0.15);
    // 50 V would lie thousands of counts above the centre, so the reading must stop at the top
    // code and not wrap around.
    client.instrument().attach(1, ProbeInput{SignalSource::dc(50.0), 10.0, true});
    EXPECT_EQ(client.readConverters(1)[0], 1023.0);
    EXPECT_EQ(client.instrument().frontEnd().code8(1, 0.0), 255);
    client.instrument().attach(1, ProbeInput{SignalSource::dc(-50.0), 10.0, true});
    EXPECT_EQ(client.instrument().frontEnd().code8(1, 0.0), 0);
}

TEST(FrontEnd, AcCouplingRemovesTheMeanAndIgnoresTheDac) {
    auto config = nominalShorted(1.0);
    config.inputs[0].source = SignalSource::dc(3.0);
    ModelClient client(config);
    client.send({66, 1, 0});
    client.setDac(1, 200);
    double a = client.readConverters(1)[0];
    client.setDac(1, 3000);
    // Exact equality is possible because the noise is off; a DAC that still had an effect would
    // move the reading by hundreds of counts.
    EXPECT_EQ(client.readConverters(1)[0], a);
    EXPECT_NEAR(a, 512.0, 1.0);
}

TEST(FrontEnd, EachSeedGivesItsOwnUnitWithinTheStatedTolerances) {
    auto a = emulator::UnitProfile::fromSeed(1);
    auto b = emulator::UnitProfile::fromSeed(2);
    EXPECT_NE(a.gain[0], b.gain[0]);
    for (std::uint64_t seed = 1; seed <= 50; ++seed) {
        auto unit = emulator::UnitProfile::fromSeed(seed);
        EXPECT_LE(std::abs(unit.gain[0] - 1.0), 0.03);
        EXPECT_LE(std::abs(unit.gain[1] - 1.0), 0.03);
        EXPECT_LE(std::abs(unit.clockError), 0.005);
    }
    // The same seed must build the same unit again, or a run could not be repeated.
    EXPECT_EQ(emulator::UnitProfile::fromSeed(9).dacZeroError, emulator::UnitProfile::fromSeed(9).dacZeroError);
}

TEST(FrontEnd, ConverterNoiseHasTheConfiguredRms) {
    auto config = nominalShorted(1.0);
    config.noiseCodes = 0.5;
    ModelClient client(config);
    client.setDac(1, 1435);
    double sum = 0.0;
    double sumSquares = 0.0;
    const int n = 2000;
    for (int i = 0; i < n; ++i) {
        double r = client.instrument().frontEnd().noisyReading(1, 1.0 + i * 1e-5);
        sum += r;
        sumSquares += r * r;
    }
    double mean = sum / n;
    // Taking off the squared mean leaves the noise alone, whatever the offset. Readings are in
    // 10-bit counts and noiseCodes in 8-bit codes, hence the division by 4: 0.5 codes show as 2
    // counts.
    double rms = std::sqrt(sumSquares / n - mean * mean) / 4.0;
    EXPECT_NEAR(rms, 0.5, 0.05);
}

}  // namespace
}  // namespace quarnix::test
