/*
 * Drives reconnection from a timer: Tick checks that the program is idle, forgets devices that
 * have gone and hands the others in turn to look, which probes and connects. Two maps carry what
 * earlier ticks learned about a path: the countdown to the next probe of a silent device, and the
 * last reason an open failed. Stop clears both.
 */
#include "link/instrument_watch.h"

#include <set>
#include <vector>

#include "link/quarnix_startup.h"
#include "program.h"

namespace quarnix {

InstrumentWatch::InstrumentWatch(Program& prog, ui::Timer& timer) : m_prog(prog), m_timer(timer) {
    m_timer.setInterval(kIntervalMilliseconds);
    m_timer.setTimerEnabled(false);
    m_timer.OnTimer = [this] { Tick(); };
}

void InstrumentWatch::Start() { m_timer.setTimerEnabled(true); }

// Forgetting both maps lets the next watch probe at its first idle tick, with no countdown left
// over.
void InstrumentWatch::Stop() {
    m_timer.setTimerEnabled(false);
    m_silent.clear();
    m_refused.clear();
}

bool InstrumentWatch::Watching() const { return m_timer.Running(); }

bool InstrumentWatch::idle() const {
    const MainPanel& panel = m_prog.MainPanel;
    // Not before start-up has shown the main window, nor once it has gone.
    if (!panel.Visible() || m_prog.Exiting) return false;
    if (panel.ScanRunning || panel.ScopeAcquisition.LoopActive()) return false;
    if (m_prog.Link.InExchange() || m_prog.LevelCompensation.Procedure().Running()) return false;
    if (m_prog.Dlg.ModalOpen()) return false;
    for (ui::Form* form : m_prog.Forms()) {
        if (form->Visible() && form->Modal()) return false;
    }
    return true;
}

void InstrumentWatch::Tick() {
    // A probe or the connection steps may yield; a tick inside them must not start another.
    if (m_looking || m_prog.Link.Connected() || !idle()) return;
    m_looking = true;
    const std::vector<SerialDevice> devices =
        m_prog.Devices.FindDevices(Quarnix_Startup::kVendorId, Quarnix_Startup::kProductId);
    std::set<std::string> present;
    for (const SerialDevice& device : devices) present.insert(device.path);
    // A path that is gone loses its history, so a device plugged in again is probed without delay
    // and its first refusal is again kept quiet.
    std::erase_if(m_silent, [&](const auto& entry) { return !present.count(entry.first); });
    std::erase_if(m_refused, [&](const auto& entry) { return !present.count(entry.first); });
    for (const SerialDevice& device : devices) {
        if (look(device)) break;
    }
    m_looking = false;
}

bool InstrumentWatch::look(const SerialDevice& device) {
    auto silent = m_silent.find(device.path);
    // The count starts at 5 and drops before the test: four ticks give 4, 3, 2 and 1 and skip the
    // device, the fifth gives 0 and probes it.
    if (silent != m_silent.end() && --silent->second > 0) return false;
    Quarnix_Startup startup(m_prog);
    switch (startup.ProbeCandidate(device)) {
        case Quarnix_Startup::ProbeOutcome::Answered:
            m_silent.erase(device.path);
            m_refused.erase(device.path);
            return startup.Reconnect(device);
        case Quarnix_Startup::ProbeOutcome::Silent:
            m_silent[device.path] = kSilentRetryTicks;
            m_refused.erase(device.path);
            return false;
        case Quarnix_Startup::ProbeOutcome::CannotOpen:
            noteAccessProblem(device);
            return false;
        case Quarnix_Startup::ProbeOutcome::Skipped:
            break;
    }
    return false;
}

void InstrumentWatch::noteAccessProblem(const SerialDevice& device) {
    const DeviceAccess access = m_prog.Devices.CheckAccess(device);
    auto refused = m_refused.find(device.path);
    // Compared before the new reason is stored. PermissionDenied at two probes running is told at
    // the second; PermissionDenied and then Busy is not told until Busy comes again.
    const bool again = refused != m_refused.end() && refused->second == access;
    m_refused[device.path] = access;
    if (!again) return;
    m_prog.Doctor.Note(device, access);
    m_prog.Doctor.TellNoted();
}

}  // namespace quarnix
