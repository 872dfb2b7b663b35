// The quarnix command line as a user types it: help, version and usage errors work without any
// display; --demo starts the emulator beside the program, connects, and ends it with the program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Derives the program's path from the emulator's by cutting at the last "/emulator/":
// "/b/emulator/quarnix-emulator" becomes "/b/app/quarnix". The two binaries must therefore sit in
// sibling directories of one build tree.
std::string appPath() {
    std::string path = QUARNIX_EMULATOR_PATH;
    return path.substr(0, path.rfind("/emulator/")) + "/app/quarnix";
}

// A file that cannot be opened reads as empty text, with no error. The /proc readers below rely on
// this, since a process can end between being listed and being read.
std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What one finished run left behind; exitCode is -1 when the run did not end by a normal exit.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs quarnix with the arguments and no display at all.
Outcome runWithoutDisplay(const std::string& arguments) {
    const fs::path dir = fs::temp_directory_path() / ("quarnix-cli-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // QT_QPA_PLATFORM is removed as well, so an inherited "offscreen" cannot stand in for the
    // missing display. The two output streams go to separate files, which lets the test tell them
    // apart.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_DATA_HOME=" + dir.string() +
                                " " + appPath() + " " + arguments + " >" + (dir / "out").string() + " 2>" +
                                (dir / "err").string();
    // The result is a wait status, not the exit code: an exit with 2 arrives as 512 on Linux, and
    // WEXITSTATUS turns it back into 2.
    const int status = std::system(command.c_str());
    Outcome run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(dir / "out"), readFile(dir / "err")};
    fs::remove_all(dir);
    return run;
}

TEST(CommandLine, HelpVersionAndUsageErrors) {
    struct Case {
        const char* arguments;
        int exitCode;
        const char* inOut;
        const char* inErr;
    };
    const Case cases[] = {
        {"--version", 0, "quarnix 1.4.7\n", ""},
        {"--help", 0, "--demo", ""},
        {"-h", 0, "--device <path>", ""},
        {"--bogus", 2, "", "Unknown option 'bogus'."},
        {"--device", 2, "", "Missing value after '--device'."},
        {"stray", 2, "", "Unexpected argument 'stray'."},
        {"--demo --device /nonexistent", 2, "", "exclude each other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome run = runWithoutDisplay(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        // The table holds fragments to be found anywhere in the output, so wording around them may
        // change freely.
        EXPECT_NE(run.out.find(c.inOut), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(c.inErr), std::string::npos) << run.err;
        // A usage error shows the usage.
        if (c.exitCode == 2) {
            EXPECT_NE(run.err.find("Usage:"), std::string::npos) << run.err;
        }
    }
    // The fragment search above would also accept extra output; here the version line has to be
    // all there is.
    EXPECT_EQ(runWithoutDisplay("--version").out, "quarnix 1.4.7\n");
}

// The children of a process, from /proc.
std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> children;
    std::error_code ec;
    // With the error code passed, a directory that cannot be opened gives an empty loop instead of
    // an exception.
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // If the process has gone by now, the text is empty, the extraction below fails and the
        // entry is skipped.
        std::istringstream stat(readFile(entry.path() / "stat"));
        std::string pid, comm, state;
        pid_t ppid = 0;
        // The command name has no spaces here (quarnix-emulator).
        if (stat >> pid >> comm >> state >> ppid && ppid == parent) children.push_back(std::stoi(pid));
    }
    return children;
}

// Looks through the process's open descriptors for one whose link target starts with "/dev/pts/".
// A descriptor closed during the walk yields an empty path, which does not match.
bool holdsAPseudoTerminal(pid_t pid) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
        if (fs::read_symlink(entry.path(), ec).string().rfind("/dev/pts/", 0) == 0) return true;
    return false;
}

TEST(CommandLine, DemoRunsOnTheEmulatorBesideTheProgramAndEndsIt) {
    const fs::path dir = fs::temp_directory_path() / ("quarnix-demo-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const pid_t app = fork();
    if (app == 0) {
        // No terminal of its own, so the only pseudo-terminal it holds is the emulator's.
        setsid();
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        setenv("XDG_DATA_HOME", dir.c_str(), 1);
        unsetenv("QUARNIX_DEVICE");
        const std::string path = appPath();
        execl(path.c_str(), path.c_str(), "--demo", static_cast<char*>(nullptr));
        // Reached only if execl fails; _exit ends the child at once, so it never carries on as a
        // second copy of the test run.
        _exit(127);
    }
    std::vector<pid_t> emulator;
    int connectedFor = 0;
    // Success takes 25 polls in a row, 20 ms apart, so about half a second of holding the
    // terminal; one miss starts the count again. The loop gives up after 500 polls, roughly ten
    // seconds.
    for (int i = 0; i < 500 && connectedFor < 25; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (emulator.empty()) emulator = childrenOf(app);
        connectedFor = holdsAPseudoTerminal(app) ? connectedFor + 1 : 0;
    }
    // Must stop the test on failure, because emulator[0] is used from here on.
    ASSERT_EQ(emulator.size(), 1u) << "the emulator was not started";
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(emulator[0]) + "/exe").filename(), "quarnix-emulator");
    EXPECT_EQ(connectedFor, 25) << "the program did not stay connected";
    EXPECT_EQ(waitpid(app, nullptr, WNOHANG), 0) << "the program ended";

    // Even a program killed outright takes its emulator along.
    kill(app, SIGKILL);
    // Reaps the killed program, so that no zombie of it stays behind.
    waitpid(app, nullptr, 0);
    bool emulatorGone = false;
    for (int i = 0; i < 200 && !emulatorGone; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Signal 0 delivers nothing and only tests whether the process exists. A zombie still
        // passes that test until its new parent reaps it, so state Z counts as gone too.
        emulatorGone = kill(emulator[0], 0) != 0 ||
                       readFile("/proc/" + std::to_string(emulator[0]) + "/stat").find(" Z ") != std::string::npos;
    }
    EXPECT_TRUE(emulatorGone);
    fs::remove_all(dir);
}

}  // namespace
