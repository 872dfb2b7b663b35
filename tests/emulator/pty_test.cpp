// quarnix-emulator as a separate process on a pseudo-terminal, reached through QtSerialPort.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/qt/qt_serial_port.h"

namespace quarnix::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// The environment variable takes precedence over the path built in at compile time, so the same
// test binary can run another emulator.
std::string emulatorPath() {
    if (const char* env = std::getenv("QUARNIX_EMULATOR")) return env;
    return QUARNIX_EMULATOR_PATH;
}

// One running quarnix-emulator with its standard output and error captured.
class EmulatorProcess {
public:
    // Forks and runs the emulator with both outputs on pipes. If a pipe cannot be made, the
    // members keep their defaults and device() returns an empty string, which the callers assert
    // on.
    explicit EmulatorProcess(std::vector<std::string> args) {
        int out[2];
        int err[2];
        if (pipe(out) != 0 || pipe(err) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], 1);
            dup2(err[1], 2);
            close(out[0]);
            close(err[0]);
            std::vector<char*> argv;
            // argv holds raw pointers into path and args, so both must stay alive and unchanged
            // until execv, which also needs the closing null pointer.
            std::string path = emulatorPath();
            argv.push_back(path.data());
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(path.c_str(), argv.data());
            // Reached only when execv fails. _exit skips the exit handlers and stdio buffers
            // copied from the test process, and waitExit then reports 127.
            _exit(127);
        }
        // The parent must drop its copies of the write ends, or reading would not reach end of
        // file after the emulator exits.
        close(out[1]);
        close(err[1]);
        m_out = fdopen(out[0], "r");
        m_errFd = err[0];
    }
    ~EmulatorProcess() {
        // Once waitExit has reaped the child its process id may be reused, so the kill is skipped
        // then.
        if (m_pid > 0 && !m_exited) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out) fclose(m_out);
        if (m_errFd >= 0) close(m_errFd);
    }

    // The device from the "serving on" line.
    std::string device() {
        char line[256] = {};
        // Blocks until the emulator prints a line, and each call consumes one. A line without the
        // prefix gives an empty string, which the unplug test relies on.
        if (!m_out || !fgets(line, sizeof line, m_out)) return "";
        std::string text(line);
        const std::string prefix = "quarnix-emulator: serving on ";
        if (text.rfind(prefix, 0) != 0) return "";
        return text.substr(prefix.size(), text.find('\n') - prefix.size());
    }
    // Reads to end of file, so it returns once the emulator's end of the pipe is closed. Call it
    // after waitExit when the process is expected to end by itself.
    std::string errorOutput() {
        std::string text;
        char buffer[4096];
        ssize_t n;
        while ((n = read(m_errFd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }
    // Exit status, or -1 if it did not end within the time.
    int waitExit(double seconds) {
        auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_exited = true;
                // Death by a signal is reported as 128 plus its number, 143 for SIGTERM, so an
                // expected 0 shows that the emulator handled the signal and exited by itself.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(1000);
        }
        return -1;
    }
    void signal(int sig) { kill(m_pid, sig); }

private:
    pid_t m_pid = -1;
    FILE* m_out = nullptr;
    int m_errFd = -1;
    bool m_exited = false;
};

class EmulatorOnPty : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QCoreApplication keeps referring to argc and argv for its whole life, so they are static
        // rather than locals of this function.
        static int argc = 1;
        static char name[] = "pty_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) s_app = new QCoreApplication(argc, argv);
    }

    // Waits (polling the driver) until n bytes are waiting; the time since start, or a negative value.
    // The caller takes start before it writes, so a test process descheduled after its write cannot
    // make the reply look faster than the emulator's latency timer allows.
    static double waitFor(QtSerialPort& port, std::size_t n, double limitSeconds = 2.0,
                          Clock::time_point start = Clock::now()) {
        while (port.BytesWaiting() < n) {
            // A port error and a timeout both give -1, so callers test the sign alone.
            if (Clock::now() - start > std::chrono::duration<double>(limitSeconds) || port.HasError()) return -1.0;
            usleep(50);
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    static Bytes exchange(QtSerialPort& port, const Bytes& frame, std::size_t n) {
        // Leftover input is dropped before writing, otherwise old bytes would count towards n. A
        // failed wait returns an empty vector, which then fails the caller's comparison.
        port.DiscardInput();
        port.Write(frame);
        if (waitFor(port, n) < 0) return {};
        return port.Read(n);
    }

    static QCoreApplication* s_app;
};

QCoreApplication* EmulatorOnPty::s_app = nullptr;

TEST_F(EmulatorOnPty, ServesAPacedRecordAndSurvivesReopening) {
    EmulatorProcess emulator({"--seed", "3"});
    std::string device = emulator.device();
    ASSERT_FALSE(device.empty()) << emulator.errorOutput();
    QtSerialPort port;
    ASSERT_TRUE(port.Open(device));
    EXPECT_EQ(exchange(port, {4}, 7), (Bytes{'Q', 'U', 'A', 'R', 'N', 'I', 'X'}));

    // Reply latency of a one-byte reply, best of a few.
    double latency = 1.0;
    // Scheduling can only lengthen a measured reply, so the minimum comes closest to the
    // emulator's own latency and is the value held to the 2 ms floor.
    for (int i = 0; i < 5; ++i) {
        port.DiscardInput();
        auto sent = Clock::now();
        port.Write({5});
        double t = waitFor(port, 2, 2.0, sent);
        ASSERT_GT(t, 0.0);
        port.Read(2);
        latency = std::min(latency, t);
    }
    EXPECT_GE(latency, 0.002);

    for (Bytes frame : {Bytes{21, 0}, Bytes{24, 8}, Bytes{30, 0}, Bytes{61, 1, 244}, Bytes{9}}) {
        ASSERT_EQ(exchange(port, frame, 1).size(), 1u);
    }
    // The record needs 820 samples of 10 us, 8.2 ms, so it is ready before the first poll. A
    // not-ready reply of one byte would leave exchange waiting for 413 until its limit.
    usleep(20000);
    auto start = Clock::now();
    std::size_t total = 0;
    for (Bytes frame : {Bytes{23, 205}, Bytes{34, 205}, Bytes{35, 205}, Bytes{36, 205}}) {
        // The poll brings 3 + 410 bytes and each other block 1 + 410, hence 413 + 3 * 411 = 1646.
        total += exchange(port, frame, frame[0] == 23 ? 413 : 411).size();
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(total, 1646u);
    // 1646 bytes in 16.4 ms is about 100,000 bytes/s. Only the lower bound on time is checked,
    // since a busy machine may be slower.
    EXPECT_GE(seconds, 0.0164);
    std::printf("paced record: %zu bytes in %.2f ms (%.0f bytes/s); one-byte reply latency %.2f ms\n", total,
                seconds * 1e3, total / seconds, latency * 1e3);

    port.Close();
    ASSERT_TRUE(port.Open(device));
    EXPECT_EQ(exchange(port, {5}, 2), (Bytes{1, 7}));
    port.Close();
    emulator.signal(SIGINT);
    EXPECT_EQ(emulator.waitExit(5.0), 0);
}

TEST_F(EmulatorOnPty, LinkPointsAtTheDeviceAndGoesAwayOnSigterm) {
    // The process id in the name keeps test runs going on at the same time from sharing a link.
    auto link = std::filesystem::temp_directory_path() / ("quarnix-link-" + std::to_string(getpid()));
    EmulatorProcess emulator({"--link", link.string(), "--no-pacing", "--firmware", "1.6"});
    std::string device = emulator.device();
    ASSERT_FALSE(device.empty());
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), device);
    QtSerialPort port;
    ASSERT_TRUE(port.Open(link.string()));
    EXPECT_EQ(exchange(port, {5}, 2), (Bytes{1, 6}));
    port.Close();
    emulator.signal(SIGTERM);
    EXPECT_EQ(emulator.waitExit(5.0), 0);
    // symlink_status does not follow the link, so a dangling link left behind would still count as
    // existing and fail here.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

// Reads both converters once (command 7): CH1's 16-bit reading.
int readCh1(QtSerialPort& port) {
    port.DiscardInput();
    port.Write({7});
    auto start = Clock::now();
    while (port.BytesWaiting() < 5 && Clock::now() - start < std::chrono::seconds(2)) usleep(100);
    const Bytes reply = port.Read(5);
    // A short reply gives -1, which no pair of bytes can produce.
    return reply.size() == 5 ? reply[1] * 256 + reply[2] : -1;
}

TEST_F(EmulatorOnPty, ControlChannelUnplugsReplugsAndChangesWhatIsAttached) {
    const auto base = std::filesystem::temp_directory_path() / ("quarnix-ctl-" + std::to_string(getpid()));
    const std::string link = base.string() + ".link";
    const std::string fifo = base.string() + ".fifo";
    EmulatorProcess emulator({"--link", link, "--control", fifo, "--no-pacing"});
    const std::string first = emulator.device();
    ASSERT_FALSE(first.empty()) << emulator.errorOutput();
    ASSERT_TRUE(std::filesystem::is_fifo(fifo));
    // Opening a FIFO for writing blocks until a reader has it open, so this also waits for the
    // emulator's side.
    const int control = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(control, 0);
    auto send = [control](const std::string& line) {
        // A failed ASSERT returns from this lambda alone; the test itself carries on.
        ASSERT_EQ(::write(control, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    };

    QtSerialPort port;
    int failures = 0;
    port.SetFailureHandler([&] { ++failures; });
    ASSERT_TRUE(port.Open(link));
    EXPECT_EQ(exchange(port, {4}, 7), (Bytes{'Q', 'U', 'A', 'R', 'N', 'I', 'X'}));

    // Unplugged: a hang-up the event loop reports once, then no device and no link.
    send("unplug\n");
    auto start = Clock::now();
    while (failures == 0 && Clock::now() - start < std::chrono::seconds(3)) QCoreApplication::processEvents();
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(port.HasError());
    EXPECT_FALSE(port.IsOpen());
    // This call also consumes the line printed for the unplug. Without it the next device() call
    // would read that line instead of the new terminal's.
    EXPECT_EQ(emulator.device(), "") << "the unplugged line";
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    EXPECT_FALSE(port.Open(link));

    // Plugged in again: a new terminal, the link moved there, the unit answers.
    send("replug\n");
    const std::string second = emulator.device();
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), second);
    ASSERT_TRUE(port.Open(link));
    EXPECT_EQ(exchange(port, {4}, 7), (Bytes{'Q', 'U', 'A', 'R', 'N', 'I', 'X'}));

    // What is attached changes while it runs, in the command line's grammar.
    send("set ch1 dc:-2\n");
    // The set commands are not answered on the control channel, so the pause gives the emulator
    // time to apply them before the reading.
    usleep(100'000);
    const int low = readCh1(port);
    // Two commands go out in one write, so the emulator has to split its input at newlines.
    send("set ch1 dc:2\nset probe1 10\n");
    usleep(100'000);
    const int high = readCh1(port);
    // The readings have 16 bits with the 10-bit scale in steps of 64, so this asks for more than
    // 100 converter steps between the two levels.
    EXPECT_GT(high - low, 64 * 100) << low << " " << high;
    send("set ch3 dc:1\n");
    usleep(100'000);
    port.Close();
    ::close(control);
    emulator.signal(SIGTERM);
    EXPECT_EQ(emulator.waitExit(5.0), 0);
    EXPECT_NE(emulator.errorOutput().find("cannot set 'ch3'"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(fifo)) << "the FIFO it made is gone";
}

TEST_F(EmulatorOnPty, BadOptionPrintsOneLineAndTheUsageAndExitsWithTwo) {
    EmulatorProcess emulator({"--ch1", "sawtooth:1k:1"});
    // The exit is awaited first so that reading the error pipe below meets end of file. The pipe
    // buffers the short message meanwhile.
    EXPECT_EQ(emulator.waitExit(5.0), 2);
    std::string err = emulator.errorOutput();
    EXPECT_EQ(err.rfind("quarnix-emulator: bad signal source 'sawtooth:1k:1'\n", 0), 0u) << err;
    EXPECT_NE(err.find("usage: quarnix-emulator"), std::string::npos);
}

TEST_F(EmulatorOnPty, FaultsBehaveAsAsked) {
    {
        EmulatorProcess emulator({"--fault", "mute-after-commands=1"});
        QtSerialPort port;
        ASSERT_TRUE(port.Open(emulator.device()));
        EXPECT_EQ(exchange(port, {5}, 2), (Bytes{1, 7}));
        port.DiscardInput();
        port.Write({4});
        // A negative result is the timeout: the first command was answered, the second must stay
        // silent for 0.3 s.
        EXPECT_LT(waitFor(port, 1, 0.3), 0.0);
    }
    {
        // The link dies in the middle of the identification: the client sees 3 bytes, then an error.
        EmulatorProcess emulator({"--fault", "die-after-bytes=3"});
        QtSerialPort port;
        ASSERT_TRUE(port.Open(emulator.device()));
        port.Write({4});
        EXPECT_GT(waitFor(port, 3), 0.0);
        // Asking for 10 bytes and getting 3 shows that nothing followed the third.
        EXPECT_EQ(port.Read(10), (Bytes{'Q', 'U', 'A'}));
        EXPECT_EQ(emulator.waitExit(5.0), 0);
        auto end = Clock::now() + std::chrono::seconds(2);
        // The hang-up may be noticed by polling the port or by the event loop, so both are run
        // until the error shows.
        while (!port.HasError() && Clock::now() < end) {
            port.BytesWaiting();
            QCoreApplication::processEvents();
            usleep(1000);
        }
        EXPECT_TRUE(port.HasError());
    }
}

}  // namespace
}  // namespace quarnix::test
