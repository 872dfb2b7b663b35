#include "platform/qt/menu_binding.h"

#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

#include "platform/qt/widget_style.h"

namespace quarnix {

namespace {

// The entries of one menu (or of the bar) with their actions, to give each an access key no other
// entry of that menu uses.
class MenuEntries {
public:
    void add(const ui::MenuItem& item, QAction& action) { m_entries.emplace_back(&item, &action); }
    // Shows every entry's caption with its access key: a caption that marks one with "&" keeps it;
    // the others take the first free letter that starts a word, else any free letter, so Alt and
    // the letter reach every entry, while the item's caption stays as the program set it.
    void showCaptions() const;

private:
    std::vector<std::pair<const ui::MenuItem*, QPointer<QAction>>> m_entries;
};

void MenuEntries::showCaptions() const {
    QString taken;
    for (const auto& [item, action] : m_entries) {
        const QString caption = toQString(item->Caption());
        const qsizetype mark = caption.indexOf(QLatin1Char('&'));
        if (mark >= 0 && mark + 1 < caption.size() && caption[mark + 1] != QLatin1Char('&'))
            taken += caption[mark + 1].toLower();
    }
    auto isFree = [&taken](QChar c) { return c.isLetterOrNumber() && !taken.contains(c.toLower()); };
    for (const auto& [item, action] : m_entries) {
        if (!action) continue;
        QString caption = toQString(item->Caption());
        qsizetype key = -1;
        if (!caption.contains(QLatin1Char('&'))) {
            for (qsizetype i = 0; i < caption.size() && key < 0; ++i)
                if ((i == 0 || caption[i - 1] == QLatin1Char(' ')) && isFree(caption[i])) key = i;
            for (qsizetype i = 0; i < caption.size() && key < 0; ++i)
                if (isFree(caption[i])) key = i;
        }
        if (key >= 0) {
            taken += caption[key].toLower();
            caption.insert(key, QLatin1Char('&'));
        }
        action->setText(caption);
    }
}

void addItems(ui::MenuItem& parent, QWidget& menu);

// Shows the item's state on its action; the object name is the caption without "&", so that
// findMenuAction follows a renamed entry.
void showItem(QAction& action, const ui::MenuItem& item) {
    action.setObjectName(withoutAccessKeys(item.Caption()));
    action.setEnabled(item.Enabled());
    action.setVisible(item.Visible());
    if (item.Checked()) action.setCheckable(true);
    action.setChecked(item.Checked());
}

void bindItem(QAction& action, ui::MenuItem& item, const std::shared_ptr<MenuEntries>& entries) {
    showItem(action, item);
    entries->add(item, action);
    item.AddObserver([action = QPointer<QAction>(&action), entries](ui::MenuItem& changed) {
        if (!action) return;
        showItem(*action, changed);
        entries->showCaptions();
    });
}

QAction* addCommand(ui::MenuItem& item, QWidget& owner, const std::shared_ptr<MenuEntries>& entries) {
    auto* action = new QAction(&owner);
    if (!item.Shortcut().empty())
        action->setShortcut(QKeySequence(toQString(item.Shortcut()), QKeySequence::PortableText));
    // Qt flips a checkable action itself; the item's handler decides, and the action shows that.
    QObject::connect(action, &QAction::triggered, action, [action, &item] {
        item.Invoke();
        action->setChecked(item.Checked());
    });
    bindItem(*action, item, entries);
    owner.addAction(action);
    return action;
}

QMenu* addSubmenu(ui::MenuItem& item, QWidget& owner, const std::shared_ptr<MenuEntries>& entries) {
    auto* menu = new QMenu(toQString(item.Caption()), &owner);
    menu->setObjectName(withoutAccessKeys(item.Caption()));
    addItems(item, *menu);
    bindItem(*menu->menuAction(), item, entries);
    owner.addAction(menu->menuAction());
    return menu;
}

// The entries of one menu, or of the bar itself.
void addItems(ui::MenuItem& parent, QWidget& menu) {
    auto entries = std::make_shared<MenuEntries>();
    for (const auto& item : parent.Items()) {
        if (item->IsSeparator()) {
            auto* separator = new QAction(&menu);
            separator->setSeparator(true);
            menu.addAction(separator);
        } else if (item->Items().empty()) {
            addCommand(*item, menu, entries);
        } else {
            addSubmenu(*item, menu, entries);
        }
    }
    entries->showCaptions();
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

void buildMenuBar(ui::MenuItem& root, QMenuBar& bar) { addItems(root, bar); }

QAction* findMenuAction(const QMenuBar& bar, const std::string& path) {
    const QStringList parts = toQString(path).split(QLatin1Char('/'));
    return findIn(bar.actions(), parts, 0);
}

}  // namespace quarnix
