#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/device_finder.h"

namespace quarnix {

class Program;

// The start-up sequence: splash window, default compensation values, discovery of the
// instrument (the named device and the USB bridges), its identity, firmware version and
// compensation record, the record geometry, the generator's first setting, and the main window,
// which opens also without an instrument. Also the connection steps of a later connection, found
// by the watch or chosen in Comm Setup.
class Quarnix_Startup {
public:
    static constexpr std::uint16_t kVendorId = 0x0403;
    static constexpr std::uint16_t kProductId = 0x6015;
    static constexpr char kIdentity[] = "QUARNIX";
    // The bridge's latency timer while probing, and for the instrument's port afterwards.
    static constexpr int kProbeLatencyMs = 2;
    static constexpr int kProbeWaitMs = 30;

    enum class ProbeOutcome { Answered, Silent, CannotOpen, Skipped };

    explicit Quarnix_Startup(Program& prog) : m_prog(prog) {}

    // The entry procedure: runs everything up to the shown main window.
    void Main();
    // Discovery, connection and identity read-out.
    void FindInstrument();
    // Opens the device, sends the identification byte 4, waits 30 ms without yielding and returns
    // what arrived; the port is closed again. A port that cannot be opened gives "".
    std::string Probe(const SerialDevice& device);
    // From now on a probe and the version read end as soon as their whole reply is in, instead of
    // waiting out the 30 ms: what the watch uses, so that a replugged unit is running again at once.
    void AnswerPromptly() { m_prompt = true; }
    // The probe of a discovered device: a bridge's latency timer is set to 2 ms for it and put back
    // unless the device answered; a bridge without a readable timer (no serial port) is skipped.
    ProbeOutcome ProbeCandidate(const SerialDevice& device);
    // The probe of a device the user chose (typed number, path, Comm Setup): the same, except that
    // a device without a readable latency timer is probed as it is.
    ProbeOutcome ProbeChosen(const SerialDevice& device);
    // The connection steps for a device that has just answered, after a lost link or a start
    // without an instrument: stop, version and record geometry, compensation record, the
    // generator's current setting; the windows hear of it. False (without another message) when
    // the link broke on the way.
    bool Reconnect(const SerialDevice& device);
    // The device at a path the user gave in Comm Setup: its port number (COM k + 1 for
    // /dev/ttyUSBk) and whether it is a bridge with a latency timer.
    SerialDevice ChosenDevice(const std::string& path);
    // Probes the device at that path and connects when it answers; empty then, else why not.
    std::string ConnectChosen(const std::string& path);

private:
    // The device that answered "QUARNIX", if any; ComPortNo holds the last port tried.
    std::optional<SerialDevice> probeFoundDevices();
    // Opens the instrument's port and reads version, record and serial number; false when the
    // link was lost on the way.
    // `again`: a reconnection, whose failure is not told once more.
    bool connect(const SerialDevice& device, bool again);
    void readFirmwareVersion();
    void setNoInstrument();
    void fixRecordGeometry();
    void setStatus(const std::string& text);
    // After a probe that could not open its device: the connection doctor hears why.
    void noteOpenFailure(const SerialDevice& device);

    ProbeOutcome probeWithLatency(const SerialDevice& device, bool skipWithoutTimer);
    // The instrument's port gets the short latency timer, however it was chosen.
    void setInstrumentLatency(const SerialDevice& device);

    // What arrived within 30 ms of a request; with m_prompt, as soon as `complete` bytes are in.
    std::vector<std::uint8_t> collectReply(std::size_t complete);

    Program& m_prog;
    bool m_lastProbeOpened = false;
    bool m_prompt = false;
};

}  // namespace quarnix
