#pragma once

#include <optional>
#include <string>

namespace quarnix {

// Per-user persistent application settings, by section and key.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    virtual std::optional<std::string> Get(const std::string& section, const std::string& key) = 0;
    virtual void Set(const std::string& section, const std::string& key, const std::string& value) = 0;
};

}  // namespace quarnix
