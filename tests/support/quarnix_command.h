#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace quarnix::test {

// The quarnix program of this build, as a command a script runs: no display and a platform plugin
// that does not exist (what runs here must need neither), its configuration and data folders in
// `dir`, standard output and error in files there. Killed and reaped on destruction.
class QuarnixCommand {
public:
    static std::string ProgramPath() {
        const std::string emulator = QUARNIX_EMULATOR_PATH;
        return emulator.substr(0, emulator.rfind("/emulator/")) + "/app/quarnix";
    }

    QuarnixCommand(const std::vector<std::string>& arguments, const std::filesystem::path& dir)
        : m_out(dir / "stdout.txt"), m_err(dir / "stderr.txt") {
        const std::string program = ProgramPath();
        m_pid = fork();
        if (m_pid == 0) {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            setenv("QT_QPA_PLATFORM", "no-such-platform", 1);
            setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
            setenv("XDG_DATA_HOME", dir.c_str(), 1);
            unsetenv("QUARNIX_DEVICE");
            const int err = open(m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int out = open(m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(err, STDERR_FILENO);
            dup2(out, STDOUT_FILENO);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~QuarnixCommand() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    QuarnixCommand(const QuarnixCommand&) = delete;
    QuarnixCommand& operator=(const QuarnixCommand&) = delete;

    // The exit status, or -1 when it had not ended in time (it is killed then).
    int wait(std::chrono::seconds limit = std::chrono::seconds(30)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    void signal(int number) const { kill(m_pid, number); }
    std::string output() const { return read(m_out); }
    std::string errors() const { return read(m_err); }

private:
    static std::string read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    pid_t m_pid = -1;
    std::filesystem::path m_out;
    std::filesystem::path m_err;
};

}  // namespace quarnix::test
