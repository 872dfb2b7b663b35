#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "platform/settings_store.h"

namespace quarnix {

// Settings that live for one run only: a scripted capture starts from the program's defaults
// every time, whatever the window was last left at, and leaves the window's settings alone.
class RunSettings : public SettingsStore {
public:
    std::optional<std::string> Get(const std::string& section, const std::string& key) override {
        const auto it = m_values.find({section, key});
        if (it == m_values.end()) return std::nullopt;
        return it->second;
    }
    void Set(const std::string& section, const std::string& key, const std::string& value) override {
        m_values[{section, key}] = value;
    }

private:
    std::map<std::pair<std::string, std::string>, std::string> m_values;
};

}  // namespace quarnix
