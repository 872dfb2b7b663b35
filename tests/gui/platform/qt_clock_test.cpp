/*
 * Checks the clock's counter, sleep and calendar time against elapsed time and QDateTime.
 */
#include "platform/qt/qt_clock.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace quarnix {
namespace {

TEST(QtClock, SleepsBlockAndTheCounterOnlyMovesForward) {
    QtClock clock;
    const std::int64_t before = clock.NowNanoseconds();
    clock.SleepMilliseconds(20);
    const std::int64_t after = clock.NowNanoseconds();
    // 20 ms is 20,000,000 ns. There is no upper bound, because a sleep may overrun on a busy
    // machine.
    EXPECT_GE(after - before, 20'000'000);
    EXPECT_GE(clock.NowNanoseconds(), after);
    EXPECT_GE(clock.TimerResolution100ns(), 1);
}

TEST(QtClock, LocalNowIsTheCalendarTime) {
    QtClock clock;
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const DateTime now = clock.LocalNow();
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    // Milliseconds are dropped here, so the comparison is in whole seconds, with a second of slack
    // on either side.
    const QDateTime got(QDate(now.year, now.month, now.day), QTime(now.hour, now.minute, now.second));
    EXPECT_LE(before.toSecsSinceEpoch(), got.toSecsSinceEpoch());
    EXPECT_GE(after.toSecsSinceEpoch(), got.toSecsSinceEpoch());
}

}  // namespace
}  // namespace quarnix
