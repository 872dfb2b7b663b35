/*
 * Stores text settings through one owned QSettings object; reading and writing build the same
 * joined path, so a value written is found again under the same pair.
 */
#include "platform/qt/qt_settings.h"

#include <QString>
#include <QVariant>

namespace quarnix {

namespace {

// The join is not escaped: section "A/B" with key "C" and section "A" with key "B/C" both give
// "A/B/C", one shared entry.
QString settingPath(const std::string& section, const std::string& key) {
    return QString::fromStdString(section) + QLatin1Char('/') + QString::fromStdString(key);
}

}  // namespace

QtSettings::QtSettings()
    : m_settings(std::make_unique<QSettings>(QStringLiteral("Quarnix"), QStringLiteral("Quarnix II"))) {}

QtSettings::QtSettings(const std::string& iniFilePath)
    : m_settings(std::make_unique<QSettings>(QString::fromStdString(iniFilePath), QSettings::IniFormat)) {}

std::optional<std::string> QtSettings::Get(const std::string& section, const std::string& key) {
    const QString path = settingPath(section, key);
    // Keeps a missing entry (nullopt) distinct from one stored as empty text.
    if (!m_settings->contains(path)) return std::nullopt;
    return m_settings->value(path).toString().toStdString();
}

void QtSettings::Set(const std::string& section, const std::string& key, const std::string& value) {
    m_settings->setValue(settingPath(section, key), QString::fromStdString(value));
    // Written at once: the program may end through a path that skips destructors.
    m_settings->sync();
}

}  // namespace quarnix
