/*
 * Starts a child program with its standard output on a pipe and reads one line from it to learn
 * the device path. The constructor blocks until that line or the end of output arrives, so
 * device() is settled once the object exists. The destructor stops the child before it closes the
 * pipe's read end.
 */
#pragma once

#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace quarnix::test {

// A quarnix-emulator process serving on a pseudo-terminal; stopped and reaped on destruction.
// The device path is taken from its banner "quarnix-emulator: serving on /dev/pts/N".
class EmulatorProcess {
public:
    explicit EmulatorProcess(const std::string& program, const std::vector<std::string>& arguments = {}) {
        int out[2];
        if (pipe(out) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            // Reached only when execv fails. _exit skips the exit handlers and stdio buffers
            // inherited from the parent.
            _exit(127);
        }
        // If the parent kept this write end open, fgets would not see end of file when the child
        // dies without a banner.
        close(out[1]);
        m_output = fdopen(out[0], "r");
        char line[256] = {};
        if (!m_output || !fgets(line, sizeof line, m_output)) return;
        const std::string banner = line;
        const std::string prefix = "quarnix-emulator: serving on ";
        if (banner.rfind(prefix, 0) != 0) return;
        m_device = banner.substr(prefix.size(), banner.find('\n') - prefix.size());
    }
    ~EmulatorProcess() {
        // m_pid stays -1 when pipe or fork fails, and kill(-1) would signal every process this
        // user may signal.
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_output) fclose(m_output);
    }
    EmulatorProcess(const EmulatorProcess&) = delete;
    EmulatorProcess& operator=(const EmulatorProcess&) = delete;

    // Empty when the emulator did not start.
    const std::string& device() const { return m_device; }

private:
    pid_t m_pid = -1;
    FILE* m_output = nullptr;
    std::string m_device;
};

}  // namespace quarnix::test
