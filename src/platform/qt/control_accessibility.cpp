// The accessible interfaces of the view's own widgets: a scroll bar speaks the model's value, an
// up/down spinner is a spin box a screen reader can read, raise and lower, a list says its name.
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <algorithm>

#include "platform/qt/control_widgets.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/up_down.h"

namespace quarnix {

namespace {

// Reads and writes the model, not the QScrollBar, whose own value may run mirrored.
class ScrollBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ScrollBarAccessible(ScrollBarWidget* bar) : QAccessibleWidget(bar, QAccessible::ScrollBar) {}

    // The cast to the value interface comes before the conversion to void*: with two base classes,
    // a plain this could point at the other base's part of the object. Without this override the
    // base class would not offer the value interface.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Value) return QString::number(model().Value());
        return QAccessibleWidget::text(type);
    }
    QVariant currentValue() const override { return model().Value(); }
    // A screen reader's choice is the user's: refused while the bar is disabled.
    void setCurrentValue(const QVariant& value) override {
        if (model().Enabled()) model().setValue(value.toInt());
    }
    // The model's ends may be in either order, but a screen reader expects minimum <= maximum: Min
    // 100 and Max 0 are reported as 0 to 100.
    QVariant maximumValue() const override { return std::max(model().Min(), model().Max()); }
    QVariant minimumValue() const override { return std::min(model().Min(), model().Max()); }
    QVariant minimumStepSize() const override { return model().SmallChange(); }

private:
    // The static cast holds because the constructor accepts nothing but a ScrollBarWidget.
    ui::ScrollBar& model() const { return static_cast<ScrollBarWidget*>(widget())->model(); }
};

// Offers the model's value in two ways, as a number to read or set and as the increase and
// decrease actions.
class UpDownAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit UpDownAccessible(UpDownWidget* upDown) : QAccessibleWidget(upDown, QAccessible::SpinBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Value) return QString::number(model().Value());
        return QAccessibleWidget::text(type);
    }

    QStringList actionNames() const override {
        QStringList names;
        // A disabled spinner does not announce the two step actions; whatever the base class names
        // is still listed.
        if (widget()->isEnabled()) names << increaseAction() << decreaseAction();
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        // Steps go through the model's own Up and Down, and other action names are left to the
        // base class.
        if (action == increaseAction())
            model().Up();
        else if (action == decreaseAction())
            model().Down();
        else
            QAccessibleWidget::doAction(action);
    }

    QVariant currentValue() const override { return model().Value(); }
    void setCurrentValue(const QVariant& value) override {
        // As with the scroll bar, a value set from outside is ignored while the model is disabled.
        if (model().Enabled()) model().setValue(value.toInt());
    }
    QVariant maximumValue() const override { return std::max(model().Min(), model().Max()); }
    QVariant minimumValue() const override { return std::min(model().Min(), model().Max()); }
    QVariant minimumStepSize() const override { return 1; }

private:
    ui::UpDown& model() const { return static_cast<UpDownWidget*>(widget())->model(); }
};

// Presents the list as a combo box with the current item as its value and the item view as its
// child.
class ComboBoxAccessible : public QAccessibleWidget {
public:
    explicit ComboBoxAccessible(ComboBoxWidget* list) : QAccessibleWidget(list, QAccessible::ComboBox) {}

    // The one child is the drop-down's item view, where a screen reader picks an item.
    int childCount() const override { return 1; }
    // The view's interface comes from Qt's accessibility cache, which owns it; an index other than
    // 0 gives null.
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(list()->view()) : nullptr;
    }
    // Matches by the underlying widget rather than by interface pointer; null or a foreign child
    // gives -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == list()->view() ? 0 : -1;
    }
    // No point maps to a child, so a lookup by position does not lead into the item view.
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Value) return list()->currentText();
        // The item text stands in as the name only when no accessible name is set. With the name
        // "Range" and the item "5 V", the name is "Range" and the value "5 V"; with no name, both
        // are "5 V".
        if (type == QAccessible::Name && widget()->accessibleName().isEmpty()) return list()->currentText();
        return QAccessibleWidget::text(type);
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        // Show-menu and press do the same thing, toggling the drop-down: an open one is closed, a
        // closed one opened.
        if (action != showMenuAction() && action != pressAction()) return QAccessibleWidget::doAction(action);
        if (list()->view()->isVisible())
            list()->hidePopup();
        else
            list()->showPopup();
    }

private:
    QComboBox* list() const { return static_cast<QComboBox*>(widget()); }
};

// Qt calls this with a class name and the object. The name is ignored because the widgets declare
// no Q_OBJECT, so Qt knows them by their Qt base class names; dynamic_cast tells them apart. Null
// leaves other objects to Qt's remaining factories, and Qt takes ownership of an interface
// returned here.
QAccessibleInterface* controlAccessibility(const QString&, QObject* object) {
    if (auto* bar = dynamic_cast<ScrollBarWidget*>(object)) return new ScrollBarAccessible(bar);
    if (auto* upDown = dynamic_cast<UpDownWidget*>(object)) return new UpDownAccessible(upDown);
    if (auto* list = dynamic_cast<ComboBoxWidget*>(object)) return new ComboBoxAccessible(list);
    return nullptr;
}

}  // namespace

void installControlAccessibility() {
    // The static's initialiser runs on the first call only, so later calls do nothing. Widgets
    // whose interface was queried before that call would already have Qt's standard one.
    static const bool installed = [] {
        QAccessible::installFactory(&controlAccessibility);
        return true;
    }();
    (void)installed;
}

}  // namespace quarnix
