// Roll stream, generator on CAL and the compensation memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "emulator/compensation_record.h"
#include "model_client.h"
#include "support/emulated_port.h"
#include "support/virtual_clock.h"

namespace quarnix::test {
namespace {

using emulator::ProbeInput;
using emulator::SignalSource;
using Bytes = std::vector<std::uint8_t>;

emulator::InstrumentConfig nominal(SignalSource ch1, SignalSource ch2) {
    emulator::InstrumentConfig config;
    config.nominalUnit = true;
    config.noiseCodes = 0.0;
    config.inputs = {ProbeInput{ch1, 1.0, true}, ProbeInput{ch2, 1.0, true}};
    return config;
}

TEST(RollStream, SamplesComeAtTheAskedRateInFourByteFrames) {
    struct RateCase {
        int prescaler;
        int period;
        int decimation;
        double rate;
    };
    for (RateCase c : {RateCase{0, 50000, 1, 1000.0}, RateCase{2, 39062, 2, 10.0}}) {
        // 0.25 V on CH1 at row 4 (1 V span): 14.49 codes above 128; CH2 at its 0 V code.
        ModelClient client(nominal(SignalSource::dc(0.25), SignalSource::dc(0.0)));
        client.send({42, 63});
        for (std::uint8_t ch : {1, 2}) {
            client.send({52, ch, 4});
            client.setDac(ch, 1435);
        }
        client.send({30, static_cast<std::uint8_t>(c.prescaler)});
        client.send({61, static_cast<std::uint8_t>(c.period / 256), static_cast<std::uint8_t>(c.period % 256)});
        EXPECT_EQ(client.send({63, 0, static_cast<std::uint8_t>(c.decimation)}), (Bytes{63}));
        client.advanceSeconds(10.0);
        Bytes stream = client.collect();
        ASSERT_EQ(stream.size() % 4, 0u);
        EXPECT_NEAR(stream.size() / 4.0, 10.0 * c.rate, 1.0);
        EXPECT_EQ(client.instrument().tally().rollSamples, static_cast<std::int64_t>(stream.size() / 4));
        double ch1 = stream[0] + stream[1] / 256.0;
        double ch2 = stream[2] + stream[3] / 256.0;
        EXPECT_NEAR(ch1, 128.0 + 0.25 / 1.0 * 231.8181, 0.25);
        EXPECT_NEAR(ch2, 128.0, 0.25);
        EXPECT_EQ(client.send({6}), (Bytes{6}));
        client.advanceSeconds(2.0);
        EXPECT_TRUE(client.collect().empty());
    }
}

TEST(RollStream, ValuesAreTheMeanOverTheDecimationInterval) {
    // A 50 Hz sine averaged over whole periods (decimation 20 at 1 kS/s) leaves its mean.
    ModelClient client(nominal(SignalSource::sine(50.0, 1.0, 0.1), SignalSource::dc(0.0)));
    client.send({42, 63});
    client.send({52, 1, 3});
    client.setDac(1, 1435);
    client.send({30, 0});
    client.send({61, 195, 80});
    client.send({63, 0, 20});
    client.advanceSeconds(1.0);
    Bytes stream = client.collect();
    ASSERT_GE(stream.size(), 40u);
    EXPECT_NEAR(stream[4] + stream[5] / 256.0, 128.0 + 0.1 / 2.0 * 231.8181, 0.1);
}

TEST(RollStream, IntervalIsPeriodTimesDecimationOnTheUnitsTrimmedClock) {
    // The roll rows of the program: prescaler, period and decimation, and the nominal interval.
    struct Row {
        int prescaler;
        int period;
        int decimation;
        double seconds;
    };
    const Row rows[] = {{0, 50000, 1, 1e-3}, {1, 12500, 1, 2e-3}, {2, 7812, 1, 0.01},
                        {2, 39062, 2, 0.1},  {2, 39062, 20, 1.0}, {2, 39062, 7200, 360.0}};
    emulator::InstrumentConfig config;
    config.seed = 38;
    config.log = [](const std::string&) {};
    for (std::uint8_t tune : {63, 0, 1}) {
        ModelClient client(config);
        const double trim = 1 + 0.001 * (tune == 63 ? 0 : tune + 1);
        const double clock = (1 + client.instrument().unit().clockError) * trim;
        client.send({42, tune});
        for (const Row& r : rows) {
            client.send({30, static_cast<std::uint8_t>(r.prescaler)});
            client.send({61, static_cast<std::uint8_t>(r.period / 256), static_cast<std::uint8_t>(r.period % 256)});
            client.send(
                {63, static_cast<std::uint8_t>(r.decimation / 256), static_cast<std::uint8_t>(r.decimation % 256)});
            const std::int64_t started = client.nowNs();
            const auto next = client.instrument().nextOutputNs();
            ASSERT_TRUE(next.has_value());
            const double interval = static_cast<double>(*next - started) * 1e-9;
            // The table's rates are nominal to 0.007 % (7812 for 7812.5); the unit's clock moves them.
            EXPECT_NEAR(interval * clock / r.seconds, 1.0, 1e-4)
                << "decimation " << r.decimation << " tune " << int(tune);
            // The next sample follows one interval later.
            client.advanceSeconds(interval + 1e-9);
            EXPECT_EQ(client.collect().size(), 4u);
            EXPECT_NEAR(static_cast<double>(*client.instrument().nextOutputNs() - *next),
                        static_cast<double>(*next - started), 2.0);
            EXPECT_EQ(client.send({6}), (Bytes{6}));
        }
    }
}

TEST(RollStream, AFasterStreamThanAskedOutrunsTheWireAndFillsTheReceiveBuffer) {
    // 40 times the asked 1000 S/s is 160 kB/s against the wire's 100 kB/s: within half a second a
    // reader that takes nothing holds far more than the program's 32000-byte receive buffer.
    for (double speedup : {1.0, 40.0}) {
        VirtualClock clock;
        emulator::InstrumentConfig config;
        config.nominalUnit = true;
        config.faults.rollSpeedup = speedup;
        EmulatedPort port(clock, config);
        port.Open("emu");
        for (Bytes frame : {Bytes{42, 63}, Bytes{30, 0}, Bytes{61, 195, 80}, Bytes{63, 0, 1}}) port.Write(frame);
        clock.Advance(500'000'000);
        const double expected = speedup == 1.0 ? 4 * 500 + 4 : 0.5 / 10e-6;
        EXPECT_NEAR(static_cast<double>(port.BytesWaiting()), expected, 0.02 * expected) << "speed-up " << speedup;
        // Stop ends it: what the firmware had queued for the wire, and the bridge's packet being
        // filled, still come (samples that found its buffer full were lost), then nothing more.
        const std::size_t atStop = port.BytesWaiting();
        port.Write({6});
        clock.Advance(10'000'000);
        const std::size_t settled = port.BytesWaiting();
        EXPECT_LE(settled - atStop,
                  emulator::WirePacer::kTransmitBufferBytes + emulator::WirePacer::kPacketBytes + 4 + 1);
        clock.Advance(2'000'000'000);
        EXPECT_EQ(port.BytesWaiting(), settled);
    }
}

TEST(Generator, TwoKilohertzHalfDutyOnCalIsTwoKilohertzInSampleTime) {
    // A seeded unit: its clock error moves the generator and the sample clock alike.
    auto config = nominal(SignalSource::cal(), SignalSource::dc(0.0));
    config.nominalUnit = false;
    config.seed = 7;
    ModelClient client(config);
    client.send({38, 3});
    client.send({64, 231, 50});
    client.send({65, 115, 153});
    client.send({52, 1, 2});
    client.setDac(1, 1435);
    client.setTimeBase(8);
    client.send({21, 0});
    auto record = client.acquire(1.0, 1);  // 1640 samples of CH1
    ASSERT_EQ(record.status, 1);
    std::vector<int> s(record.bytes.begin(), record.bytes.end());
    int high = *std::max_element(s.begin(), s.end());
    int low = *std::min_element(s.begin(), s.end());
    double threshold = (high + low) / 2.0;
    std::vector<int> rises;
    int highSamples = 0;
    for (std::size_t k = 1; k < s.size(); ++k) {
        if (s[k - 1] < threshold && s[k] >= threshold) rises.push_back(static_cast<int>(k));
    }
    ASSERT_GE(rises.size(), 30u);
    for (int k = rises.front(); k < rises.back(); ++k) highSamples += s[k] >= threshold ? 1 : 0;
    double period = (rises.back() - rises.front()) * 1e-5 / (rises.size() - 1);
    EXPECT_NEAR(1.0 / period, 2000.0, 2.0);
    EXPECT_NEAR(static_cast<double>(highSamples) / (rises.back() - rises.front()), 0.5, 0.01);
    EXPECT_NEAR((high - low) * 4.0 / 231.8181, 2.0, 0.08);  // 0 V to 2 V at 4 V full screen
}

TEST(Generator, MiscompensatedTenToOneProbeOvershootsOrRounds) {
    for (double factor : {1.3, 0.7}) {
        auto config = nominal(SignalSource::cal(), SignalSource::dc(0.0));
        config.inputs[0].probeFactor = 10.0;
        config.probeCompensation = factor;
        emulator::Instrument instrument(config);
        const auto& fe = instrument.frontEnd();
        double period = fe.generator().periodSeconds(1.0);
        double justAfterRise = fe.tipVolts(1, 10 * period + 1e-6);
        double settled = fe.tipVolts(1, 10 * period + 0.45 * period);
        EXPECT_NEAR(settled, 2.0, 0.05);
        if (factor > 1.0)
            EXPECT_GT(justAfterRise, 2.4);
        else
            EXPECT_LT(justAfterRise, 1.6);
    }
}

int word(const emulator::EepromBytes& bytes, int w) { return 256 * bytes[2 * w] + bytes[2 * w + 1]; }

TEST(CompensationRecord, FactoryRecordCentresTheUnitItCameFrom) {
    auto config = nominal(SignalSource::dc(0.0), SignalSource::dc(0.0));
    config.nominalUnit = false;
    config.seed = 3;
    ModelClient client(config);
    auto reply = client.send({10});
    ASSERT_EQ(reply.size(), 257u);
    emulator::EepromBytes record;
    std::copy(reply.begin() + 1, reply.end(), record.begin());
    EXPECT_EQ(word(record, 127), 12345);
    EXPECT_EQ(word(record, 99), 20);
    EXPECT_EQ(word(record, 106), 5);
    EXPECT_EQ(word(record, 109), 2);
    const auto& unit = client.instrument().unit();
    // The clock correction factor of the unit's own clock error.
    ASSERT_GT(std::abs(unit.clockError), 1e-4);
    EXPECT_EQ(word(record, 110), std::lround((1 + unit.clockError) * 50000));
    // The gain as the 2000-code step measures it: whole counts out of 713.
    EXPECT_NEAR(word(record, 98) / 20000.0, (unit.gain[0] + unit.gain[1]) / 2, 1.0 / 713);
    EXPECT_EQ(word(record, 105), unit.serialNumber);
    // Each stored DAC code reads the stored reading, and no code beside it reads nearer to 512,
    // per channel, row and input (a shorted 1:1 probe, a shorted 1:10 probe, nothing attached).
    struct Input {
        SignalSource source;
        double probe;
        int column;
    };
    for (const Input& input : {Input{SignalSource::dc(0.0), 1.0, 0}, Input{SignalSource::dc(0.0), 10.0, 2},
                               Input{SignalSource::open(), 1.0, 4}}) {
        for (int ch : {1, 2}) client.instrument().attach(ch, ProbeInput{input.source, input.probe, true});
        for (int row : {0, 1, 3, 6}) {
            for (std::uint8_t ch : {1, 2}) {
                const int w = 14 * row + 7 * (ch - 1) + input.column;
                client.send({52, ch, static_cast<std::uint8_t>(row)});
                auto readAt = [&](int code) {
                    client.setDac(ch, code);
                    return client.readConverters(1)[ch - 1];
                };
                const std::string where = "column " + std::to_string(w % 14) + " row " + std::to_string(row);
                EXPECT_EQ(readAt(word(record, w)), word(record, w + 1)) << where;
                for (int side : {-1, 1})
                    EXPECT_GE(std::abs(readAt(word(record, w) + side) - 512), std::abs(word(record, w + 1) - 512))
                        << where;
            }
        }
    }
}

TEST(CompensationRecord, NominalUnitHoldsTheNominalRowAndErasedMemoryIsAll255) {
    auto record = emulator::factoryRecord(emulator::UnitProfile::nominal());
    for (int row = 0; row < 7; ++row) {
        for (int ch = 0; ch < 2; ++ch) {
            int base = 14 * row + 7 * ch;
            // At row 0 a code moves the reading a third of a count: the bisection ends on the lowest
            // of the codes that read 512, one below the centre; the rows above step onto it.
            const int below = row == 0 ? 1 : 0;
            EXPECT_EQ(word(record, base + 0), 1435 - below);
            EXPECT_EQ(word(record, base + 2), 1626 - below);
            EXPECT_EQ(word(record, base + 4), 1650 - below);
            for (int adc : {1, 3, 5, 6}) EXPECT_EQ(word(record, base + adc), 512);
        }
    }
    auto config = nominal(SignalSource::dc(0.0), SignalSource::dc(0.0));
    config.uncalibrated = true;
    ModelClient client(config);
    auto reply = client.send({10});
    EXPECT_TRUE(std::all_of(reply.begin() + 1, reply.end(), [](int b) { return b == 255; }));
}

TEST(CompensationRecord, WritesRoundTripAndPersistInTheEepromFile) {
    auto path = std::filesystem::temp_directory_path() / ("quarnix-eeprom-" + std::to_string(::getpid()) + ".bin");
    std::filesystem::remove(path);
    auto config = nominal(SignalSource::dc(0.0), SignalSource::dc(0.0));
    config.eepromFile = path.string();
    {
        ModelClient client(config);
        for (int address = 0; address < 256; ++address) {
            EXPECT_EQ(client.send({67, static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address ^ 0x5A)}),
                      (Bytes{67}));
        }
        auto reply = client.send({10});
        for (int address = 0; address < 256; ++address) EXPECT_EQ(reply[1 + address], address ^ 0x5A);
    }
    ModelClient again(config);
    EXPECT_TRUE(again.instrument().setupError().empty());
    EXPECT_EQ(again.instrument().eeprom()[17], 17 ^ 0x5A);
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace quarnix::test
