// Paced throughput and reply latency of quarnix-emulator on its pseudo-terminal, with a plain
// client loop that does what the scope loop does per record: arm (9), wait out the sampling time,
// poll (23) until ready, then the position word and four blocks (34..36), 100 us before every frame.
//
//   emulator_link_bench [seconds per case, default 3]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

class Link {
public:
    explicit Link(int fd) : m_fd(fd) {}
    // One exchange as SendCommand does it: pacing, discard, frame, then n reply bytes.
    Bytes exchange(const Bytes& frame, std::size_t n) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        tcflush(m_fd, TCIFLUSH);
        if (write(m_fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) return {};
        return read(n);
    }
    Bytes read(std::size_t n) {
        Bytes out(n);
        std::size_t got = 0;
        while (got < n) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 2000) <= 0) return {};
            ssize_t r = ::read(m_fd, out.data() + got, n - got);
            if (r <= 0) return {};
            got += static_cast<std::size_t>(r);
        }
        return out;
    }

private:
    int m_fd;
};

// Records per second at one time base (prescaler/period only for the sample-clock bases).
double recordRate(Link& link, int index, int period, double sampleSeconds, double seconds) {
    link.exchange({6}, 1);
    link.exchange({21, 0}, 1);
    link.exchange({24, static_cast<std::uint8_t>(index)}, 1);
    if (period > 0) {
        link.exchange({30, 0}, 1);
        link.exchange({61, static_cast<std::uint8_t>(period / 256), static_cast<std::uint8_t>(period % 256)}, 1);
    }
    const Clock::time_point start = Clock::now();
    int records = 0;
    while (since(start) < seconds) {
        link.exchange({9}, 1);
        std::this_thread::sleep_for(std::chrono::duration<double>(820 * sampleSeconds));
        Bytes status;
        do status = link.exchange({23, 205}, 1);
        while (!status.empty() && status[0] == 0);
        if (status.empty() || link.read(2 + 410).size() != 412) return -1;
        for (std::uint8_t code : {34, 35, 36})
            if (link.exchange({code, 205}, 1 + 410).size() != 411) return -1;
        ++records;
    }
    return records / since(start);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    int out[2];
    if (pipe(out) != 0) return 1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        execl(QUARNIX_EMULATOR_PATH, QUARNIX_EMULATOR_PATH, "--seed", "38", "--precise", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    char line[256] = {};
    FILE* emulatorOut = fdopen(out[0], "r");
    if (!fgets(line, sizeof line, emulatorOut)) return 1;
    std::string device(line + std::string("quarnix-emulator: serving on ").size());
    device.erase(device.find('\n'));
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY);
    termios tio{};
    tcgetattr(fd, &tio);
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
    Link link(fd);

    std::vector<double> latencies;
    for (int i = 0; i < 50; ++i) {
        const Clock::time_point t = Clock::now();
        if (link.exchange({6}, 1).size() != 1) return 1;
        latencies.push_back(since(t) * 1e3);
    }
    std::sort(latencies.begin(), latencies.end());
    std::printf("reply latency of command 6 (pacing included): min %.2f ms, median %.2f ms, max %.2f ms\n",
                latencies.front(), latencies[latencies.size() / 2], latencies.back());
    // 0.1 ms/div: 8.2 ms of sampling per record; 5 us/div: 0.41 ms. Each record is 1646 bytes.
    const double slow = recordRate(link, 8, 500, 1e-5, seconds);
    const double fast = recordRate(link, 4, 0, 5e-7, seconds);
    std::printf("records/s at 0.1 ms/div: %.1f (%.0f bytes/s)\n", slow, slow * 1646);
    std::printf("records/s at 5 us/div:   %.1f (%.0f bytes/s)\n", fast, fast * 1646);
    close(fd);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    std::printf("emulator exit status %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}
