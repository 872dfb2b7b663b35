#include "link/quarnix_startup.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "platform/timing.h"
#include "program.h"
#include "util/number_format.h"

namespace quarnix {

namespace {

constexpr char kUsbTtyPrefix[] = "/dev/ttyUSB";
// The number of a chosen device that is no /dev/ttyUSBk: beyond any the COM list offers.
constexpr int kChosenPortNo = 1000;

}  // namespace

void Quarnix_Startup::Main() {
    m_prog.Exiting = false;
    m_prog.SuppressPlot = true;
    m_prog.frmAbout.lblVersion.setCaption(frmAbout::kVersionText);
    m_prog.StartupScreen.Show();
    m_prog.Events.Yield();
    SetTimerResolution(m_prog.SystemClock, GetFinestTimerResolution(m_prog.SystemClock));
    // Loading the window restores its defaults once; start-up does it again, as it always has.
    m_prog.LevelCompensation.Load();
    m_prog.LevelCompensation.RestoreDefaults();
    FindInstrument();
    setStatus("Initializing GUI...");
    m_prog.MainPanel.Init();
    m_prog.StartupScreen.Hide();
    m_prog.MainPanel.Show();
    if (!m_prog.Link.Connected()) m_prog.MainPanel.Watch.Start();
}

void Quarnix_Startup::setStatus(const std::string& text) { m_prog.StartupScreen.SetStatus(text); }

std::string Quarnix_Startup::Probe(const SerialDevice& device) {
    SerialPort& port = m_prog.Port;
    if (port.IsOpen()) port.Close();
    m_lastProbeOpened = port.Open(device.path);
    if (!m_lastProbeOpened) {
        m_prog.DiagnosticLog.Add("probe " + device.path + ": could not open it");
        return {};
    }
    port.DiscardInput();
    port.Write({4});
    const std::vector<std::uint8_t> bytes = collectReply(sizeof kIdentity - 1);
    port.Close();
    const std::string answer(bytes.begin(), bytes.end());
    m_prog.DiagnosticLog.Add("probe " + device.path + ": " +
                             (answer.empty() ? std::string("no answer")
                                             : "answered " + std::to_string(answer.size()) + " bytes" +
                                                   (answer == kIdentity ? " (the instrument)" : "")));
    return answer;
}

std::vector<std::uint8_t> Quarnix_Startup::collectReply(std::size_t complete) {
    SerialPort& port = m_prog.Port;
    Clock& clock = m_prog.SystemClock;
    if (!m_prompt) {
        clock.SleepMilliseconds(kProbeWaitMs);
        return port.Read(port.BytesWaiting());
    }
    const std::int64_t deadline = clock.NowNanoseconds() + std::int64_t{kProbeWaitMs} * 1'000'000;
    for (std::int64_t now = clock.NowNanoseconds(); now < deadline && port.BytesWaiting() < complete;
         now = clock.NowNanoseconds()) {
        // A port that cannot wait by itself is given a millisecond at a time.
        if (!port.WaitForIncoming((deadline - now) / 1000)) clock.SleepMilliseconds(1);
    }
    return port.Read(port.BytesWaiting());
}

Quarnix_Startup::ProbeOutcome Quarnix_Startup::ProbeCandidate(const SerialDevice& device) {
    return probeWithLatency(device, true);
}

Quarnix_Startup::ProbeOutcome Quarnix_Startup::ProbeChosen(const SerialDevice& device) {
    return probeWithLatency(device, false);
}

Quarnix_Startup::ProbeOutcome Quarnix_Startup::probeWithLatency(const SerialDevice& device, bool skipWithoutTimer) {
    DeviceFinder& finder = m_prog.Devices;
    // A bridge without a readable latency timer is not installed as a serial port: skip it.
    // The named device is no bridge and has no timer; it is probed as it is.
    std::optional<int> latency;
    if (device.isUsbBridge) {
        latency = finder.ReadLatencyTimer(device);
        if (!latency && skipWithoutTimer) return ProbeOutcome::Skipped;
    }
    if (latency) finder.WriteLatencyTimer(device, kProbeLatencyMs);
    if (Probe(device) == kIdentity) return ProbeOutcome::Answered;
    if (latency) finder.WriteLatencyTimer(device, *latency);
    return m_lastProbeOpened ? ProbeOutcome::Silent : ProbeOutcome::CannotOpen;
}

void Quarnix_Startup::setInstrumentLatency(const SerialDevice& device) {
    if (!device.isUsbBridge) return;
    DeviceFinder& finder = m_prog.Devices;
    const std::optional<int> latency = finder.ReadLatencyTimer(device);
    if (latency && *latency != kProbeLatencyMs) finder.WriteLatencyTimer(device, kProbeLatencyMs);
}

void Quarnix_Startup::noteOpenFailure(const SerialDevice& device) {
    m_prog.Doctor.Note(device, m_prog.Devices.CheckAccess(device), m_prog.Devices.LockHolder(device));
}

std::optional<SerialDevice> Quarnix_Startup::probeFoundDevices() {
    for (const SerialDevice& device : m_prog.Devices.FindDevices(kVendorId, kProductId)) {
        const ProbeOutcome outcome = ProbeCandidate(device);
        // The discovery's one probe of this device: the watch leaves it alone from now on.
        if (outcome != ProbeOutcome::CannotOpen)
            m_prog.MainPanel.Watch.NoteProbed(device, outcome == ProbeOutcome::Answered);
        if (outcome != ProbeOutcome::Skipped) m_prog.ComPortNo = device.portNo;
        if (outcome == ProbeOutcome::Answered) return device;
        if (outcome == ProbeOutcome::CannotOpen) noteOpenFailure(device);
    }
    // The banner and its Details say it; the main window opens all the same.
    m_prog.Doctor.TellNoted();
    return std::nullopt;
}

void Quarnix_Startup::FindInstrument() {
    setStatus("Looking for scope...");
    // Without an instrument the main window opens all the same: its banner says so, the watch
    // connects one as soon as it is plugged in, and Comm Setup lets the user name a device.
    std::optional<SerialDevice> device = probeFoundDevices();
    if (device && !connect(*device, false)) {
        setNoInstrument();
        device.reset();
    } else if (!device) {
        setNoInstrument();
    }
    fixRecordGeometry();

    SignalGen& generator = m_prog.SignalGen;
    if (!generator.Loaded()) {
        // Loading the window sets 2000 Hz and 50 % and sends them.
        generator.Load();
    } else {
        generator.FreqVal = 2000;
        generator.DutyVal = 50;
        generator.UpdateFrequencyAndDuty(false);
    }
    if (device && !m_prog.Link.LinkLost()) m_prog.Link.ConnectionEstablished(*device);
}

bool Quarnix_Startup::Reconnect(const SerialDevice& device) {
    const int firmwareBefore = m_prog.FirmwareVersion;
    m_prog.ComPortNo = device.portNo;
    if (!connect(device, true)) {
        setNoInstrument();
        fixRecordGeometry();
        return false;
    }
    fixRecordGeometry();
    if (m_prog.FirmwareVersion != firmwareBefore) m_prog.MainPanel.ApplyRecordGeometry();
    // The setting the user left the generator at, not the start-up default.
    m_prog.SignalGen.UpdateFrequencyAndDuty(false);
    if (m_prog.Link.LinkLost()) {
        setNoInstrument();
        return false;
    }
    m_prog.Link.ConnectionEstablished(device);
    return true;
}

SerialDevice Quarnix_Startup::ChosenDevice(const std::string& path) {
    SerialDevice device{path, kChosenPortNo, true};
    // /dev/ttyUSBk is COM k + 1, as discovery numbers it.
    const std::string digits = path.rfind(kUsbTtyPrefix, 0) == 0 ? path.substr(std::strlen(kUsbTtyPrefix)) : "";
    if (!digits.empty() && digits.size() < 4 && std::all_of(digits.begin(), digits.end(), ::isdigit))
        device.portNo = std::stoi(digits) + 1;
    // Only a bridge has a latency timer; anything else is probed as it is.
    device.isUsbBridge = m_prog.Devices.ReadLatencyTimer(device).has_value();
    return device;
}

std::string Quarnix_Startup::ConnectChosen(const std::string& path) {
    if (m_prog.Link.Connected()) return "The oscilloscope is connected already.";
    const SerialDevice device = ChosenDevice(path);
    // The user's choice is probed whatever was said of the device before, and counts as its probe.
    const ProbeOutcome outcome = ProbeChosen(device);
    if (outcome != ProbeOutcome::CannotOpen)
        m_prog.MainPanel.Watch.NoteProbed(device, outcome == ProbeOutcome::Answered);
    switch (outcome) {
        case ProbeOutcome::Answered:
            if (!Reconnect(device)) return "The oscilloscope on " + path + " stopped answering while connecting.";
            m_prog.ChosenDevice = device;
            return {};
        case ProbeOutcome::Silent:
        case ProbeOutcome::Skipped:
            return path + " does not answer as a Quarnix II oscilloscope.";
        case ProbeOutcome::CannotOpen:
            break;
    }
    SerialDevice named = device;
    // Named by the user: a missing path is told as such.
    named.isUsbBridge = false;
    const std::optional<std::string> why = ConnectionDoctor::Diagnosis(named, m_prog.Devices.CheckAccess(device));
    return why ? *why : "Cannot open " + path + ".";
}

bool Quarnix_Startup::connect(const SerialDevice& device, bool again) {
    CommandLink& link = m_prog.Link;
    setInstrumentLatency(device);
    if (!m_prog.Port.Open(device.path)) return false;
    link.BeginConnection(again);
    m_prog.CommSetupForm.SelectPort(m_prog.ComPortNo);
    link.SendCommand(6);
    link.SendCommand(1);
    if (link.LinkLost()) return false;
    readFirmwareVersion();
    m_prog.frmAbout.LblScopeFirmware.setCaption(m_prog.FirmwareLabel);
    setStatus("Found scope, reading cal values...");

    LevelCompensation& comp = m_prog.LevelCompensation;
    comp.InitialLoad = true;
    const bool loaded = comp.LoadValues();
    comp.InitialLoad = false;
    if (!loaded || link.LinkLost()) return false;
    m_prog.frmAbout.LblScopeSerial.setCaption("Scope Serial# " + comp.SerialNumber.Text());
    // A device named by its path (an emulator, a renamed link) has a made-up number; saved, it
    // would be offered as the COM port at the next start without it.
    if (device.isUsbBridge) m_prog.Settings.Set("ComPort", "PortNo", std::to_string(m_prog.ComPortNo));
    return true;
}

void Quarnix_Startup::readFirmwareVersion() {
    m_prog.FirmwareMajor = 1;
    m_prog.FirmwareMinor = 0;
    // Sent directly: the version bytes come without an ack.
    SerialPort& port = m_prog.Port;
    if (port.Write({5})) {
        const std::vector<std::uint8_t> bytes = collectReply(2);
        if (bytes.size() == 2) {
            m_prog.FirmwareMajor = bytes[0];
            m_prog.FirmwareMinor = bytes[1];
        }
    }
    m_prog.FirmwareLabel =
        "Scope Firmware Version V" + std::to_string(m_prog.FirmwareMajor) + "." + std::to_string(m_prog.FirmwareMinor);
}

void Quarnix_Startup::setNoInstrument() {
    // As after a lost link: what needs the instrument refuses until one answers.
    m_prog.SignalGen.ShowConnected(false);
    if (m_prog.Port.IsOpen()) m_prog.Port.Close();
    m_prog.MainPanel.RunScan.setEnabled(false);
    m_prog.ComPortNo = -1;
    m_prog.FirmwareMajor = 0;
    m_prog.FirmwareMinor = 0;
    m_prog.FirmwareLabel = "Scope Firmware Version n/a";
    m_prog.frmAbout.LblScopeFirmware.setCaption(m_prog.FirmwareLabel);
    m_prog.LevelCompensation.InitialLoad = false;
    m_prog.frmAbout.LblScopeSerial.setCaption("Scope Serial# n/a");
}

void Quarnix_Startup::fixRecordGeometry() {
    m_prog.FirmwareVersion = m_prog.FirmwareMajor * 100 + m_prog.FirmwareMinor;
    const bool newFirmware = m_prog.FirmwareVersion >= 107;
    m_prog.BlockLength = newFirmware ? 205 : 220;
    m_prog.ValidPoints = newFirmware ? 810 : 880;
    m_prog.RecordPoints = 4 * m_prog.BlockLength;
}

}  // namespace quarnix
