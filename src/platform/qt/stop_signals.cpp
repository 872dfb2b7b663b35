/*
 * Carries stop signals out of the handler and into the event loop as single bytes through a
 * non-blocking pipe. The constructor publishes the write end in a global, since a plain handler
 * has no object to reach, and installs the handler last. The destructor removes the handlers
 * before it takes the pipe apart.
 */
#include "platform/qt/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace quarnix {

namespace {

std::atomic<int> g_writeEnd{-1};

void onStopSignal(int signal) {
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const int fd = g_writeEnd.load();
    const auto byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a request to stop.
    if (fd >= 0) static_cast<void>(::write(fd, &byte, 1));
    errno = saved;
}

}  // namespace

StopSignals::StopSignals(std::function<void(int)> onSignal) : m_onSignal(std::move(onSignal)) {
    int ends[2];
    // Without a pipe no handler is installed, so the signals keep their previous effect.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    m_readEnd = ends[0];
    m_writeEnd = ends[1];
    g_writeEnd = m_writeEnd;
    m_notifier = std::make_unique<QSocketNotifier>(m_readEnd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { readSignals(); });
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals) sigaction(signal, &action, nullptr);
}

StopSignals::~StopSignals() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) sigaction(signal, &action, nullptr);
    g_writeEnd = -1;
    // The notifier must go before the descriptor it watches is closed.
    m_notifier.reset();
    if (m_readEnd >= 0) ::close(m_readEnd);
    if (m_writeEnd >= 0) ::close(m_writeEnd);
}

void StopSignals::readSignals() {
    unsigned char received[16];
    // Takes up to 16 waiting bytes at once; the latest of them is reported.
    const ssize_t n = ::read(m_readEnd, received, sizeof received);
    if (n <= 0) return;
    // One request is enough, however many signals came.
    m_onSignal(received[n - 1]);
}

}  // namespace quarnix
