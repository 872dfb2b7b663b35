#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "emulator/instrument.h"
#include "emulator/wire_pacer.h"

namespace quarnix::emulator {

// Serves an Instrument on a pseudo-terminal in real time: what the client writes is executed as it
// arrives, and replies leave paced like the real link. The server holds the slave side open itself,
// so a client can close and reopen the device as often as it likes.
class PtyServer {
public:
    PtyServer(Instrument& instrument, WireTiming timing);
    ~PtyServer();
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    // Creates the pseudo-terminal; false with `error` set when that fails.
    bool open(std::string& error);
    const std::string& devicePath() const { return m_devicePath; }
    // The cable is pulled: both sides of the pseudo-terminal close, so the client sees a hang-up
    // and the device disappears; the instrument loses power. open() plugs it in again, on a new
    // pseudo-terminal.
    void unplug();
    bool plugged() const { return m_master >= 0; }
    // A descriptor the server also waits on (the control channel), and what to do when it is
    // readable; called with fd() of the channel each pass, so -1 switches it off.
    void watch(std::function<int()> fd, std::function<void()> onReadable);
    // Runs until `stopRequested` becomes non-zero or the link dies. Signals meant to stop the server
    // must be blocked by the caller; they are let through only while the server waits. Each time
    // `reportRequested` is set, it is cleared and `report` called.
    void run(const volatile int& stopRequested, volatile int* reportRequested = nullptr,
             const std::function<void()>& report = {});

    // Busy-waits the last spinNs before each delivery instead of leaving it to the scheduler's
    // wake-up, which makes every reply tens of microseconds late (more on a loaded machine): the
    // bridge's own timing, for benches, at the price of some CPU.
    void setSpin(std::int64_t spinNs) { m_spinNs = spinNs; }

private:
    std::int64_t nowNs() const;
    void readClient(std::int64_t now);
    void writeDue(std::int64_t now);

    Instrument& m_instrument;
    WirePacer m_pacer;
    int m_master = -1;
    int m_slave = -1;
    std::string m_devicePath;
    std::int64_t m_startNs = 0;
    std::function<int()> m_watchedFd;
    std::function<void()> m_onWatched;
    std::int64_t m_spinNs = 0;
};

}  // namespace quarnix::emulator
