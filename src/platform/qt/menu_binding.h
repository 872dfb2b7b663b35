#pragma once

#include <QAction>
#include <QMenuBar>
#include <string>

#include "platform/ui/menu.h"

namespace quarnix {

// Builds the window's menu bar from the form's menu tree: "&" access keys, shortcuts, separators,
// submenus. An entry whose caption marks no access key shows one that no other entry of its menu
// uses; the item's caption itself is left as it is. Choosing a command calls MenuItem::Invoke. Each action follows its
// item's caption, Enabled, Visible and Checked as they change, so a disabled entry is greyed at once and its shortcut
// is off.
void buildMenuBar(ui::MenuItem& root, QMenuBar& bar);

// The action of the command at this path of captions without "&" ("File/Save Setup..."), or nullptr.
QAction* findMenuAction(const QMenuBar& bar, const std::string& path);

}  // namespace quarnix
