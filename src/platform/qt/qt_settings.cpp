#include "platform/qt/qt_settings.h"

#include <sys/stat.h>

#include <QStandardPaths>
#include <QString>
#include <QVariant>
#include <iostream>

namespace quarnix {

namespace {

// The join is not escaped: section "A/B" with key "C" and section "A" with key "B/C" both give
// "A/B/C", one shared entry.
QString settingPath(const std::string& section, const std::string& key) {
    return QString::fromStdString(section) + QLatin1Char('/') + QString::fromStdString(key);
}

// QSettings opens its file at once and would block for ever in the open of a FIFO; its save would
// put a regular file in place of whatever is there. Neither is ours to do: such a file is left
// alone and the values live in memory for this session.
bool usableAsSettings(const QString& file) {
    const std::string path = file.toStdString();
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode)) return true;
    std::cerr << "quarnix: the settings file " << path
              << " is not a regular file; it is left alone and the program starts on its defaults" << std::endl;
    return false;
}

QString nativeSettingsFile(const QString& name) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Quarnix/") +
           name + QStringLiteral(".conf");
}

}  // namespace

QtSettings::QtSettings() {
    // The application's file and the organisation's, which QSettings reads as a fallback.
    if (usableAsSettings(nativeSettingsFile(QStringLiteral("Quarnix II"))) &&
        usableAsSettings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/Quarnix.conf")))
        m_settings = std::make_unique<QSettings>(QStringLiteral("Quarnix"), QStringLiteral("Quarnix II"));
}

QtSettings::QtSettings(const std::string& iniFilePath) {
    const QString file = QString::fromStdString(iniFilePath);
    if (usableAsSettings(file)) m_settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
}

std::optional<std::string> QtSettings::Get(const std::string& section, const std::string& key) {
    if (!m_settings) {
        const auto found = m_memory.find(section + '/' + key);
        if (found == m_memory.end()) return std::nullopt;
        return found->second;
    }
    const QString path = settingPath(section, key);
    if (!m_settings->contains(path)) return std::nullopt;
    return m_settings->value(path).toString().toStdString();
}

void QtSettings::Set(const std::string& section, const std::string& key, const std::string& value) {
    if (!m_settings) {
        m_memory[section + '/' + key] = value;
        return;
    }
    m_settings->setValue(settingPath(section, key), QString::fromStdString(value));
    // Written at once: the program may end through a path that skips destructors.
    m_settings->sync();
}

}  // namespace quarnix
