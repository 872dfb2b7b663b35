/*
 * Holds settings in a map keyed by section and key together, so the same key in two sections keeps
 * two separate values.
 */
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "platform/settings_store.h"

namespace quarnix::test {

// Settings kept in memory for one test.
class MemorySettings : public SettingsStore {
public:
    std::optional<std::string> Get(const std::string& section, const std::string& key) override {
        auto it = m_values.find({section, key});
        // A setting that was never stored gives nullopt, which callers can tell from a stored
        // empty string.
        if (it == m_values.end()) return std::nullopt;
        return it->second;
    }
    void Set(const std::string& section, const std::string& key, const std::string& value) override {
        m_values[{section, key}] = value;
        // Counts calls, so storing an unchanged value counts too.
        ++m_writes;
    }
    int Writes() const { return m_writes; }

private:
    std::map<std::pair<std::string, std::string>, std::string> m_values;
    int m_writes = 0;
};

}  // namespace quarnix::test
