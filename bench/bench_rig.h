#pragma once

// What the end-to-end benches share: quarnix-emulator as a child process that reports what it has
// sent, the serial port watched frame by frame, messages on standard error, and the process's own
// CPU time and memory.
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/serial_port.h"

namespace quarnix::bench {

// The emulator's own count of what crossed the wire (its SIGUSR1 line).
struct WireTally {
    long long records = 0;
    long long samplingNs = 0;
    long long shortestNs = 0;
    long long longestNs = 0;
    long long rollSamples = 0;
};

// quarnix-emulator on a pseudo-terminal, stopped and reaped on destruction.
class EmulatorChild {
public:
    explicit EmulatorChild(const std::vector<std::string>& arguments) {
        int out[2];
        if (pipe(out) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            std::vector<char*> argv{const_cast<char*>(QUARNIX_EMULATOR_PATH)};
            for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(QUARNIX_EMULATOR_PATH, argv.data());
            _exit(127);
        }
        close(out[1]);
        m_output = fdopen(out[0], "r");
        const std::string banner = readLine();
        const std::string prefix = "quarnix-emulator: serving on ";
        if (banner.rfind(prefix, 0) == 0) m_device = banner.substr(prefix.size());
    }
    ~EmulatorChild() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_output) fclose(m_output);
    }
    EmulatorChild(const EmulatorChild&) = delete;
    EmulatorChild& operator=(const EmulatorChild&) = delete;

    // Empty when the emulator did not start.
    const std::string& device() const { return m_device; }

    // Asks the emulator for its tally and waits for the line (it answers within its next wake-up).
    std::optional<WireTally> tally() {
        if (m_pid <= 0 || kill(m_pid, SIGUSR1) != 0) return std::nullopt;
        for (;;) {
            const std::string line = readLine();
            if (line.empty()) return std::nullopt;
            WireTally t;
            if (std::sscanf(line.c_str(),
                            "quarnix-emulator: records %lld sampling-ns %lld shortest-ns %lld longest-ns %lld "
                            "roll-samples %lld",
                            &t.records, &t.samplingNs, &t.shortestNs, &t.longestNs, &t.rollSamples) == 5)
                return t;
        }
    }

private:
    std::string readLine() {
        char line[512] = {};
        if (!m_output || !fgets(line, sizeof line, m_output)) return {};
        std::string text = line;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }

    pid_t m_pid = -1;
    FILE* m_output = nullptr;
    std::string m_device;
};

// The program's serial port, passed through, with the frames it writes counted by command code.
// `beforeFrame` runs before a frame goes out, with its code.
class WatchedPort : public SerialPort {
public:
    explicit WatchedPort(SerialPort& port) : m_port(port) {}
    bool Open(const std::string& device) override { return m_port.Open(device); }
    void Close() override { m_port.Close(); }
    bool IsOpen() const override { return m_port.IsOpen(); }
    std::size_t BytesWaiting() override { return m_port.BytesWaiting(); }
    std::size_t BytesBuffered() override { return m_port.BytesBuffered(); }
    std::vector<std::uint8_t> Read(std::size_t n) override { return m_port.Read(n); }
    bool Write(const std::vector<std::uint8_t>& bytes) override {
        if (!bytes.empty()) {
            if (beforeFrame) beforeFrame(bytes[0]);
            ++frames[bytes[0]];
        }
        return m_port.Write(bytes);
    }
    void DiscardInput() override { m_port.DiscardInput(); }
    bool HasError() const override { return m_port.HasError(); }
    bool WaitForIncoming(std::int64_t maxMicroseconds) override { return m_port.WaitForIncoming(maxMicroseconds); }
    void SetFailureHandler(std::function<void()> handler) override { m_port.SetFailureHandler(std::move(handler)); }

    std::array<long long, 256> frames{};
    std::function<void(int code)> beforeFrame;

private:
    SerialPort& m_port;
};

// Messages go to standard error; a bench has nobody to click them away. A save dialog answers
// with saveFileName.
class BenchDialogs : public Dialogs {
public:
    MessageResult MessageBox(const std::string& text, MessageButtons buttons, const std::string& title,
                             MessageIcon) override {
        std::cerr << "message [" << title << "]: " << text << "\n";
        ++messages;
        return buttons == MessageButtons::YesNo ? MessageResult::Yes : MessageResult::Ok;
    }
    std::optional<std::string> InputBox(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<FileChoice> OpenFile(const std::string&, const std::string&, int, const std::string&) override {
        return std::nullopt;
    }
    std::optional<FileChoice> SaveFile(const std::string&, const std::string&, int, const std::string&) override {
        if (saveFileName.empty()) return std::nullopt;
        FileChoice choice;
        choice.fileName = saveFileName;
        return choice;
    }
    void SetBusy(bool) override {}

    std::string saveFileName;
    int messages = 0;
};

// The process's clocks and memory at one instant; CPU time covers every thread.
struct ProcessSample {
    double wall = 0;
    double cpu = 0;
    double user = 0;
    double system = 0;
    long rssKb = 0;

    static ProcessSample now() {
        ProcessSample s;
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        s.wall = static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        s.cpu = static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        s.user = static_cast<double>(usage.ru_utime.tv_sec) + 1e-6 * static_cast<double>(usage.ru_utime.tv_usec);
        s.system = static_cast<double>(usage.ru_stime.tv_sec) + 1e-6 * static_cast<double>(usage.ru_stime.tv_usec);
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            long size = 0, resident = 0;
            if (std::fscanf(statm, "%ld %ld", &size, &resident) == 2)
                s.rssKb = resident * (sysconf(_SC_PAGESIZE) / 1024);
            std::fclose(statm);
        }
        return s;
    }
};

// The load of the machine over the last minute, for the report.
inline double loadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : 0;
}

}  // namespace quarnix::bench
