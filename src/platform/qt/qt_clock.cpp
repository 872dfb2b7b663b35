#include "platform/qt/qt_clock.h"

#include <time.h>

#include <QDateTime>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <thread>

namespace quarnix {

std::int64_t QtClock::NowNanoseconds() {
    const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count();
}

void QtClock::SleepMilliseconds(int milliseconds) {
    if (milliseconds > 0) QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void QtClock::SleepMicroseconds(std::int64_t microseconds) {
    if (microseconds > 0) std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

std::int64_t QtClock::TimerResolution100ns() {
    timespec res{};
    if (clock_getres(CLOCK_MONOTONIC, &res) != 0) return 1;
    const std::int64_t nanoseconds = std::int64_t{res.tv_sec} * 1'000'000'000 + res.tv_nsec;
    // Rounded up: a 1 ns high-resolution timer still counts as one unit, never as zero.
    return std::max<std::int64_t>(1, (nanoseconds + 99) / 100);
}

DateTime QtClock::LocalNow() {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    return DateTime{date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
}

}  // namespace quarnix
