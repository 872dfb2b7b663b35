#include "platform/qt/qt_serial_port.h"

#include <gtest/gtest.h>

#include <QThread>
#include <chrono>
#include <numeric>
#include <thread>

#include "e2e/platform/pty_master.h"
#include "support/qt/qt_test_app.h"

namespace quarnix {
namespace {

using test::PtyMaster;
using Bytes = std::vector<std::uint8_t>;

Bytes allByteValues() {
    Bytes bytes(256);
    std::iota(bytes.begin(), bytes.end(), 0);
    return bytes;
}

class QtSerialPortTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::QtTestApp(); }

    void SetUp() override {
        ASSERT_TRUE(m_pty.IsValid());
        ASSERT_TRUE(m_port.Open(m_pty.SlavePath()));
    }

    // Polls the port the way the program's waits do, until count bytes are waiting.
    std::size_t waitForBytes(std::size_t count, int timeoutMs = 2000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (m_port.BytesWaiting() < count && std::chrono::steady_clock::now() < deadline) QThread::msleep(1);
        return m_port.BytesWaiting();
    }

    PtyMaster m_pty;
    QtSerialPort m_port;
};

TEST_F(QtSerialPortTest, EveryByteValuePassesUnchangedBothWays) {
    const Bytes all = allByteValues();

    ASSERT_TRUE(m_port.Write(all));
    EXPECT_EQ(m_pty.ReadExactly(all.size()), all);

    ASSERT_TRUE(m_pty.WriteAll(all));
    ASSERT_EQ(waitForBytes(all.size()), all.size());
    EXPECT_EQ(m_port.Read(all.size()), all);
    EXPECT_EQ(m_port.BytesWaiting(), 0u);
}

TEST_F(QtSerialPortTest, ReadReturnsTheOldestBytesFirst) {
    ASSERT_TRUE(m_pty.WriteAll({10, 11, 12, 13, 14, 15, 16}));
    ASSERT_EQ(waitForBytes(7), 7u);

    EXPECT_EQ(m_port.Read(3), (Bytes{10, 11, 12}));
    EXPECT_EQ(m_port.BytesWaiting(), 4u);
    EXPECT_EQ(m_port.Read(100), (Bytes{13, 14, 15, 16}));
    EXPECT_TRUE(m_port.Read(1).empty());
}

TEST_F(QtSerialPortTest, DiscardEmptiesQtsBufferAndTheDriversQueue) {
    ASSERT_TRUE(m_pty.WriteAll(Bytes(100, 0x11)));
    ASSERT_EQ(waitForBytes(100), 100u);
    // These stay in the driver: nothing collects them before the discard.
    ASSERT_TRUE(m_pty.WriteAll(Bytes(50, 0x22)));
    QThread::msleep(50);

    m_port.DiscardInput();
    EXPECT_EQ(m_port.BytesWaiting(), 0u);

    ASSERT_TRUE(m_pty.WriteAll({0xA5}));
    ASSERT_EQ(waitForBytes(1), 1u);
    EXPECT_EQ(m_port.Read(1), (Bytes{0xA5}));
}

// The program reads in pieces and watches for more than 31900 bytes waiting (roll-mode overrun);
// that only works if the port keeps draining the driver past 32000 bytes instead of stalling it.
TEST_F(QtSerialPortTest, KeepsTakingBytesPastTheNominalBufferSize) {
    Bytes stream(40000);
    for (std::size_t i = 0; i < stream.size(); ++i) stream[i] = static_cast<std::uint8_t>(i * 7);

    std::size_t sent = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (sent < stream.size() && std::chrono::steady_clock::now() < deadline) {
        sent += m_pty.WriteSome(stream.data() + sent, stream.size() - sent);
        m_port.BytesWaiting();
    }
    ASSERT_EQ(sent, stream.size());
    ASSERT_EQ(waitForBytes(stream.size()), stream.size());
    EXPECT_EQ(m_port.Read(stream.size()), stream);
}

TEST_F(QtSerialPortTest, ReportsAnErrorOnceTheOtherEndIsGone) {
    EXPECT_FALSE(m_port.HasError());
    m_pty.Close();

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!m_port.HasError() && std::chrono::steady_clock::now() < deadline) {
        m_port.BytesWaiting();
        QThread::msleep(1);
    }
    EXPECT_TRUE(m_port.HasError());
    EXPECT_FALSE(m_port.Write({4}));
    // The hung-up descriptor is let go, so it cannot keep the event loop busy.
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_port.IsOpen());
    EXPECT_TRUE(m_port.HasError());
}

TEST_F(QtSerialPortTest, BytesTakenByTheEventLoopAndFromTheDriverKeepTheirOrder) {
    // The first bytes reach Qt's buffer in an event-loop pass, the next ones are read from the
    // driver by the port itself, the last ones by Qt again.
    ASSERT_TRUE(m_pty.WriteAll({1, 2, 3}));
    QThread::msleep(20);
    QCoreApplication::processEvents();
    ASSERT_TRUE(m_pty.WriteAll({4, 5}));
    ASSERT_EQ(waitForBytes(5), 5u);
    EXPECT_EQ(m_port.Read(2), (Bytes{1, 2}));
    ASSERT_TRUE(m_pty.WriteAll({6, 7}));
    QThread::msleep(20);
    QCoreApplication::processEvents();
    ASSERT_EQ(waitForBytes(5), 5u);
    EXPECT_EQ(m_port.Read(5), (Bytes{3, 4, 5, 6, 7}));
}

TEST_F(QtSerialPortTest, BufferedCountLeavesTheDriverAloneUntilAskedWhatIsWaiting) {
    ASSERT_TRUE(m_pty.WriteAll({9, 8, 7}));
    QThread::msleep(20);
    EXPECT_EQ(m_port.BytesBuffered(), 0u) << "still in the driver";
    EXPECT_EQ(m_port.BytesWaiting(), 3u);
    EXPECT_EQ(m_port.BytesBuffered(), 3u);
    EXPECT_EQ(m_port.Read(3), (Bytes{9, 8, 7}));
}

TEST_F(QtSerialPortTest, WaitForIncomingEndsWhenBytesComeOrTheTimeHasPassed) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(m_port.WaitForIncoming(30'000));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));

    std::thread writer([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        m_pty.WriteAll({0x42});
    });
    EXPECT_TRUE(m_port.WaitForIncoming(2'000'000));
    writer.join();
    EXPECT_EQ(waitForBytes(1), 1u);
    EXPECT_EQ(m_port.Read(1), (Bytes{0x42}));

    // A line whose other end has gone: the wait ends and the port is in error.
    m_pty.Close();
    EXPECT_FALSE(m_port.WaitForIncoming(2'000'000));
    EXPECT_TRUE(m_port.HasError());
}

TEST(QtSerialPortOpen, FailsForAMissingDeviceAndRefusesIoWhenClosed) {
    test::QtTestApp();
    QtSerialPort port;
    EXPECT_FALSE(port.Open("/dev/quarnix-no-such-device"));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.BytesWaiting(), 0u);
    EXPECT_TRUE(port.Read(5).empty());
    EXPECT_FALSE(port.Write({4}));
}

}  // namespace
}  // namespace quarnix
