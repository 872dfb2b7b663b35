#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace quarnix {

// What happened to the connection lately, kept in memory for a diagnostic report: connections,
// losses, probes and every message the user was shown, each with its UTC time. The oldest
// entries go once kCapacity are kept.
class EventLog {
public:
    static constexpr std::size_t kCapacity = 200;

    struct Entry {
        std::string time;  // "2027-01-03T07:31:02.123Z"
        std::string text;
    };

    void Add(const std::string& text);
    const std::deque<Entry>& Entries() const { return m_entries; }

    // The UTC time now, to the millisecond, as entries carry it.
    static std::string UtcNow();

private:
    std::deque<Entry> m_entries;
};

}  // namespace quarnix
