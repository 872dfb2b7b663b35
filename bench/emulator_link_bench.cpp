// Paced throughput and reply latency of quarnix-emulator on its pseudo-terminal, with the bare
// client of bare_client.h: per record an arm (9), the sampling time, a poll (23), then the position
// word and four blocks (34..36), 100 us between frames. record_rate_bench puts its rate beside the
// program's.
//
//   emulator_link_bench [seconds per case, default 3]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bare_client.h"

namespace {

using Clock = std::chrono::steady_clock;
using quarnix::bench::BareClient;

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Records per second at one time base (period only for the sample-clock bases).
double recordRate(BareClient& client, int index, int period, double sampleSeconds, double seconds) {
    if (!client.selectTimeBase(index, period)) return -1;
    const Clock::time_point start = Clock::now();
    const auto run = client.records(false, 820 * sampleSeconds, seconds);
    return run ? static_cast<double>(run->records) / since(start) : -1;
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
    BareClient link(device);
    if (!link.isOpen()) return 1;

    std::vector<double> latencies;
    for (int i = 0; i < 50; ++i) {
        const Clock::time_point t = Clock::now();
        if (link.exchange({6}, 1).size() != 1) return 1;
        latencies.push_back(since(t) * 1e3);
    }
    std::sort(latencies.begin(), latencies.end());
    std::printf("reply latency of command 6: min %.2f ms, median %.2f ms, max %.2f ms\n", latencies.front(),
                latencies[latencies.size() / 2], latencies.back());
    // 0.1 ms/div: 8.2 ms of sampling per record; 5 us/div: 0.41 ms. Each record is 1646 bytes.
    const double slow = recordRate(link, 8, 500, 1e-5, seconds);
    const double fast = recordRate(link, 4, 0, 5e-7, seconds);
    std::printf("records/s at 0.1 ms/div: %.1f (%.0f bytes/s)\n", slow, slow * 1646);
    std::printf("records/s at 5 us/div:   %.1f (%.0f bytes/s)\n", fast, fast * 1646);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    std::printf("emulator exit status %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}
