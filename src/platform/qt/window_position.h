#pragma once

class QWidget;

namespace quarnix {

class SettingsStore;

// Where the user left a window, kept between runs in the settings section "Window": "x,y" of its
// frame under "<object name>.Position"; for a window that can be resized also "width,height" of
// its normal (not maximised) size under "<object name>.Size" and "1" or "0" under
// "<object name>.Maximized".
void SaveWindowPosition(const QWidget& window, SettingsStore& settings);
// Moves the window back there, unless no screen shows that point any more (a monitor unplugged)
// or nothing sensible was saved; a kept size is fitted to the screen, and a window left maximised
// is maximised again.
void RestoreWindowPosition(QWidget& window, SettingsStore& settings);

}  // namespace quarnix
