#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emulator/acquisition.h"
#include "emulator/eeprom.h"
#include "emulator/front_end.h"
#include "emulator/output_faults.h"
#include "emulator/roll_stream.h"

namespace quarnix::emulator {

struct InstrumentConfig {
    int firmwareMajor = 1;
    int firmwareMinor = 7;
    std::array<ProbeInput, 2> inputs{ProbeInput{SignalSource::sine(1000.0, 2.0), 1.0, true},
                                     ProbeInput{SignalSource::cal(), 1.0, true}};
    double probeCompensation = 1.0;  // a 1:10 probe on CAL: above 1 overshoots, below 1 rounds the edges
    std::uint64_t seed = 1;
    bool nominalUnit = false;   // a unit without gain, offset or clock errors
    double noiseCodes = 0.3;    // converter noise, rms, in 8-bit codes
    bool uncalibrated = false;  // the memory holds no record (all bytes 255)
    std::string eepromFile;     // keeps the memory across runs
    FaultConfig faults;
    // Diagnostics such as ignored command codes; standard error when empty.
    std::function<void(const std::string&)> log;
};

// Bytes the firmware hands to its UART at an instant (nanoseconds on the clock the model is given).
struct TimedBytes {
    std::int64_t timeNs = 0;
    std::vector<std::uint8_t> bytes;
};

// Bytes in a command frame: 1 for codes 1..20, 2 up to 50, 3 up to 100, 4 up to 150, 5 above.
int frameLength(std::uint8_t code);

// What the instrument has delivered since it started, for benches that check a client's rate
// against what really crossed the wire.
struct Tally {
    // Records whose last block was sent, and the time each took from its arming until its last
    // sample was taken (trigger wait included): in sum, and the extremes since they were restarted.
    std::int64_t records = 0;
    std::int64_t samplingNs = 0;
    std::int64_t shortestSamplingNs = 0;
    std::int64_t longestSamplingNs = 0;
    std::int64_t rollSamples = 0;
};

// The instrument's firmware as a deterministic model behind the wire protocol. It runs on the time
// it is given: commands are executed at the instant they arrive, time-dependent output (the roll
// stream) is produced as time advances, and a record is only ready once its samples were taken.
class Instrument {
public:
    explicit Instrument(InstrumentConfig config = {});

    // Host bytes that arrived at nowNs; complete frames are executed at once.
    void receive(const std::vector<std::uint8_t>& bytes, std::int64_t nowNs);
    // Lets time-dependent output catch up to nowNs.
    void advanceTo(std::int64_t nowNs);
    // When advanceTo will next produce output by itself (a roll sample), if ever.
    std::optional<std::int64_t> nextOutputNs() const;
    // Everything produced since the last call, in time order.
    std::vector<TimedBytes> takeOutput();

    bool linkDead() const { return m_faults.linkDead(); }
    bool muted() const { return m_faults.muted(); }
    // Faults brought on while it runs (see OutputFaults).
    void muteNow() { m_faults.muteNow(); }
    void dieAfterMoreBytes(std::int64_t bytes) { m_faults.dieAfterMoreBytes(bytes); }
    // Power lost and back (the USB cable pulled and plugged in again): acquisition and roll stream
    // stop, a frame half received and output not yet sent are gone; the memory keeps its record.
    void powerCycle();
    // Why the EEPROM file could not be used (the memory then lives in RAM only).
    const std::string& setupError() const { return m_setupError; }

    // What the simulated user does and what tests inspect.
    void attach(int channel, ProbeInput input) { m_frontEnd->attach(channel, std::move(input)); }
    void setProbe(int channel, double factor) { m_frontEnd->setProbeFactor(channel, factor); }
    // The cable turns flaky (or sound again, with 0): host bytes are lost on their way in.
    void setHostDropPerMille(int perMille) { m_faults.setHostDropPerMille(perMille); }
    // The line turns noisy on the way out (garbage and lost bytes per mille; 0 0 is sound).
    void setOutputPerMille(int garbagePerMille, int dropPerMille) {
        m_faults.setOutputPerMille(garbagePerMille, dropPerMille);
    }
    void injectAfterMoreBytes(std::int64_t bytes, int drop, std::vector<std::uint8_t> insert) {
        m_faults.injectAfterMoreBytes(bytes, drop, std::move(insert));
    }
    const FrontEnd& frontEnd() const { return *m_frontEnd; }
    const Acquisition& acquisition() const { return *m_acquisition; }
    const UnitProfile& unit() const { return m_frontEnd->unit(); }
    const EepromBytes& eeprom() const { return m_eeprom->bytes(); }
    int firmwareVersion() const { return 100 * m_config.firmwareMajor + m_config.firmwareMinor; }
    int blockLength() const { return m_acquisition->blockLength(); }
    bool armed() const { return m_armed; }
    bool rolling() const { return m_roll.running(); }
    std::optional<std::int64_t> recordReadyNs() const;
    std::int64_t commandsExecuted() const { return m_commandsExecuted; }
    const Tally& tally() const { return m_tally; }
    // The shortest and longest sampling times start again from the next record.
    void restartTallyExtremes() { m_extremesFrom = m_tally.records; }

private:
    void execute(const std::vector<std::uint8_t>& frame, double t);
    bool executeSetting(std::uint8_t code, int p1, int p2, double t);
    void poll(double t);
    void sendBlock(int block, double t);
    void tallyRecord();
    void readConverters(double t);
    void send(double t, std::vector<std::uint8_t> bytes);
    void ack(double t, std::uint8_t code) { send(t, {code}); }
    void report(const std::string& message) const;

    InstrumentConfig m_config;
    std::unique_ptr<FrontEnd> m_frontEnd;
    std::unique_ptr<Acquisition> m_acquisition;
    std::optional<Eeprom> m_eeprom;
    std::string m_setupError;
    OutputFaults m_faults;
    RollStream m_roll;
    RecordPlan m_plan;
    bool m_armed = false;
    std::vector<std::uint8_t> m_record;
    std::map<int, std::uint16_t> m_registers;
    std::vector<std::uint8_t> m_pending;
    std::deque<TimedBytes> m_output;
    double m_now = 0.0;
    std::int64_t m_commandsExecuted = 0;
    Tally m_tally;
    std::int64_t m_extremesFrom = 0;
    // Sampling time of the record being read out; tallied once, when its last block goes.
    std::optional<std::int64_t> m_recordSamplingNs;
};

}  // namespace quarnix::emulator
