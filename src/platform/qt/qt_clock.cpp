#include "platform/qt/qt_clock.h"

#include <time.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <QDateTime>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <thread>

namespace quarnix {

namespace {

// By default a thread's sleeps end up to 50 us late (the kernel's slack for grouping wake-ups). The
// link sleeps until a reply is due, so that lateness would be the link's, five times a record: a
// microsecond instead, once for the thread that sleeps.
void tightenTimerSlack() {
#if defined(__linux__)
    thread_local bool tightened = false;
    if (tightened) return;
    prctl(PR_SET_TIMERSLACK, 1000UL);
    tightened = true;
#endif
}

}  // namespace

std::int64_t QtClock::NowNanoseconds() {
    const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count();
}

void QtClock::SleepMilliseconds(int milliseconds) {
    if (milliseconds > 0) QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void QtClock::SleepMicroseconds(std::int64_t microseconds) {
    if (microseconds <= 0) return;
    tightenTimerSlack();
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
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
