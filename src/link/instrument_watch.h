#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "link/link_observer.h"
#include "platform/device_finder.h"

namespace quarnix {

class Program;
namespace ui {
class Timer;
}

// Looks for the instrument while the program has none (after a lost link, or started without
// one). It hears of serial devices appearing and going away from the device finder and probes a
// device when it appears, once: a device that stayed silent, or answered something else, is
// somebody else's (each open may reset the board behind it) and is not opened again until it
// goes away and comes back, or the user asks for it. Start-up's probes count as that one probe.
// Looked at again every second are only devices that do not disturb anybody by it: the one that
// was the instrument (back after line noise), devices that could not be opened (rights may come
// later, a lock may be released; a failed open writes nothing), and a device named by path, which
// no system notice covers. Without notices from the system, the device list is read every second
// instead, and a device counts as new when it was missing at the previous look.
// All of this only while the program is idle: no acquisition, no modal window, no exchange with
// the instrument in progress; a notice that comes meanwhile is handled as soon as it is.
class InstrumentWatch : public LinkObserver {
public:
    static constexpr int kIntervalMilliseconds = 1000;
    // How soon a notice that came while the program was busy is looked at again.
    static constexpr int kBusyRetryMilliseconds = 50;

    InstrumentWatch(Program& prog, ui::Timer& timer);

    void Start();
    void Stop();
    bool Watching() const { return m_active; }
    // The timer's look.
    void Tick();
    // A device appeared or went away.
    void OnDeviceChange(const DeviceChange& change);

    // What start-up's probe of a device found; it is not probed again while it stays.
    void NoteProbed(const SerialDevice& device, bool answered);
    // The user asks for a device again (Comm Setup): its earlier probe is forgotten and, when the
    // program is idle without an instrument, it is probed now. True when it answered and is
    // connected.
    bool ProbeAgain(const SerialDevice& device);
    // Whether the device has had its one probe and is left alone now.
    bool LeftAlone(const std::string& path) const;

    // Not at once: the loss is still being handled; a moment later, when the program is idle.
    void OnLinkLost() override;
    void OnLinkConnected(const SerialDevice& device) override;

private:
    bool idle() const;
    void look();
    // True when the device answered and is connected now.
    bool probe(const SerialDevice& device);
    void forgetAbsent(const std::vector<SerialDevice>& devices);
    void forget(const std::string& path);
    void noteAccessProblem(const SerialDevice& device, DeviceAccess access);
    // Runs the timer while there is something to look at again, at the given interval.
    void schedule(bool retrySoon);
    bool needsRetry() const;

    Program& m_prog;
    ui::Timer& m_timer;
    bool m_active = false;
    bool m_looking = false;
    // The finder tells of devices coming and going; otherwise the list is read every second.
    bool m_notified = false;
    // A notice came that has not been looked at yet.
    bool m_changePending = false;
    // Devices probed once since they appeared, and left alone.
    std::set<std::string> m_probed;
    // Devices that were the instrument since they appeared: probed again while present.
    std::set<std::string> m_own;
    // Devices that could not be opened at their last look, and why.
    std::map<std::string, DeviceAccess> m_refused;
    // Devices named by path in the last list (no system notice covers them).
    bool m_namedListed = false;
};

}  // namespace quarnix
