#pragma once

class QWidget;

namespace quarnix {

class SettingsStore;

// Where the user left a window, kept between runs as "x,y" of its frame in the settings section
// "Window", key "<object name>.Position".
void SaveWindowPosition(const QWidget& window, SettingsStore& settings);
// Moves the window back there, unless no screen shows that point any more (a monitor unplugged)
// or nothing sensible was saved.
void RestoreWindowPosition(QWidget& window, SettingsStore& settings);

}  // namespace quarnix
