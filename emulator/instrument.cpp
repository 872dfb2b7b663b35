/*
 * Turns host bytes into firmware behaviour on a clock that the caller supplies. Incoming bytes
 * pass the fault model, are cut into frames and are executed at the current model time; replies
 * pass the fault model again and wait in a queue with their timestamps until takeOutput collects
 * them. A record is made in steps: an arm command creates a plan, polling completes it and returns
 * the first block, and further commands fetch the remaining blocks from the stored copy. The roll
 * stream instead produces samples whenever time advances.
 */
#include "emulator/instrument.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "emulator/compensation_record.h"

namespace quarnix::emulator {
namespace {

constexpr std::int64_t toNs(double seconds) { return static_cast<std::int64_t>(std::llround(seconds * 1e9)); }
constexpr double toSeconds(std::int64_t ns) { return static_cast<double>(ns) * 1e-9; }

std::uint8_t hi(int value) { return static_cast<std::uint8_t>((value >> 8) & 0xFF); }
std::uint8_t lo(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

}  // namespace

// The first byte alone fixes the length, so receive can step over an unknown or dropped command
// and still find the start of the next one.
int frameLength(std::uint8_t code) {
    if (code <= 20) return 1;
    if (code <= 50) return 2;
    if (code <= 100) return 3;
    if (code <= 150) return 4;
    return 5;
}

Instrument::Instrument(InstrumentConfig config)
    : m_config(std::move(config)), m_faults(m_config.faults, m_config.seed) {
    UnitProfile unit = m_config.nominalUnit ? UnitProfile::nominal() : UnitProfile::fromSeed(m_config.seed);
    m_frontEnd = std::make_unique<FrontEnd>(unit, m_config.seed, m_config.noiseCodes, m_config.probeCompensation);
    for (int ch = 1; ch <= 2; ++ch) m_frontEnd->attach(ch, m_config.inputs[ch - 1]);
    // The acquisition works on the front end, so that has to exist first. The clock scale then
    // goes back the other way, which makes the CAL generator share the unit's oscillator error.
    m_acquisition = std::make_unique<Acquisition>(*m_frontEnd, firmwareVersion(), unit.clockError);
    m_frontEnd->setClockScale(m_acquisition->clockScale());
    EepromBytes initial = m_config.uncalibrated ? erasedRecord() : factoryRecord(unit);
    if (!m_config.eepromFile.empty()) m_eeprom = Eeprom::withFile(m_config.eepromFile, initial, m_setupError);
    // Without a file, or when the file gave no memory, the record lives in RAM. From here on
    // m_eeprom holds a value, which the commands that dereference it rely on.
    if (!m_eeprom) m_eeprom.emplace(initial);
}

void Instrument::powerCycle() {
    m_armed = false;
    m_roll.stop();
    m_pending.clear();
    m_output.clear();
}

void Instrument::report(const std::string& message) const {
    if (m_config.log)
        m_config.log(message);
    else
        std::cerr << "quarnix-emulator: " << message << std::endl;
}

void Instrument::receive(const std::vector<std::uint8_t>& bytes, std::int64_t nowNs) {
    // Roll samples that were due before these bytes arrived must be queued ahead of the replies,
    // or the output would be out of time order.
    advanceTo(nowNs);
    const std::vector<std::uint8_t> arrived = m_faults.filterIncoming(bytes);
    m_pending.insert(m_pending.end(), arrived.begin(), arrived.end());
    std::size_t used = 0;
    while (used < m_pending.size()) {
        auto length = static_cast<std::size_t>(frameLength(m_pending[used]));
        // An incomplete frame stays in m_pending for the next call. Code 67 needs three bytes, so
        // 67 and 5 alone wait until the value byte arrives.
        if (m_pending.size() - used < length) break;
        std::vector<std::uint8_t> frame(m_pending.begin() + used, m_pending.begin() + used + length);
        used += length;
        // A command that the fault model refuses has already been consumed, so it gets no reply
        // and the frames after it stay aligned.
        if (m_faults.acceptCommand()) execute(frame, m_now);
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + used);
}

// A late call catches up sample by sample, and each sample keeps the time it was due instead of
// the time of the call. Model time never runs backwards: an earlier nowNs leaves m_now as it is.
void Instrument::advanceTo(std::int64_t nowNs) {
    double t = toSeconds(nowNs);
    while (m_roll.running() && m_roll.nextSampleTime() <= t) {
        double sampleTime = m_roll.nextSampleTime();
        auto sample = m_roll.takeSample(*m_frontEnd);
        send(sampleTime, {sample.begin(), sample.end()});
        ++m_tally.rollSamples;
    }
    if (t > m_now) m_now = t;
}

std::optional<std::int64_t> Instrument::nextOutputNs() const {
    if (!m_roll.running() || m_faults.linkDead() || m_faults.muted()) return std::nullopt;
    return toNs(m_roll.nextSampleTime());
}

std::vector<TimedBytes> Instrument::takeOutput() {
    std::vector<TimedBytes> out(m_output.begin(), m_output.end());
    m_output.clear();
    return out;
}

// The plan outlives its record, so the armed flag decides whether it still counts. A trigger shows
// up here once arming or a poll has put it into the plan.
std::optional<std::int64_t> Instrument::recordReadyNs() const {
    if (!m_armed || !m_plan.triggered) return std::nullopt;
    return toNs(m_plan.readyTime);
}

void Instrument::send(double t, std::vector<std::uint8_t> bytes) {
    // The fault model may swallow the whole message, and an empty entry is not queued.
    auto passed = m_faults.filter(bytes);
    if (!passed.empty()) m_output.push_back(TimedBytes{toNs(t), std::move(passed)});
}

void Instrument::execute(const std::vector<std::uint8_t>& frame, double t) {
    ++m_commandsExecuted;
    std::uint8_t code = frame[0];
    // Parameters that a short frame does not carry read as 0, so code 9, a single byte, arms with
    // p1 = 0.
    int p1 = frame.size() > 1 ? frame[1] : 0;
    int p2 = frame.size() > 2 ? frame[2] : 0;
    switch (code) {
        case 1:
            ack(t, code);
            return;
        case 4:
            send(t, {'Q', 'U', 'A', 'R', 'N', 'I', 'X'});
            return;
        case 5:
            send(t, {static_cast<std::uint8_t>(m_config.firmwareMajor),
                     static_cast<std::uint8_t>(m_config.firmwareMinor)});
            return;
        case 6:
            m_armed = false;
            m_roll.stop();
            ack(t, code);
            return;
        case 7:
            readConverters(t);
            return;
        case 9:
        case 37:
            m_plan = m_acquisition->arm(t, code == 37, p1);
            m_armed = true;
            ack(t, code);
            return;
        case 10: {
            ack(t, code);
            const EepromBytes& bytes = m_eeprom->bytes();
            send(t, {bytes.begin(), bytes.end()});
            return;
        }
        case 23:
            poll(t);
            return;
        case 34:
        case 35:
        case 36:
            ack(t, code);
            // Codes 34 to 36 fetch blocks 1 to 3; block 0 went out with the poll reply.
            sendBlock(code - 33, t);
            return;
        case 63:
            m_armed = false;
            m_roll.stop();
            // The ack is queued before the stream starts, so it precedes the first sample.
            ack(t, code);
            m_roll.start(t, m_acquisition->sampleClockSeconds(), 256 * p1 + p2, m_config.faults.rollSpeedup);
            return;
        case 67:
            m_eeprom->write(p1, static_cast<std::uint8_t>(p2));
            ack(t, code);
            return;
        case 69: {
            // A register that was never written is created here with the value 0.
            std::uint16_t value = m_registers[256 * p1 + p2];
            send(t, {hi(value), lo(value)});
            return;
        }
        case 151:
            m_registers[256 * p1 + p2] = static_cast<std::uint16_t>(256 * frame[3] + frame[4]);
            ack(t, code);
            return;
        default:
            // A known setting is acknowledged even if its value was limited or ignored. An unknown
            // code gets no answer, only a diagnostic.
            if (executeSetting(code, p1, p2, t)) {
                ack(t, code);
                return;
            }
            report("ignored unknown command code " + std::to_string(code));
    }
}

// Commands that only change a setting and answer with an ack.
bool Instrument::executeSetting(std::uint8_t code, int p1, int p2, double t) {
    AcquisitionSettings& s = m_acquisition->settings();
    // Two-byte values arrive high byte first: 231 and 50 make 256 * 231 + 50 = 59186, the power-up
    // generator period.
    int word = 256 * p1 + p2;
    // Working on a copy lets codes 38, 64 and 65 change one field each and keep the other two.
    Generator generator = m_frontEnd->generator();
    switch (code) {
        case 21:
            s.triggerSource = p1 <= 2 ? p1 : 0;
            break;
        case 22:
            s.slope = p1;
            break;
        case 24:
            s.timeBaseIndex = p1 <= 20 ? p1 : 20;
            break;
        case 25:
            s.noiseReject = p1 != 0;
            break;
        case 26:
            s.fineDelay = p1;
            break;
        case 29:
            s.preTrigger = p1 != 0;
            break;
        case 30:
            s.prescalerCode = p1 & 3;
            break;
        case 41:
            s.edgeMode = p1;
            break;
        case 42:
            // Six-bit two's complement: 63 is -1, 1 is +1.
            s.oscTune = (p1 & 0x3F) >= 32 ? (p1 & 0x3F) - 64 : (p1 & 0x3F);
            // The tuning alters the clock scale, and the front end holds its own copy, which would
            // go stale without this.
            m_frontEnd->setClockScale(m_acquisition->clockScale());
            break;
        case 38:
            generator.prescalerExponent = p1 & 0x0F;
            m_frontEnd->setGenerator(generator);
            break;
        case 64:
            generator.period = word;
            m_frontEnd->setGenerator(generator);
            break;
        case 65:
            generator.duty = word;
            m_frontEnd->setGenerator(generator);
            break;
        case 51:
            s.level = word & 0x3FF;
            break;
        case 52:
            // The front end indexes its arrays with channel - 1 unchecked, so other channel
            // numbers must stop here.
            if (p1 == 1 || p1 == 2) m_frontEnd->setGainRow(p1, p2);
            break;
        case 54:
            m_frontEnd->writeDacWord(static_cast<std::uint16_t>(word));
            break;
        case 59:
            s.coarseDelay = word;
            break;
        case 61:
            s.period = word;
            break;
        case 62:
            s.postTriggerCount = word;
            break;
        case 66:
            if (p1 == 1 || p1 == 2) m_frontEnd->setDcCoupling(p1, p2 != 0);
            break;
        default:
            return false;
    }
    (void)t;
    return true;
}

// Answers a single 0 until the trigger was found and the last sample's time has passed. Then the
// reply is 1, the position word with its high byte first, and block 0.
void Instrument::poll(double t) {
    if (m_armed) m_acquisition->update(m_plan, t);
    if (!m_armed || !m_plan.triggered || t < m_plan.readyTime) {
        send(t, {0});
        return;
    }
    // Disarming hands out each record once, and later polls answer 0 until the next arming. The
    // bytes stay in m_record for sendBlock.
    m_armed = false;
    m_record = m_acquisition->recordBytes(m_plan);
    m_recordSamplingNs = toNs(m_plan.readyTime - m_plan.armTime);
    std::uint16_t position = m_acquisition->positionWord(m_plan);
    std::vector<std::uint8_t> reply{1, hi(position), lo(position)};
    std::size_t block = 2 * static_cast<std::size_t>(blockLength());
    reply.insert(reply.end(), m_record.begin(), m_record.begin() + static_cast<std::ptrdiff_t>(block));
    send(t, std::move(reply));
}

void Instrument::sendBlock(int block, double t) {
    std::size_t length = 2 * static_cast<std::size_t>(blockLength());
    // Before a record exists the host still gets a full block, filled with zeros, so the reply
    // length does not depend on the state. With a blockLength() of 256, block 2 covers bytes 1024
    // to 1535.
    std::vector<std::uint8_t> bytes(length, 0);
    std::size_t start = static_cast<std::size_t>(block) * length;
    if (m_record.size() >= start + length) {
        bytes.assign(m_record.begin() + static_cast<std::ptrdiff_t>(start),
                     m_record.begin() + static_cast<std::ptrdiff_t>(start + length));
        if (block == 3) tallyRecord();
    }
    send(t, std::move(bytes));
}

void Instrument::tallyRecord() {
    // The sampling time is taken out on first use, so fetching block 3 again does not count the
    // record twice.
    if (!m_recordSamplingNs) return;
    const std::int64_t ns = *m_recordSamplingNs;
    m_recordSamplingNs.reset();
    // True for the first record since the extremes were restarted. After a restart at 5 records,
    // the sixth sets both extremes to its own time, whatever they held before.
    const bool first = m_tally.records == m_extremesFrom;
    m_tally.shortestSamplingNs = first ? ns : std::min(m_tally.shortestSamplingNs, ns);
    m_tally.longestSamplingNs = first ? ns : std::max(m_tally.longestSamplingNs, ns);
    m_tally.samplingNs += ns;
    ++m_tally.records;
}

void Instrument::readConverters(double t) {
    ack(t, 7);
    // Left-justified 10-bit conversions in 16-bit words.
    int ch1 = m_frontEnd->reading10(1, t) << 6;
    // Both channels convert at the same instant. A full-scale 1023 becomes 65472, sent as 255 and
    // 192.
    int ch2 = m_frontEnd->reading10(2, t) << 6;
    send(t, {hi(ch1), lo(ch1), hi(ch2), lo(ch2)});
}

}  // namespace quarnix::emulator
