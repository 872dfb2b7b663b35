#pragma once

// The most records a client can move over the emulated wire on this machine: the exchanges of a
// record and nothing else. Each frame goes 100 us after the last; each reply is slept through to
// just before the wire model says it is in (1 us of timer slack), then read as its last bytes come
// (blocking in poll). What it misses of the link-limited rate is lost between the emulator and the
// pseudo-terminal, before any client's own work: the yardstick for the program's ratio. Its CPU per
// record is what the link's system calls cost on this machine. Waking for every packet instead
// costs it half as much again in CPU and gains no rate.
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "wire_model.h"

namespace quarnix::bench {

// Frames as a client sent them: command code and monotonic time in seconds.
using FrameTimes = std::vector<std::pair<int, double>>;

class BareClient {
public:
    using Bytes = std::vector<std::uint8_t>;

    // What a run of records took on the client's side.
    struct Run {
        long long records = 0;
        long long polls = 0;
    };

    explicit BareClient(const std::string& device) {
        m_fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
        if (m_fd < 0) return;
        termios tio{};
        tcgetattr(m_fd, &tio);
        cfmakeraw(&tio);
        tcsetattr(m_fd, TCSANOW, &tio);
        prctl(PR_SET_TIMERSLACK, 1000UL);
    }
    ~BareClient() {
        if (m_fd >= 0) ::close(m_fd);
    }
    BareClient(const BareClient&) = delete;
    BareClient& operator=(const BareClient&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // From now on every frame sent is appended here (nullptr: no more).
    void logFrames(FrameTimes* frames) { m_frames = frames; }

    // One exchange as the program's link makes it: paced, input emptied, frame, then n reply bytes.
    Bytes exchange(const Bytes& frame, std::size_t n) {
        send(frame);
        sleepThroughReply(n);
        return read(n);
    }

    // The scope's time base as the program hands it over (its sample clock only for the slower bases).
    bool selectTimeBase(int index, int period) {
        bool ok = exchange({6}, 1).size() == 1 && exchange({21, 0}, 1).size() == 1 &&
                  exchange({24, static_cast<std::uint8_t>(index)}, 1).size() == 1;
        if (ok && period > 0)
            ok = exchange({30, 0}, 1).size() == 1 &&
                 exchange({61, static_cast<std::uint8_t>(period / 256), static_cast<std::uint8_t>(period % 256)}, 1)
                         .size() == 1;
        return ok;
    }

    // Records for `seconds`, each sampled for `samplingSeconds`: time records, or single-channel
    // spectrum records with the channels in turn. Empty when the link failed.
    std::optional<Run> records(bool spectrum, double samplingSeconds, double seconds) {
        Run run;
        const std::int64_t start = nowNs();
        const auto sampling = static_cast<std::int64_t>(samplingSeconds * 1e9);
        const auto ack = static_cast<std::int64_t>(WireModel::exchangeSeconds(1) * 1e9);
        while (nowNs() - start < static_cast<std::int64_t>(seconds * 1e9)) {
            // The arm's ack is read once the record is sampled, as the program does for long samplings.
            send(spectrum ? Bytes{37, m_channel} : Bytes{9});
            m_channel = m_channel == 1 ? 2 : 1;
            sleepUntil(m_lastFrameNs + std::max(sampling, ack));
            if (read(1).size() != 1) return std::nullopt;
            // Polled once sampled, the record is ready: its status, position and first block are
            // slept through as one reply (a record not ready yet is polled again).
            Bytes status;
            do {
                ++run.polls;
                send({23, kBlockWords});
                sleepThroughReply(3 + kBlockBytes);
                status = read(1);
            } while (!status.empty() && status[0] == 0);
            if (status.empty() || read(2 + kBlockBytes).size() != 2 + kBlockBytes) return std::nullopt;
            for (std::uint8_t code : {34, 35, 36})
                if (exchange({code, kBlockWords}, 1 + kBlockBytes).size() != 1 + kBlockBytes) return std::nullopt;
            ++run.records;
        }
        return run;
    }

    static constexpr std::uint8_t kBlockWords = 205;
    // A sleep ends this much before a reply is due: more than a late wake-up, less than any packet.
    static constexpr std::int64_t kWakeEarlyNs = 50'000;
    static constexpr std::size_t kBlockBytes = 2 * kBlockWords;

private:
    static std::int64_t nowNs() {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
    }
    static void sleepUntil(std::int64_t ns) {
        const timespec at{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
        }
    }
    // Until just before the wire model has the last frame's reply of n bytes in.
    void sleepThroughReply(std::size_t n) const {
        sleepUntil(m_lastFrameNs + static_cast<std::int64_t>(WireModel::replySeconds(n) * 1e9) - kWakeEarlyNs);
    }
    void send(const Bytes& frame) {
        if (m_lastFrameNs) sleepUntil(m_lastFrameNs + static_cast<std::int64_t>(WireModel::kPacingSeconds * 1e9));
        tcflush(m_fd, TCIFLUSH);
        if (::write(m_fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) m_failed = true;
        m_lastFrameNs = nowNs();
        if (m_frames) m_frames->push_back({frame[0], 1e-9 * static_cast<double>(m_lastFrameNs)});
    }
    Bytes read(std::size_t n) {
        Bytes out(n);
        std::size_t got = 0;
        while (got < n && !m_failed) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) return {};
            const ssize_t r = ::read(m_fd, out.data() + got, n - got);
            if (r <= 0) return {};
            got += static_cast<std::size_t>(r);
        }
        if (got < n) return {};
        return out;
    }

    int m_fd = -1;
    std::int64_t m_lastFrameNs = 0;
    bool m_failed = false;
    std::uint8_t m_channel = 1;
    FrameTimes* m_frames = nullptr;
};

}  // namespace quarnix::bench
