#pragma once

#include <map>
#include <string>

#include "link/link_observer.h"
#include "platform/device_finder.h"

namespace quarnix {

class Program;
namespace ui {
class Timer;
}

// Looks for the instrument while the program has none (after a lost link, or started without
// one): once a second it lists the candidate devices (the device named by QUARNIX_DEVICE, the USB
// bridges) and probes them, and when one answers the identification it runs the connection steps
// again. It only does so while the program is idle: no acquisition, no modal window, no exchange
// with the instrument in progress. A device that is there but stays silent is probed again only
// every few ticks, since each probe waits 30 ms; one that cannot be opened is explained by the
// connection doctor once it fails twice running (a freshly plugged bridge may get its access rights
// a moment after it appears).
class InstrumentWatch : public LinkObserver {
public:
    static constexpr int kIntervalMilliseconds = 1000;
    static constexpr int kSilentRetryTicks = 5;

    InstrumentWatch(Program& prog, ui::Timer& timer);

    void Start();
    void Stop();
    bool Watching() const;
    // One look for the instrument; the timer calls it.
    void Tick();

    void OnLinkLost() override { Start(); }
    void OnLinkConnected(const SerialDevice&) override { Stop(); }

private:
    bool idle() const;
    // True when the device answered and is connected now.
    bool look(const SerialDevice& device);
    void noteAccessProblem(const SerialDevice& device);

    Program& m_prog;
    ui::Timer& m_timer;
    bool m_looking = false;
    // Devices that were there and did not answer: ticks until the next probe.
    std::map<std::string, int> m_silent;
    // Devices that could not be opened at the last tick, and why.
    std::map<std::string, DeviceAccess> m_refused;
};

}  // namespace quarnix
