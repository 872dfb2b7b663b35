// `cmake --install` into a temporary DESTDIR, as a package build does: every file a desktop needs
// lands where the desktop looks for it, the desktop entry and the AppStream data pass their
// validators, the documentation a package needs is there, and the installed program finds the
// emulator installed beside it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Cuts the emulator's path at its last "/emulator/": "/b/emulator/quarnix-emulator" gives "/b".
std::string buildDir() {
    const std::string path = QUARNIX_EMULATOR_PATH;
    return path.substr(0, path.rfind("/emulator/"));
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Width and height from a PNG's header chunk; zero when the file is no PNG.
std::pair<std::uint32_t, std::uint32_t> pngSize(const fs::path& path) {
    const std::string bytes = readFile(path);
    // The signature takes 8 bytes, then come the chunk's length and type, 4 each, so the width
    // starts at 16 and the height at 20; 24 bytes hold them all.
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0 || bytes.compare(12, 4, "IHDR") != 0) return {0, 0};
    auto word = [&](std::size_t at) {
        std::uint32_t v = 0;
        // PNG numbers are big-endian: 00 00 01 00 gives 256. Without the cast, a byte of 0x80 or
        // more could be sign-extended and overwrite the higher bytes with ones.
        for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {word(16), word(20)};
}

// Gives the command's exit code, or -1 when it did not exit normally, so comparing with 0 catches
// both.
int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class InstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Leftovers of an earlier run with the same pid could make a file seem installed.
        fs::remove_all(root);
        // DESTDIR goes in front of the prefix, so the files land in root/usr. The log lies outside
        // root and outlives TearDown. A failed install is fatal here, and the test body is then
        // not run.
        ASSERT_EQ(run("DESTDIR=" + root.string() + " cmake --install " + buildDir() + " --prefix /usr >" +
                      (fs::temp_directory_path() / "quarnix-install.log").string() + " 2>&1"),
                  0);
    }
    void TearDown() override { fs::remove_all(root); }

    // Has to be declared before usr, whose initializer reads it.
    fs::path root = fs::temp_directory_path() / ("quarnix-destdir-" + std::to_string(getpid()));
    fs::path usr = root / "usr";
};

TEST_F(InstallTest, PutsEveryFileWhereTheDesktopLooksAndPassesTheValidators) {
    for (const char* file :
         {"bin/quarnix", "bin/quarnix-emulator", "lib/udev/rules.d/70-quarnix.rules",
          "share/applications/quarnix.desktop", "share/icons/hicolor/scalable/apps/quarnix.svg",
          "share/metainfo/org.quarnix.quarnix.metainfo.xml", "share/man/man1/quarnix.1.gz",
          "share/man/man1/quarnix-emulator.1.gz", "share/doc/quarnix/copyright", "share/doc/quarnix/changelog.gz"})
        EXPECT_TRUE(fs::is_regular_file(usr / file)) << file;
    for (std::uint32_t size : {48u, 128u, 256u}) {
        const fs::path icon =
            usr / "share/icons/hicolor" / (std::to_string(size) + "x" + std::to_string(size)) / "apps/quarnix.png";
        EXPECT_EQ(pngSize(icon), std::make_pair(size, size)) << icon;
    }
    const fs::path desktop = usr / "share/applications/quarnix.desktop";
    EXPECT_NE(readFile(desktop).find("\nIcon=quarnix\n"), std::string::npos);
    EXPECT_EQ(run("desktop-file-validate " + desktop.string()), 0);
    EXPECT_EQ(run("appstreamcli validate --no-net " +
                  (usr / "share/metainfo/org.quarnix.quarnix.metainfo.xml").string() + " >/dev/null"),
              0);
    // The seat rules (73) turn the uaccess tag into the user's access; the rule must come first.
    const std::string rule = readFile(usr / "lib/udev/rules.d/70-quarnix.rules");
    for (const char* part :
         {"TAG+=\"uaccess\"", "GROUP=\"dialout\"", "ENV{ID_MM_DEVICE_IGNORE}=\"1\"", "ATTR{latency_timer}=\"2\""})
        EXPECT_NE(rule.find(part), std::string::npos) << part;
}

// The package's changelog must name the version the program reports, or lintian and apt see a
// package whose history stops before it.
TEST_F(InstallTest, TheChangelogStartsWithTheProgramsVersionAndTheManPageReads) {
    const std::string doc = (usr / "share/doc/quarnix").string();
    EXPECT_EQ(
        run("test \"$(zcat " + doc + "/changelog.gz | sed -n '1s/^quarnix (\\(.*\\)) .*/quarnix \\1/p')\" = \"$(" +
            (usr / "bin/quarnix").string() + " --version)\""),
        0)
        << "add an entry for the new version at the top of packaging/linux/debian/changelog";
    EXPECT_EQ(run("MANWIDTH=80 man -l " + (usr / "share/man/man1/quarnix.1.gz").string() +
                  " 2>/dev/null | grep -q 'USB oscilloscope'"),
              0);
}

TEST_F(InstallTest, TheInstalledProgramRunsItsDemoOnTheEmulatorBesideIt) {
    EXPECT_EQ(run("env -u DISPLAY " + (usr / "bin/quarnix").string() + " --version | grep -qx 'quarnix 1.4.7'"), 0);
    const pid_t app = fork();
    if (app == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        setenv("XDG_DATA_HOME", root.c_str(), 1);
        const std::string program = (usr / "bin/quarnix").string();
        execl(program.c_str(), program.c_str(), "--demo", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Between its fork and its exec the child still runs quarnix: look again until it has become
    // the emulator (a loaded machine can be caught in that window).
    const fs::path expected = usr / "bin/quarnix-emulator";
    fs::path emulator;
    for (int i = 0; i < 300 && emulator != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator("/proc", ec)) {
            std::istringstream stat(readFile(entry.path() / "stat"));
            std::string pid, comm, state;
            pid_t ppid = 0;
            if (stat >> pid >> comm >> state >> ppid && ppid == app)
                emulator = fs::read_symlink(entry.path() / "exe", ec);
        }
    }
    kill(app, SIGTERM);
    waitpid(app, nullptr, 0);
    EXPECT_EQ(emulator, expected);
}

}  // namespace
