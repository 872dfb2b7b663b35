#include "platform/qt/menu_binding.h"

#include <QKeySequence>
#include <QMenu>
#include <QStringList>

#include "platform/qt/widget_style.h"

namespace quarnix {

namespace {

void addItems(const ui::MenuItem& parent, QMenu& menu);

// The model's item behind an action, kept in the action's data.
ui::MenuItem* itemOf(const QAction* action) { return static_cast<ui::MenuItem*>(action->data().value<void*>()); }

QAction* addCommand(ui::MenuItem& item, QWidget& owner) {
    auto* action = new QAction(toQString(item.Caption()), &owner);
    action->setObjectName(withoutAccessKeys(item.Caption()));
    action->setData(QVariant::fromValue(static_cast<void*>(&item)));
    if (!item.Shortcut().empty())
        action->setShortcut(QKeySequence(toQString(item.Shortcut()), QKeySequence::PortableText));
    QObject::connect(action, &QAction::triggered, action, [&item] { item.Invoke(); });
    owner.addAction(action);
    return action;
}

QMenu* addSubmenu(ui::MenuItem& item, QWidget& owner) {
    auto* menu = new QMenu(toQString(item.Caption()), &owner);
    menu->setObjectName(withoutAccessKeys(item.Caption()));
    menu->menuAction()->setObjectName(menu->objectName());
    addItems(item, *menu);
    // Show each item's current state while the menu is open; re-enable afterwards so that
    // shortcuts keep reaching Invoke, the one place that knows.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        for (QAction* action : menu->actions())
            if (ui::MenuItem* model = itemOf(action)) action->setEnabled(model->Enabled());
    });
    QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] {
        for (QAction* action : menu->actions())
            if (itemOf(action)) action->setEnabled(true);
    });
    owner.addAction(menu->menuAction());
    menu->menuAction()->setData(QVariant::fromValue(static_cast<void*>(&item)));
    return menu;
}

void addItems(const ui::MenuItem& parent, QMenu& menu) {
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

void buildMenuBar(const ui::MenuItem& root, QMenuBar& bar) {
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
