/*
 * Drives an instrument model in process against a simulated nanosecond clock, so long acquisitions
 * take no real waiting. The set and read helpers are built from send, which moves the clock by 100
 * us, delivers one frame and drains the output. acquire arms, polls and joins the blocks into a
 * Record; the two free functions then work out where samples belong without touching the
 * instrument.
 */
#include "model_client.h"

#include <cmath>

namespace quarnix::test {
namespace {

// Prescaler and period of the scope time bases 6..20.
struct ClockSetting {
    int prescaler;
    int period;
};
// Entries 0 to 5 are placeholders, since setTimeBase returns before it reads them. Periods go out
// high byte first: 500 at index 8 becomes 1, 244.
constexpr ClockSetting kClock[21] = {{0, 0},     {0, 0},     {0, 0},     {0, 0},     {0, 0},     {0, 0},
                                     {0, 99},    {0, 250},   {0, 500},   {0, 1000},  {0, 2500},  {0, 5000},
                                     {0, 10000}, {0, 25000}, {0, 50000}, {1, 12500}, {1, 31250}, {1, 62500},
                                     {2, 15625}, {2, 39062}, {3, 19531}};

}  // namespace

ModelClient::ModelClient(emulator::InstrumentConfig config) : m_instrument(std::move(config)) {}

void ModelClient::advanceSeconds(double seconds) { m_now += static_cast<std::int64_t>(std::llround(seconds * 1e9)); }

std::vector<std::uint8_t> ModelClient::collect() {
    m_instrument.advanceTo(m_now);
    std::vector<std::uint8_t> bytes;
    for (const auto& chunk : m_instrument.takeOutput())
        bytes.insert(bytes.end(), chunk.bytes.begin(), chunk.bytes.end());
    return bytes;
}

std::vector<std::uint8_t> ModelClient::send(std::vector<std::uint8_t> frame) {
    advanceSeconds(100e-6);
    m_instrument.receive(frame, m_now);
    return collect();
}

void ModelClient::setTimeBase(int index) {
    send({24, static_cast<std::uint8_t>(index)});
    if (index < 6) return;
    send({30, static_cast<std::uint8_t>(kClock[index].prescaler)});
    send({61, static_cast<std::uint8_t>(kClock[index].period / 256),
          static_cast<std::uint8_t>(kClock[index].period % 256)});
}

void ModelClient::setDac(int channel, int code) {
    // The channel offset shares a byte with the top bits of the code: code 2048 on channel 1 gives
    // 16 + 8 = 24, then 0. Codes must stay below 4096 to leave the offset intact.
    int high = (channel == 1 ? 16 : 144) + code / 256;
    send({54, static_cast<std::uint8_t>(high), static_cast<std::uint8_t>(code % 256)});
}

std::vector<double> ModelClient::readConverters(int count) {
    double sum1 = 0.0;
    double sum2 = 0.0;
    for (int i = 0; i < count; ++i) {
        auto reply = send({7});
        // Dividing the 16-bit sum by 64 later leaves the 10-bit scale. A count of zero would give
        // NaN.
        sum1 += 256 * reply.at(1) + reply.at(2);
        sum2 += 256 * reply.at(3) + reply.at(4);
    }
    return {sum1 / count / 64.0, sum2 / count / 64.0};
}

std::vector<int> ModelClient::Record::channel(int ch) const {
    std::vector<int> samples;
    for (std::size_t i = static_cast<std::size_t>(ch - 1); i < bytes.size(); i += 2) samples.push_back(bytes[i]);
    return samples;
}

ModelClient::Record ModelClient::acquire(double limitSeconds, int spectrumChannel) {
    int block = 2 * m_instrument.blockLength();
    if (spectrumChannel > 0)
        send({37, static_cast<std::uint8_t>(spectrumChannel)});
    else
        send({9});
    Record record;
    std::int64_t end = m_now + static_cast<std::int64_t>(limitSeconds * 1e9);
    std::vector<std::uint8_t> reply;
    while (m_now < end) {
        reply = send({23, static_cast<std::uint8_t>(m_instrument.blockLength())});
        // Not ready is a single 0. A ready reply holds the status, two position bytes and the
        // first block. Each failed poll costs 1.1 ms of model time.
        if (!reply.empty() && reply[0] != 0) break;
        advanceSeconds(1e-3);
    }
    if (reply.empty() || reply[0] == 0) return record;
    record.status = reply[0];
    record.position = 256 * reply[1] + reply[2];
    record.bytes.assign(reply.begin() + 3, reply.end());
    // These replies carry one leading byte before their data, which is skipped so the blocks join
    // without gaps.
    for (std::uint8_t code : {34, 35, 36}) {
        auto data = send({code, static_cast<std::uint8_t>(m_instrument.blockLength())});
        record.bytes.insert(record.bytes.end(), data.begin() + 1, data.end());
    }
    if (static_cast<int>(record.bytes.size()) != 4 * block) record.status = -1;
    return record;
}

int programSampleShift(int channel, int index, int firmwareVersion) {
    bool old = firmwareVersion < 107;
    static constexpr int kOld[5] = {75, 25, 10, 5, 2};
    // Versions count as 100 * major + minor. Channel 1 at index 0 gives 75 + 3 = 78 for 106, but 2
    // + 2 = 4 for 107.
    int base = old ? kOld[index < 4 ? index : 4] : 2;
    int skew = 0;
    if (channel == 1 && index == 0) skew = old ? 3 : 2;
    if (channel == 1 && index == 1) skew = 1;
    if (channel == 1 && index == 2) skew = old ? 1 : 0;
    return base + skew;
}

std::vector<int> programRotation(const std::vector<int>& raw, int positionWord, int triggerPosition) {
    int points = static_cast<int>(raw.size());
    // Both indices are 1-based and wrap after points, leaving row 0 unused. Word 200 with trigger
    // position 100 starts by copying raw[100] to rows[103].
    int p = static_cast<int>(std::nearbyint(positionWord / 2.0)) + 1;
    int q = triggerPosition + 3;
    std::vector<int> rows(static_cast<std::size_t>(points) + 1, 0);
    for (int i = 0; i < points; ++i) {
        rows[static_cast<std::size_t>(q)] = raw[static_cast<std::size_t>(p - 1)];
        p = p % points + 1;
        q = q % points + 1;
    }
    return rows;
}

}  // namespace quarnix::test
