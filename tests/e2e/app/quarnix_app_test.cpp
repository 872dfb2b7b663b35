// The real quarnix binary against the real quarnix-emulator on a pseudo-terminal, offscreen.
// The program is driven only from outside, as a user's machine would run it: what is checked is
// what it leaves behind (the saved port setting, written after the instrument answered, its
// firmware version was read and its compensation record loaded).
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

TEST(QuarnixApp, ConnectsToTheEmulatorAndSavesItsPort) {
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
        setenv("QUARNIX_DEVICE", device.c_str(), 1);
        const std::string path = appPath();
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const fs::path settings = dir / "Quarnix" / "Quarnix II.conf";
    std::string saved;
    for (int i = 0; i < 500 && saved.find("PortNo=") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        saved = readFile(settings);
    }
    // The named device's number collides with no ttyUSB.
    EXPECT_NE(saved.find("PortNo=1000"), std::string::npos) << saved;
    // Still running its event loop with the main window up.
    EXPECT_EQ(waitpid(app.pid, nullptr, WNOHANG), 0);
    fclose(lines);
    fs::remove_all(dir);
}

}  // namespace
