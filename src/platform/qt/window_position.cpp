/*
 * Keeps a window's position in the settings store and moves the window back to it. Both ways build
 * the key from the object name, so that name must be set before either call and stay the same
 * between runs.
 */
#include "platform/qt/window_position.h"

#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <string>

#include "platform/settings_store.h"

namespace quarnix {

namespace {

constexpr char kSection[] = "Window";

std::string positionKey(const QWidget& window) { return window.objectName().toStdString() + ".Position"; }

// The title bar's corner must be on a screen for the user to grab the window.
bool onSomeScreen(QPoint corner) {
    // The point tested lies inside the window: one saved at x = -15 still passes on a screen
    // starting at 0, since -15 + 20 = 5.
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().contains(corner + QPoint(20, 10))) return true;
    return false;
}

}  // namespace

void SaveWindowPosition(const QWidget& window, SettingsStore& settings) {
    const QPoint at = window.pos();
    settings.Set(kSection, positionKey(window), std::to_string(at.x()) + "," + std::to_string(at.y()));
}

void RestoreWindowPosition(QWidget& window, SettingsStore& settings) {
    const std::optional<std::string> saved = settings.Get(kSection, positionKey(window));
    if (!saved) return;
    const QStringList parts = QString::fromStdString(*saved).split(QLatin1Char(','));
    if (parts.size() != 2) return;
    bool xOk = false;
    bool yOk = false;
    const QPoint at(parts[0].toInt(&xOk), parts[1].toInt(&yOk));
    // toInt gives 0 for text that is no number, so without the flags "a,5" would count as x = 0.
    if (xOk && yOk && onSomeScreen(at)) window.move(at);
}

}  // namespace quarnix
