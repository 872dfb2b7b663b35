#include "platform/qt/menu_binding.h"

#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QStringList>

#include "platform/qt/widget_style.h"

namespace quarnix {

namespace {

void addItems(ui::MenuItem& parent, QMenu& menu);

// Shows the item's state on its action; the object name is the caption without "&", so that
// findMenuAction follows a renamed entry.
void showItem(QAction& action, const ui::MenuItem& item) {
    action.setText(toQString(item.Caption()));
    action.setObjectName(withoutAccessKeys(item.Caption()));
    action.setEnabled(item.Enabled());
    action.setVisible(item.Visible());
    if (item.Checked()) action.setCheckable(true);
    action.setChecked(item.Checked());
}

void bindItem(QAction& action, ui::MenuItem& item) {
    showItem(action, item);
    item.AddObserver([action = QPointer<QAction>(&action)](ui::MenuItem& changed) {
        if (action) showItem(*action, changed);
    });
}

QAction* addCommand(ui::MenuItem& item, QWidget& owner) {
    auto* action = new QAction(&owner);
    if (!item.Shortcut().empty())
        action->setShortcut(QKeySequence(toQString(item.Shortcut()), QKeySequence::PortableText));
    // Qt flips a checkable action itself; the item's handler decides, and the action shows that.
    QObject::connect(action, &QAction::triggered, action, [action, &item] {
        item.Invoke();
        action->setChecked(item.Checked());
    });
    bindItem(*action, item);
    owner.addAction(action);
    return action;
}

QMenu* addSubmenu(ui::MenuItem& item, QWidget& owner) {
    auto* menu = new QMenu(toQString(item.Caption()), &owner);
    menu->setObjectName(withoutAccessKeys(item.Caption()));
    addItems(item, *menu);
    bindItem(*menu->menuAction(), item);
    owner.addAction(menu->menuAction());
    return menu;
}

void addItems(ui::MenuItem& parent, QMenu& menu) {
    for (const auto& item : parent.Items()) {
        if (item->IsSeparator())
            menu.addSeparator();
        else if (item->Items().empty())
            addCommand(*item, menu);
        else
            addSubmenu(*item, menu);
    }
}

QAction* findIn(const QList<QAction*>& actions, const QStringList& path, qsizetype depth) {
    for (QAction* action : actions) {
        if (action->isSeparator() || action->objectName() != path[depth]) continue;
        if (depth + 1 == path.size()) return action;
        if (QMenu* menu = action->menu()) return findIn(menu->actions(), path, depth + 1);
    }
    return nullptr;
}

}  // namespace

void buildMenuBar(ui::MenuItem& root, QMenuBar& bar) {
    for (const auto& item : root.Items()) {
        if (item->IsSeparator())
            bar.addSeparator();
        else if (item->Items().empty())
            addCommand(*item, bar);
        else
            addSubmenu(*item, bar);
    }
}

QAction* findMenuAction(const QMenuBar& bar, const std::string& path) {
    const QStringList parts = toQString(path).split(QLatin1Char('/'));
    return findIn(bar.actions(), parts, 0);
}

}  // namespace quarnix
