/*
 * Looks for the instrument while no link is up and connects to the first device that answers.
 * Start, device changes and the timer lead to look, which probes the listed devices one by one and
 * lets schedule decide whether the timer goes on. Paths kept in m_probed, m_own and m_refused
 * carry what earlier probes found from one look to the next. The m_looking flag keeps probes from
 * nesting.
 */
#include "link/instrument_watch.h"

#include <algorithm>
#include <set>
#include <vector>

#include "link/quarnix_startup.h"
#include "program.h"

namespace quarnix {

InstrumentWatch::InstrumentWatch(Program& prog, ui::Timer& timer) : m_prog(prog), m_timer(timer) {
    m_timer.setInterval(kIntervalMilliseconds);
    m_timer.setTimerEnabled(false);
    m_timer.OnTimer = [this] { Tick(); };
    // When this is false, no change notice can be relied on, and needsRetry keeps the timer
    // polling.
    m_notified = m_prog.Devices.WatchDevices([this](const DeviceChange& change) { OnDeviceChange(change); });
}

void InstrumentWatch::Start() {
    m_active = true;
    look();
}

// m_probed and m_own survive, so a device that stayed silent is still left alone when the watch
// starts again; only the count of refusals begins anew.
void InstrumentWatch::Stop() {
    m_active = false;
    m_changePending = false;
    m_refused.clear();
    schedule(false);
}

// Does not probe within the call: the first look comes with the timer, after the short interval.
void InstrumentWatch::OnLinkLost() {
    m_active = true;
    schedule(true);
}

void InstrumentWatch::OnLinkConnected(const SerialDevice& device) {
    m_own.insert(device.path);
    m_probed.insert(device.path);
    Stop();
}

// A device probed without an answer is not opened again until forget or forgetAbsent drops its
// path. One that answered before stays open to new probes.
bool InstrumentWatch::LeftAlone(const std::string& path) const { return m_probed.count(path) && !m_own.count(path); }

void InstrumentWatch::NoteProbed(const SerialDevice& device, bool answered) {
    m_probed.insert(device.path);
    if (answered) m_own.insert(device.path);
}

void InstrumentWatch::forget(const std::string& path) {
    m_probed.erase(path);
    m_own.erase(path);
    m_refused.erase(path);
}

void InstrumentWatch::OnDeviceChange(const DeviceChange& change) {
    // Bookkeeping even while connected: a bridge unplugged meanwhile is new when it comes back.
    forget(change.path);
    if (!m_active) return;
    // Set before look, so that a look turned away because the program is busy is retried after the
    // short interval.
    m_changePending = true;
    look();
}

// Forgets the device even when it then returns false for a busy program, so the next look takes it
// as new.
bool InstrumentWatch::ProbeAgain(const SerialDevice& device) {
    forget(device.path);
    if (m_looking || m_prog.Link.Connected() || !idle()) return false;
    m_looking = true;
    const bool connected = probe(device);
    m_looking = false;
    schedule(false);
    return connected;
}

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

void InstrumentWatch::Tick() { look(); }

void InstrumentWatch::look() {
    // A probe or the connection steps may yield; a look inside them must not start another.
    if (m_looking || !m_active || m_prog.Link.Connected()) return;
    if (!idle()) {
        schedule(m_changePending);
        return;
    }
    m_looking = true;
    // Cleared before the probes, not after: a change arriving while one yields sets it again, its
    // own look returns at once, and the schedule call at the end retries soon.
    m_changePending = false;
    std::vector<SerialDevice> devices =
        m_prog.Devices.FindDevices(Quarnix_Startup::kVendorId, Quarnix_Startup::kProductId);
    // A device chosen in Comm Setup is looked for too, though discovery may not list it.
    const std::optional<SerialDevice>& chosen = m_prog.ChosenDevice;
    if (chosen &&
        std::none_of(devices.begin(), devices.end(), [&](const SerialDevice& d) { return d.path == chosen->path; }))
        devices.push_back(*chosen);
    forgetAbsent(devices);
    m_namedListed = false;
    bool connected = false;
    for (const SerialDevice& device : devices) {
        // Counted before the skip below, so a named device counts even when it is left alone or
        // follows the one that connected.
        m_namedListed = m_namedListed || !device.isUsbBridge;
        if (connected || LeftAlone(device.path)) continue;
        connected = probe(device);
    }
    m_looking = false;
    if (!connected) schedule(m_changePending);
}

// Covers devices that went without a notice: a silent bridge missing from one listing is probed
// afresh when its path returns.
void InstrumentWatch::forgetAbsent(const std::vector<SerialDevice>& devices) {
    std::set<std::string> present;
    for (const SerialDevice& device : devices) present.insert(device.path);
    for (auto* paths : {&m_probed, &m_own}) {
        std::erase_if(*paths, [&](const std::string& path) { return !present.count(path); });
    }
    std::erase_if(m_refused, [&](const auto& entry) { return !present.count(entry.first); });
}

// True only when the device answered and Reconnect succeeded too. A device that cannot be opened
// is not entered in m_probed, so LeftAlone does not hold it back from the next look.
bool InstrumentWatch::probe(const SerialDevice& device) {
    Quarnix_Startup startup(m_prog);
    startup.AnswerPromptly();
    switch (startup.ProbeCandidate(device)) {
        case Quarnix_Startup::ProbeOutcome::Answered:
            m_probed.insert(device.path);
            // Recorded before Reconnect: should that fail, the entry in m_own keeps the timer
            // running for another try.
            m_own.insert(device.path);
            m_refused.erase(device.path);
            return startup.Reconnect(device);
        case Quarnix_Startup::ProbeOutcome::Silent:
        case Quarnix_Startup::ProbeOutcome::Skipped:
            m_probed.insert(device.path);
            m_refused.erase(device.path);
            return false;
        case Quarnix_Startup::ProbeOutcome::CannotOpen: {
            const DeviceAccess access = m_prog.Devices.CheckAccess(device);
            // A named device that is not there (yet) is no problem to tell about.
            if (access == DeviceAccess::Missing) {
                // Breaks the run of equal refusals, so the next one counts as the first.
                m_refused.erase(device.path);
            } else {
                noteAccessProblem(device, access);
            }
            return false;
        }
    }
    return false;
}

void InstrumentWatch::noteAccessProblem(const SerialDevice& device, DeviceAccess access) {
    // A freshly plugged bridge may get its rights a moment after it appears: told once it fails
    // the same way twice running.
    auto refused = m_refused.find(device.path);
    // Refusals Busy, PermissionDenied, PermissionDenied are noted at the third, the first that
    // equals the one before it.
    const bool again = refused != m_refused.end() && refused->second == access;
    m_refused[device.path] = access;
    if (!again) return;
    m_prog.Doctor.Note(device, access, m_prog.Devices.LockHolder(device));
    m_prog.Doctor.TellNoted();
}

// With notices working, a bridge that was merely silent needs no timer, since replugging it brings
// a change. Refused devices, named ones and those that answered before may become ready without
// one.
bool InstrumentWatch::needsRetry() const {
    if (!m_notified || m_namedListed || !m_refused.empty()) return true;
    return !m_own.empty();
}

// retrySoon shortens the interval and overrides needsRetry, but neither starts the timer when the
// watch is stopped or the link is up.
void InstrumentWatch::schedule(bool retrySoon) {
    const bool run = m_active && !m_prog.Link.Connected() && (retrySoon || needsRetry());
    m_timer.setInterval(retrySoon ? kBusyRetryMilliseconds : kIntervalMilliseconds);
    m_timer.setTimerEnabled(run);
}

}  // namespace quarnix
