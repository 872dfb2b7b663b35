/*
 * Runs a recording tap between the caller and a scripted port, and checks both the traffic that
 * passes through and the text file left behind. The virtual clock makes the time stamps exact, so
 * a whole recording can be compared as one string.
 */
#include "link/wire_tap.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/scripted_port.h"
#include "support/virtual_clock.h"

namespace quarnix {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class WireTapTest : public ::testing::Test {
protected:
    WireTapTest() {
        // The process id keeps test processes running at the same time out of each other's
        // directory, which the destructor deletes.
        m_dir = fs::temp_directory_path() / ("quarnix_wire_" + std::to_string(getpid()));
        fs::create_directories(m_dir);
        m_port.SetResponder([](const std::vector<std::uint8_t>& frame) {
            // Only a frame starting with 4 gets an answer; QU appears in the recording as hex 51
            // 55.
            return frame[0] == 4 ? std::vector<std::uint8_t>{'Q', 'U'} : std::vector<std::uint8_t>{};
        });
    }
    ~WireTapTest() override { fs::remove_all(m_dir); }

    test::VirtualClock m_clock;
    test::ScriptedPort m_port{m_clock};
    fs::path m_dir;
};

TEST_F(WireTapTest, EveryByteGoesThroughAndIsRecordedWithItsTimeAndDirection) {
    WireTap tap(m_port, m_clock);
    const fs::path file = m_dir / "wire.txt";
    ASSERT_TRUE(tap.Start(file.string(), {"program test", "device none"}));
    EXPECT_TRUE(tap.Recording());
    ASSERT_TRUE(tap.Open("/dev/pts/9"));
    tap.DiscardInput();
    m_clock.SleepMilliseconds(1);
    ASSERT_TRUE(tap.Write({0x04}));
    // Stamps count microseconds from the start: 1 ms gives 1000 for the write, and 30 ms more
    // gives 31000 for the read.
    m_clock.SleepMilliseconds(30);
    EXPECT_EQ(tap.Read(tap.BytesWaiting()), (std::vector<std::uint8_t>{'Q', 'U'}));
    EXPECT_TRUE(tap.Read(5).empty()) << "nothing there: no line";
    tap.Close();
    tap.Stop();
    EXPECT_FALSE(tap.Recording());
    EXPECT_EQ(readFile(file),
              "# quarnix wire recording, format 1\n# program test\n# device none\n0 o /dev/pts/9\n0 d\n1000 > 04\n"
              "31000 < 51 55\n31000 c\n# end of recording\n");
}

TEST_F(WireTapTest, StopsAtItsLimitWithANoteAndTheLinkGoesOn) {
    WireTap tap(m_port, m_clock, 100);
    const fs::path file = m_dir / "small.txt";
    ASSERT_TRUE(tap.Start(file.string(), {}));
    tap.Open("/dev/pts/9");
    // Each write needs a line of at least 13 bytes, so twenty need 260 and must pass the limit of
    // 100, yet every write still has to succeed.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(tap.Write({0x04, 0x05, 0x06}));
    EXPECT_FALSE(tap.Recording());
    EXPECT_EQ(m_port.Frames().size(), 20u);
    const std::string text = readFile(file);
    EXPECT_NE(text.find("# stopped: the recording reached its limit of 64 MB\n"), std::string::npos);
    EXPECT_LT(text.size(), 200u);
}

TEST_F(WireTapTest, RefusesTargetsThatAreNotRegularFiles) {
    WireTap tap(m_port, m_clock);
    const fs::path fifo = m_dir / "fifo";
    // Opening a FIFO for writing normally blocks until a reader appears, and none does here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(tap.Start(fifo.string(), {})) << "a FIFO would block the program";
    EXPECT_FALSE(tap.Start(m_dir.string(), {}));
    EXPECT_FALSE(tap.Start((m_dir / "missing" / "w.txt").string(), {}));
    EXPECT_FALSE(tap.Recording());
}

}  // namespace
}  // namespace quarnix
