#pragma once

#include <QSettings>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/settings_store.h"

namespace quarnix {

// Per-user settings through QSettings, organisation "Quarnix", application "Quarnix II";
// section and key become the path "Section/Key" (for example "ComPort/PortNo").
class QtSettings : public SettingsStore {
public:
    // The user's native settings location.
    QtSettings();
    // An ini file at the given path (tests, portable use).
    explicit QtSettings(const std::string& iniFilePath);

    std::optional<std::string> Get(const std::string& section, const std::string& key) override;
    void Set(const std::string& section, const std::string& key, const std::string& value) override;
    // The file was not a regular file (a FIFO, a folder, a device) and is left alone: the values
    // live in memory for this session only.
    bool Ignored() const { return !m_settings; }

private:
    std::unique_ptr<QSettings> m_settings;
    std::map<std::string, std::string> m_memory;
};

}  // namespace quarnix
