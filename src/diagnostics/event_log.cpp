/*
 * Stamps entries with the UTC time and keeps them in a bounded queue, oldest first.
 */
#include "diagnostics/event_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace quarnix {

std::string EventLog::UtcNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The remainder keeps only the part within the second: 1700000000123 ms gives 123.
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
    return text;
}

void EventLog::Add(const std::string& text) {
    // Making room before the push keeps the count from ever passing kCapacity.
    if (m_entries.size() == kCapacity) m_entries.pop_front();
    m_entries.push_back({UtcNow(), text});
}

}  // namespace quarnix
