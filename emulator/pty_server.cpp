#include "emulator/pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "emulator/pseudo_terminal.h"

namespace quarnix::emulator {
namespace {

std::int64_t steadyNs() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

PtyServer::PtyServer(Instrument& instrument, WireTiming timing) : m_instrument(instrument), m_pacer(timing) {}

PtyServer::~PtyServer() {
    if (m_slave >= 0) ::close(m_slave);
    if (m_master >= 0) ::close(m_master);
}

void PtyServer::unplug() {
    if (m_slave >= 0) ::close(m_slave);
    if (m_master >= 0) ::close(m_master);
    m_slave = -1;
    m_master = -1;
    m_devicePath.clear();
    m_pacer.clear();
    m_instrument.powerCycle();
}

void PtyServer::watch(std::function<int()> fd, std::function<void()> onReadable) {
    m_watchedFd = std::move(fd);
    m_onWatched = std::move(onReadable);
}

bool PtyServer::open(std::string& error) {
    PseudoTerminal terminal;
    if (!openPseudoTerminal(terminal, error)) return false;
    m_master = terminal.master;
    m_slave = terminal.slave;
    m_devicePath = terminal.path;
    if (m_startNs == 0) m_startNs = steadyNs();
    return true;
}

std::int64_t PtyServer::nowNs() const {
    // Model time starts near zero so that signal phases keep their precision.
    return steadyNs() - m_startNs + 1'000'000'000;
}

void PtyServer::readClient(std::int64_t now) {
    std::uint8_t buffer[4096];
    while (true) {
        ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0) return;
        m_instrument.receive(std::vector<std::uint8_t>(buffer, buffer + n), now);
    }
}

void PtyServer::writeDue(std::int64_t now) {
    m_instrument.advanceTo(now);
    for (const auto& chunk : m_instrument.takeOutput()) m_pacer.push(chunk);
    auto due = m_pacer.popDue(now);
    std::size_t done = 0;
    while (done < due.size()) {
        ssize_t n = ::write(m_master, due.data() + done, due.size() - done);
        // A full terminal buffer means nobody reads (the port is closed): like the bridge, drop them.
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

void PtyServer::run(const volatile int& stopRequested, volatile int* reportRequested,
                    const std::function<void()>& report) {
    // A bridge hands over its packets on time; the default 50 us of timer slack would add to every reply.
    prctl(PR_SET_TIMERSLACK, 1000UL);
    sigset_t waitMask;
    sigprocmask(SIG_SETMASK, nullptr, &waitMask);
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGTERM);
    sigdelset(&waitMask, SIGUSR1);
    while (!stopRequested) {
        const int watched = m_watchedFd ? m_watchedFd() : -1;
        if (!plugged()) {
            // Nothing to serve: only the control channel (or a stop signal) can change that.
            pollfd fd{watched, POLLIN, 0};
            timespec timeout{0, 200'000'000};
            if (ppoll(&fd, watched >= 0 ? 1 : 0, &timeout, &waitMask) > 0 && (fd.revents & (POLLIN | POLLHUP)))
                m_onWatched();
            continue;
        }
        std::int64_t now = nowNs();
        writeDue(now);
        if (reportRequested && *reportRequested) {
            *reportRequested = 0;
            if (report) report();
        }
        if (m_instrument.linkDead() && m_pacer.empty()) {
            // Give the client time to take the last bytes: closing the master flushes what it has not read.
            timespec linger{0, 200'000'000};
            ppoll(nullptr, 0, &linger, &waitMask);
            return;
        }
        std::optional<std::int64_t> next = m_pacer.nextDueNs();
        if (auto roll = m_instrument.nextOutputNs()) next = next ? std::min(*next, *roll) : *roll;
        if (next && *next - now <= m_spinNs) {
            // The last stretch before a delivery on the clock alone: a system call here would contend
            // with the client for the terminal's locks, and a frame sent meanwhile (a Stop during a
            // roll stream) is read right after, at most this stretch late.
            while (nowNs() < *next) {
            }
            continue;
        }
        std::int64_t wait = 200'000'000;
        if (next) wait = std::clamp(*next - now - m_spinNs, std::int64_t{0}, wait);
        pollfd fds[2] = {{m_master, POLLIN, 0}, {watched, POLLIN, 0}};
        timespec timeout{static_cast<time_t>(wait / 1'000'000'000), static_cast<long>(wait % 1'000'000'000)};
        int ready = ppoll(fds, watched >= 0 ? 2 : 1, &timeout, &waitMask);
        if (ready > 0 && (fds[0].revents & POLLIN)) readClient(nowNs());
        if (ready > 0 && watched >= 0 && (fds[1].revents & (POLLIN | POLLHUP))) m_onWatched();
    }
}

}  // namespace quarnix::emulator
