/*
 * Saves a window's place, size and maximised state as short texts in the settings, and applies
 * them again later. Keys are built from the window's object name, so windows of the same name
 * share their entries. Saved text is parsed strictly and checked before use; an entry that fails
 * leaves that part of the window as it is.
 */
#include "platform/qt/window_position.h"

#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <string>

#include "platform/settings_store.h"

namespace quarnix {

namespace {

constexpr char kSection[] = "Window";

std::string key(const QWidget& window, const char* what) { return window.objectName().toStdString() + what; }

bool resizable(const QWidget& window) { return window.minimumSize() != window.maximumSize(); }

// The title bar's corner must be on a screen for the user to grab the window.
bool onSomeScreen(QPoint corner) {
    // The point tested lies 20 right of and 10 below the corner, so a corner at (-10, 0) still
    // counts on a screen that starts at (0, 0).
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().contains(corner + QPoint(20, 10))) return true;
    return false;
}

// "640,480" gives x 640 and y 480; a missing entry, "640" or "640,x" gives nothing.
std::optional<QPoint> readPair(SettingsStore& settings, const std::string& name) {
    const std::optional<std::string> saved = settings.Get(kSection, name);
    if (!saved) return std::nullopt;
    const QStringList parts = QString::fromStdString(*saved).split(QLatin1Char(','));
    if (parts.size() != 2) return std::nullopt;
    bool firstOk = false;
    bool secondOk = false;
    const QPoint pair(parts[0].toInt(&firstOk), parts[1].toInt(&secondOk));
    if (!firstOk || !secondOk) return std::nullopt;
    return pair;
}

std::string pair(int a, int b) { return std::to_string(a) + "," + std::to_string(b); }

void restoreSize(QWidget& window, SettingsStore& settings) {
    const std::optional<QPoint> size = readPair(settings, key(window, ".Size"));
    if (size && size->x() > 0 && size->y() > 0) {
        QSize wanted(size->x(), size->y());
        if (const QScreen* screen = window.screen()) wanted = wanted.boundedTo(screen->availableGeometry().size());
        // The minimum is applied last and wins over the screen: 3000 x 500 on a 1920 x 1040 screen
        // with a minimum of 800 x 600 becomes 1920 x 600.
        window.resize(wanted.expandedTo(window.minimumSize()));
    }
    // Maximising follows the resize, so the window has its normal size to go back to.
    if (settings.Get(kSection, key(window, ".Maximized")) == std::optional<std::string>("1")) window.showMaximized();
}

}  // namespace

void SaveWindowPosition(const QWidget& window, SettingsStore& settings) {
    const bool maximised = window.isMaximized();
    // A maximised window keeps the place and size it goes back to.
    if (!maximised) settings.Set(kSection, key(window, ".Position"), pair(window.pos().x(), window.pos().y()));
    if (!resizable(window)) return;
    // While maximised, size() would give the maximised size.
    const QSize normal = maximised ? window.normalGeometry().size() : window.size();
    if (normal.isValid() && !normal.isEmpty())
        settings.Set(kSection, key(window, ".Size"), pair(normal.width(), normal.height()));
    settings.Set(kSection, key(window, ".Maximized"), maximised ? "1" : "0");
}

void RestoreWindowPosition(QWidget& window, SettingsStore& settings) {
    const std::optional<QPoint> at = readPair(settings, key(window, ".Position"));
    if (at && onSomeScreen(*at)) window.move(*at);
    if (resizable(window)) restoreSize(window, settings);
}

}  // namespace quarnix
