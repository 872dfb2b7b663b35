#pragma once

#include <csignal>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace quarnix {

// SIGTERM, SIGINT and SIGHUP (a session ending, kill, Ctrl+C, a closed terminal) are handed to the
// event loop, so the program can end as File > Exit does instead of dying with its port, lock and
// live log open. The handler only writes the signal's number into a pipe; a notifier on the other
// end calls `onSignal` from the event loop (also from the yields of a running acquisition). One
// instance at a time; the default handlers come back with its end.
class StopSignals {
public:
    explicit StopSignals(std::function<void(int)> onSignal);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

private:
    void readSignals();

    std::function<void(int)> m_onSignal;
    int m_readEnd = -1;
    int m_writeEnd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace quarnix
