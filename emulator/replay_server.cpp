/*
 * Plays a recording to a host in a single-threaded loop. Each pass writes the replies that are
 * due, reports news about the recording, then sleeps until the next reply is due or the host
 * writes. Bytes read go to the WireReplay, which decides what becomes due. Every time exchanged
 * with it comes from steadyNs(), so due times and waits compare directly.
 */
#include "emulator/replay_server.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>

#include "emulator/pseudo_terminal.h"

namespace quarnix::emulator {

namespace {

std::int64_t steadyNs() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

void tellMismatch(const WireReplay::Mismatch& m) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "quarnix-emulator: the host departs from the recording at its byte %zu: expected %02x "
                  "(recording line %zu), got %02x\n",
                  m.offset, m.expected, m.line, m.got);
    std::cerr << text << std::flush;
}

// Reads until the non-blocking master has no more to give, then returns to the loop.
void readHost(int master, WireReplay& replay) {
    std::uint8_t buffer[4096];
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
        replay.receive(std::vector<std::uint8_t>(buffer, buffer + n), steadyNs());
}

void writeDue(int master, WireReplay& replay) {
    const std::vector<std::uint8_t> due = replay.takeDue(steadyNs());
    for (std::size_t done = 0; done < due.size();) {
        const ssize_t n = ::write(master, due.data() + done, due.size() - done);
        // A terminal buffer that takes no more ends the attempt, and the rest of this batch is
        // dropped instead of holding up the loop.
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

int serveReplay(WireReplay& replay, const std::string& linkPath, const volatile int& stopRequested) {
    PseudoTerminal terminal;
    std::string error;
    if (!openPseudoTerminal(terminal, error)) {
        std::cerr << "quarnix-emulator: " << error << "\n";
        return 1;
    }
    // symlink() refuses an existing path, so a leftover link is removed first. Its absence is no
    // error.
    if (!linkPath.empty()) {
        ::unlink(linkPath.c_str());
        if (::symlink(terminal.path.c_str(), linkPath.c_str()) != 0) {
            std::cerr << "quarnix-emulator: cannot create the link " << linkPath << "\n";
            return 1;
        }
    }
    std::cout << "quarnix-emulator: serving on " << terminal.path << std::endl;
    sigset_t waitMask;
    // With a null set this only reads the current mask. If the caller blocks the stop signals,
    // they get in only during ppoll(), so none can slip between the test of stopRequested and the
    // wait.
    sigprocmask(SIG_SETMASK, nullptr, &waitMask);
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGTERM);
    bool toldMismatch = false, toldEnd = false;
    while (!stopRequested) {
        writeDue(terminal.master, replay);
        if (replay.mismatch() && !toldMismatch) {
            tellMismatch(*replay.mismatch());
            toldMismatch = true;
        }
        if (replay.finished() && !toldEnd) {
            std::cerr << "quarnix-emulator: the recording has been played out" << std::endl;
            toldEnd = true;
        }
        std::int64_t wait = 200'000'000;
        // A reply due in 3 ms gives a 3 ms wait, one due in a second gives 200 ms and another
        // pass, and an overdue one gives 0.
        if (const auto due = replay.nextDueNs()) wait = std::clamp(*due - steadyNs(), std::int64_t{0}, wait);
        pollfd fd{terminal.master, POLLIN, 0};
        timespec timeout{static_cast<time_t>(wait / 1'000'000'000), static_cast<long>(wait % 1'000'000'000)};
        // A signal makes ppoll() return -1, which skips the read and leads straight back to the
        // stopRequested test.
        if (ppoll(&fd, 1, &timeout, &waitMask) > 0 && (fd.revents & POLLIN)) readHost(terminal.master, replay);
    }
    if (replay.surplusBytes() > 0)
        std::cerr << "quarnix-emulator: the host sent " << replay.surplusBytes() << " bytes after the recording ended"
                  << std::endl;
    closePseudoTerminal(terminal);
    if (!linkPath.empty()) ::unlink(linkPath.c_str());
    return 0;
}

}  // namespace quarnix::emulator
