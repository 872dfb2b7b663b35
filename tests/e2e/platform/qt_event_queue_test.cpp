#include "platform/qt/qt_event_queue.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <chrono>
#include <thread>

#include "e2e/platform/pty_master.h"
#include "platform/qt/qt_serial_port.h"
#include "support/qt/qt_test_app.h"

namespace quarnix {
namespace {

class QtEventQueueTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::QtTestApp(); }
    void SetUp() override { QCoreApplication::processEvents(); }  // nothing left over from earlier tests

    QtEventQueue m_queue;
};

// A wait that blocks in the dispatcher is woken by the port's data and needs only a handful of
// passes; a wait that spins would pass through here thousands of times.
TEST_F(QtEventQueueTest, WaitEndsWhenBytesArriveNotAtItsTimeout) {
    test::PtyMaster pty;
    ASSERT_TRUE(pty.IsValid());
    QtSerialPort port;
    ASSERT_TRUE(port.Open(pty.SlavePath()));
    int arrivals = 0;
    port.SetBytesArrivedHandler([&] { ++arrivals; });

    std::thread instrument([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pty.WriteAll({0x51, 0x55});
    });
    QElapsedTimer elapsed;
    elapsed.start();
    int passes = 0;
    while (arrivals == 0 && elapsed.elapsed() < 10'000) {
        m_queue.WaitForEvents(10'000);
        ++passes;
    }
    instrument.join();

    EXPECT_GT(arrivals, 0);
    EXPECT_LT(elapsed.elapsed(), 5'000);
    EXPECT_LE(passes, 20);
    EXPECT_EQ(port.Read(2), (std::vector<std::uint8_t>{0x51, 0x55}));
}

TEST_F(QtEventQueueTest, QuietWaitReturnsAfterItsTimeWithoutSpinning) {
    QElapsedTimer elapsed;
    elapsed.start();
    int passes = 0;
    while (elapsed.elapsed() < 200) {
        m_queue.WaitForEvents(50);
        ++passes;
    }
    EXPECT_LE(passes, 20);
}

TEST_F(QtEventQueueTest, YieldRunsPendingEventsAndReturns) {
    bool ran = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { ran = true; }, Qt::QueuedConnection);
    m_queue.Yield();
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace quarnix
