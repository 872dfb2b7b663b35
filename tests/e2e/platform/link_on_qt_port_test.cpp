#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "e2e/platform/pty_master.h"
#include "link/command_link.h"
#include "platform/qt/qt_clock.h"
#include "platform/qt/qt_event_queue.h"
#include "platform/qt/qt_serial_port.h"
#include "support/qt/qt_test_app.h"

namespace quarnix {
namespace {

// The link on the real port: waits for the end of a reply on the port itself, yet a run of many
// short exchanges (the compensation procedure reads the converters hundreds of times) still
// serves the event queue, so the window stays live and a timer keeps ticking.
TEST(LinkOnQtPort, ManyShortExchangesStillServeTheEventQueue) {
    test::QtTestApp();
    test::PtyMaster pty;
    ASSERT_TRUE(pty.IsValid());
    QtSerialPort port;
    ASSERT_TRUE(port.Open(pty.SlavePath()));
    QtClock clock;
    QtEventQueue events;
    CommandLink link(port, clock, events);

    // An instrument that answers each frame with one byte a millisecond later.
    std::atomic<bool> done{false};
    std::thread instrument([&] {
        while (!done) {
            const std::vector<std::uint8_t> frame = pty.ReadExactly(1, 50);
            if (frame.empty()) continue;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            pty.WriteAll({0x5A});
        }
    });
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    QElapsedTimer elapsed;
    elapsed.start();
    int answered = 0;
    while (elapsed.elapsed() < 400) answered += link.SendCommand(6) == 0x5A ? 1 : 0;
    done = true;
    instrument.join();

    EXPECT_GT(answered, 50);
    EXPECT_FALSE(link.LinkLost());
    EXPECT_GE(ticks, 15) << "a 10 ms timer over 400 ms of exchanges";
}

}  // namespace
}  // namespace quarnix
