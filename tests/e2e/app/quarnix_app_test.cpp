// The real quarnix binary against the real quarnix-emulator on a pseudo-terminal, offscreen.
// The program is driven only from outside, as a user's machine would run it: what is checked is
// what it holds and leaves behind (the device kept open once the instrument answered, and no port
// number saved for a device named by its path).
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

std::string appPath() {
    std::string path = QUARNIX_EMULATOR_PATH;
    return path.substr(0, path.rfind("/emulator/")) + "/app/quarnix";
}

// A child process; killed and reaped on destruction.
struct Child {
    pid_t pid = -1;
    ~Child() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// True when the process has the device open.
bool holdsOpen(pid_t pid, const std::string& device) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
        if (fs::read_symlink(entry.path(), ec) == device) return true;
    return false;
}

TEST(QuarnixApp, ConnectsToTheEmulatorAndSavesNoPortNumberForIt) {
    const fs::path dir = fs::temp_directory_path() / ("quarnix-e2e-" + std::to_string(getpid()));
    fs::create_directories(dir);

    int out[2];
    ASSERT_EQ(pipe(out), 0);
    Child emulator;
    emulator.pid = fork();
    if (emulator.pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        execl(QUARNIX_EMULATOR_PATH, QUARNIX_EMULATOR_PATH, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    char buffer[256] = {};
    ASSERT_NE(fgets(buffer, sizeof buffer, lines), nullptr);
    const std::string banner = buffer;
    const std::string prefix = "quarnix-emulator: serving on ";
    ASSERT_EQ(banner.rfind(prefix, 0), 0u) << banner;
    const std::string device = banner.substr(prefix.size(), banner.find('\n') - prefix.size());

    Child app;
    app.pid = fork();
    if (app.pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        setenv("XDG_DATA_HOME", dir.c_str(), 1);
        setenv("QUARNIX_DEVICE", device.c_str(), 1);
        const std::string path = appPath();
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Probing opens and closes the device; once connected the program keeps it open.
    int heldFor = 0;
    for (int i = 0; i < 500 && heldFor < 25; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        heldFor = holdsOpen(app.pid, device) ? heldFor + 1 : 0;
    }
    EXPECT_EQ(heldFor, 25) << "the program did not stay connected to " << device;
    // Still running its event loop with the main window up.
    EXPECT_EQ(waitpid(app.pid, nullptr, WNOHANG), 0);
    // A device named by path has a made-up number, which is not saved as the COM port.
    EXPECT_EQ(readFile(dir / "Quarnix" / "Quarnix II.conf").find("PortNo="), std::string::npos);
    fclose(lines);
    fs::remove_all(dir);
}

}  // namespace
