// The accessible interfaces of the view's own widgets. A screen reader hears what the program
// means: a slider or spinner that the window describes speaks its value as text ("+1.20 V",
// "0.1 ms/div") through a text interface, a list says its name and, as text, its selected item,
// and a text box gives its whole text as one run of attributes (Qt's own line edit reports empty
// runs, and a reader that joins them drops the last character).
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>

#include "platform/qt/control_widgets.h"
#include "platform/qt/readout_announcer.h"
#include "platform/qt/widget_style.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/up_down.h"

namespace quarnix {

namespace {

// A text that cannot be edited or selected, as read from shownText().
class ShownTextInterface : public QAccessibleTextInterface {
public:
    // The other members read this afresh on each call, so length, text and attribute range follow
    // the current value and nothing here is cached.
    virtual QString shownText() const = 0;

    // There is nothing to select, so both offsets are set to 0 and agree with a selection count of
    // 0.
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    // An end that is negative or past the text means the end of the text. With "+1.20 V" (7
    // characters), text(0, -1) gives it whole and text(5, 99) gives " V".
    QString text(int startOffset, int endOffset) const override {
        const QString shown = shownText();
        if (endOffset < 0 || endOffset > shown.size()) endOffset = shown.size();
        // The end is put in range first, because std::clamp needs its lower bound not to exceed
        // its upper one. A start past the end becomes the end and the result is empty.
        startOffset = std::clamp(startOffset, 0, endOffset);
        return shown.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(shownText().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // Whatever offset is asked about, the answer is one run from 0 to the length, so a reader that
    // walks run by run gets the whole text in one step.
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        // No attributes are named; the range set above is what the caller needs.
        return {};
    }
};

// A described bar is a spin box to the reader: that is the role whose value is read as text.
class ScrollBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface, public ShownTextInterface {
public:
    explicit ScrollBarAccessible(ScrollBarWidget* bar) : QAccessibleWidget(bar, QAccessible::ScrollBar) {}

    // Worked out on each call, so the role changes as soon as the model gains or loses its value
    // text. The role given to the constructor serves only a bar without one.
    QAccessible::Role role() const override { return described() ? QAccessible::SpinBox : QAccessibleWidget::role(); }
    // The caller turns the void pointer straight back into the interface it asked for. With
    // several bases each sits at its own address, so the cast to the exact base must come before
    // the conversion to void.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        // Offered under the same condition as the spin box role, so a bar without value text is
        // read by its number alone.
        if (type == QAccessible::TextInterface && described()) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    // The value is the model's text when it has one, else its number. Names and descriptions come
    // from the widget as usual.
    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Value) return described() ? shownText() : QString::number(model().Value());
        return QAccessibleWidget::text(type);
    }
    QString shownText() const override { return toQString(model().ValueText()); }
    // Taken from the model and not from the QScrollBar underneath, whose own value may run
    // mirrored.
    QVariant currentValue() const override { return model().Value(); }
    // A screen reader's choice is the user's: refused while the bar is disabled.
    void setCurrentValue(const QVariant& value) override {
        if (model().Enabled()) model().setValue(value.toInt());
    }
    // Min may hold the larger number, but a reader expects an ordered range: Min 100 and Max 0 are
    // reported as maximum 100 and minimum 0.
    QVariant maximumValue() const override { return std::max(model().Min(), model().Max()); }
    QVariant minimumValue() const override { return std::min(model().Min(), model().Max()); }
    QVariant minimumStepSize() const override { return model().SmallChange(); }

private:
    // A non-empty value text is the one sign that the window describes this bar; role, text
    // interface and spoken value all hang on it.
    bool described() const { return !model().ValueText().empty(); }
    // The cast holds because the constructor accepts nothing but a ScrollBarWidget.
    ui::ScrollBar& model() const { return static_cast<ScrollBarWidget*>(widget())->model(); }
};

// A spinner keeps the spin box role whether or not it is described; the model's value text only
// decides whether the text interface is offered and what is spoken as the value.
class UpDownAccessible : public QAccessibleWidget, public QAccessibleValueInterface, public ShownTextInterface {
public:
    explicit UpDownAccessible(UpDownWidget* upDown) : QAccessibleWidget(upDown, QAccessible::SpinBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        // Without a value text the cast falls through to the base class, and the reader is left
        // with the numeric value interface.
        if (type == QAccessible::TextInterface && !model().ValueText().empty())
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Value)
            return model().ValueText().empty() ? QString::number(model().Value()) : shownText();
        return QAccessibleWidget::text(type);
    }
    QString shownText() const override { return toQString(model().ValueText()); }

    // Stepping is offered only while the widget is enabled. The names must be the ones doAction
    // compares with, or a listed action would do nothing.
    QStringList actionNames() const override {
        QStringList names;
        if (widget()->isEnabled()) names << increaseAction() << decreaseAction();
        return names + QAccessibleWidget::actionNames();
    }
    // Steps go through the model's Up and Down, not through a value computed here; names other
    // than these two are left to the base class.
    void doAction(const QString& action) override {
        if (action == increaseAction())
            model().Up();
        else if (action == decreaseAction())
            model().Down();
        else
            QAccessibleWidget::doAction(action);
    }

    QVariant currentValue() const override { return model().Value(); }
    // As with the bar, a value set by the reader counts as the user's and is dropped while the
    // model is disabled.
    void setCurrentValue(const QVariant& value) override {
        if (model().Enabled()) model().setValue(value.toInt());
    }
    // Ordered like the scroll bar's range, whichever end holds the larger number.
    QVariant maximumValue() const override { return std::max(model().Min(), model().Max()); }
    QVariant minimumValue() const override { return std::min(model().Min(), model().Max()); }
    QVariant minimumStepSize() const override { return 1; }

private:
    ui::UpDown& model() const { return static_cast<UpDownWidget*>(widget())->model(); }
};

// The selected item of a closed list, a child of its own: a reader is told of a new selection by
// this child taking the focus, since the bus carries no selection of a list here.
class ListValueAccessible : public QAccessibleInterface {
public:
    explicit ListValueAccessible(ComboBoxWidget* list) : m_list(list) {}

    // The guarded pointer turns null when the list widget is destroyed, so an item that outlives
    // its list reports itself invalid.
    bool isValid() const override { return m_list; }
    // The item has no QObject behind it. It therefore has to be registered by hand, and events
    // about it must be built from the interface itself.
    QObject* object() const override { return nullptr; }
    // Window and rectangle are borrowed from the list's interface, with null or an empty rectangle
    // once the list is gone.
    QWindow* window() const override { return parent() ? parent()->window() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_list); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    // Only the name is filled in. It is read from the list at the time of the call, so it is the
    // current selection and not the one at construction.
    QString text(QAccessible::Text type) const override {
        return m_list && type == QAccessible::Name ? m_list->currentText() : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return parent() ? parent()->rect() : QRect(); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    // The item is always the selected one, as it stands for the selection. Its focus is the list's
    // own focus, so a reader accepts a focus event sent for it.
    QAccessible::State state() const override {
        QAccessible::State state;
        state.selectable = state.selected = true;
        state.focusable = true;
        state.focused = m_list && m_list->hasFocus();
        state.invisible = !m_list || !m_list->isVisible();
        return state;
    }

private:
    // Guarded because the accessibility cache holds this object, not the widget, and either may go
    // first.
    QPointer<ComboBoxWidget> m_list;
};

// The closed list as a reader sees it: a combo box whose text is the current item, with two
// children, the drop-down's view and a stand-alone item for the selection. The latter is made on
// demand, registered with QAccessible and replaced by announceListValue on a new selection.
class ComboBoxAccessible : public QAccessibleWidget, public ShownTextInterface {
public:
    explicit ComboBoxAccessible(ComboBoxWidget* list) : QAccessibleWidget(list, QAccessible::ComboBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // Unconditional, unlike the bar and the spinner: a list has its current item as text,
        // empty when nothing is selected.
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString shownText() const override { return list()->currentText(); }

    // The drop-down's item view, where a screen reader picks an item, and the selected item.
    int childCount() const override { return 2; }
    // The order, 0 for the view and 1 for the selected item, is shared with indexOfChild and
    // childCount; change them together.
    QAccessibleInterface* child(int index) const override {
        if (index == 0) return QAccessible::queryAccessibleInterface(list()->view());
        return index == 1 ? valueChild() : nullptr;
    }
    // The view is recognised by its widget. The selected item has no object to compare, so it is
    // matched by its interface pointer, and an item that has since been replaced gives -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        if (child->object() == list()->view()) return 0;
        return child == valueChild() ? 1 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Value) return list()->currentText();
        // A list without an accessible name falls back on its current item, so it is never
        // announced with an empty name while something is selected.
        if (type == QAccessible::Name && widget()->accessibleName().isEmpty()) return list()->currentText();
        return QAccessibleWidget::text(type);
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    // Both actions toggle: the drop-down is closed if its view is showing and opened otherwise.
    void doAction(const QString& action) override {
        if (action != showMenuAction() && action != pressAction()) return QAccessibleWidget::doAction(action);
        if (list()->view()->isVisible())
            list()->hidePopup();
        else
            list()->showPopup();
    }

    // The child was registered with QAccessible, which owns it from then on, so it is removed by
    // its id and not with delete. That also takes it out of the cache.
    ~ComboBoxAccessible() override {
        if (m_valueChild) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(m_valueChild));
    }

    // Created on first use, which may be from a const query such as child(); hence the mutable
    // member. Later calls return the same object until renewValueChild replaces it.
    QAccessibleInterface* valueChild() const {
        if (!m_valueChild) {
            m_valueChild = new ListValueAccessible(static_cast<ComboBoxWidget*>(list()));
            // Registration gives the item the id that events and the deletion above refer to.
            QAccessible::registerAccessibleInterface(m_valueChild);
        }
        return m_valueChild;
    }
    // A reader speaks an item that takes the focus, but not the same item again, nor an item's
    // new name: each new selection is an item of its own.
    QAccessibleInterface* renewValueChild() {
        // The old item is destroyed here, so a pointer obtained from valueChild before this call
        // must not be used after it.
        if (m_valueChild) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(m_valueChild));
        // Cleared so that the next line builds a new item, instead of returning the one just
        // deleted.
        m_valueChild = nullptr;
        return valueChild();
    }

private:
    QComboBox* list() const { return static_cast<QComboBox*>(widget()); }
    // Not owned: the QAccessible cache holds the object, and this pointer is null until an item is
    // first needed.
    mutable QAccessibleInterface* m_valueChild = nullptr;
};

// A text box, with the whole text as one attribute run.
class TextBoxAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
public:
    explicit TextBoxAccessible(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        // A read-only box does not offer the editing interface, so the edit methods below need no
        // such check of their own.
        if (type == QAccessible::EditableTextInterface && !edit()->isReadOnly())
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    // The base state is kept and the read-only and editable flags are set as opposites from the
    // same property, matching what interface_cast offers.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = edit()->isReadOnly();
        state.editable = !edit()->isReadOnly();
        state.selectableText = true;
        return state;
    }
    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Value) return shown();
        return QAccessibleWidget::text(type);
    }
    // Setting the value replaces the whole text, but only in a box the user could edit; other
    // cases go to the base class.
    void setText(QAccessible::Text type, const QString& text) override {
        if (type == QAccessible::Value && !edit()->isReadOnly())
            edit()->setText(text);
        else
            QAccessibleWidget::setText(type, text);
    }

    void selection(int index, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        // A line edit has at most one selection, so any index but 0 reports the empty range set
        // above.
        if (index != 0 || !edit()->hasSelectedText()) return;
        *startOffset = edit()->selectionStart();
        *endOffset = edit()->selectionEnd();
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    // There is room for one selection only, so adding one replaces the one that was there.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int) override { edit()->deselect(); }
    void setSelection(int, int startOffset, int endOffset) override {
        // The reader gives a start and an end, the line edit wants a start and a length: offsets 2
        // and 5 become start 2, length 3.
        edit()->setSelection(startOffset, endOffset - startOffset);
    }
    // The text told to the reader can differ from the one in the box. If it is shorter, the
    // position is cut to its length: a cursor at 8 with 7 characters shown reads as 7.
    int cursorPosition() const override { return std::min<int>(edit()->cursorPosition(), shown().size()); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    // The text is fetched once, so the range check and the slice work on the same string.
    // Out-of-range offsets are treated as in ShownTextInterface.
    QString text(int startOffset, int endOffset) const override {
        const QString whole = shown();
        if (endOffset < 0 || endOffset > whole.size()) endOffset = whole.size();
        startOffset = std::clamp(startOffset, 0, endOffset);
        return whole.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(shown().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // Deleting and inserting are both replacements, the one with an empty text, the other of an
    // empty range, so the range handling lives in replaceText alone.
    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, {}); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    // Edits a copy and sets it back whole: replacing 1 to 2 of "1.20" by "," gives "1,20". A
    // negative or too large end means the end of the text.
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        QString edited = edit()->text();
        if (endOffset < 0 || endOffset > edited.size()) endOffset = edited.size();
        startOffset = std::clamp(startOffset, 0, endOffset);
        edit()->setText(edited.replace(startOffset, endOffset - startOffset, text));
    }

private:
    QLineEdit* edit() const { return static_cast<QLineEdit*>(widget()); }
    // A focused read-out reads as it was last told: its count and its text from one value.
    QString shown() const { return ReadoutAnnouncer::readerText(edit(), edit()->text()); }
};

// An option button: Qt reports every checkable button as a check box.
class OptionButtonAccessible : public QAccessibleWidget {
public:
    explicit OptionButtonAccessible(QRadioButton* option) : QAccessibleWidget(option, QAccessible::RadioButton) {}

    QString text(QAccessible::Text type) const override {
        // The button's text carries "&" before its shortcut letter, which must not be spoken:
        // "&Slow" is named "Slow". The text is a copy, so the button keeps its shortcut.
        if (type == QAccessible::Name && widget()->accessibleName().isEmpty()) return option()->text().remove('&');
        return QAccessibleWidget::text(type);
    }
    // The checked flag is read from the button on each call and goes with the radio button role
    // set in the constructor.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = option()->isChecked();
        return state;
    }
    QStringList actionNames() const override {
        return QStringList{pressAction(), toggleAction()} + QAccessibleWidget::actionNames();
    }
    // Press and toggle both click the button, so its signals fire as for the user's own click and
    // a disabled button ignores them.
    void doAction(const QString& action) override {
        if (action == pressAction() || action == toggleAction())
            option()->click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QRadioButton* option() const { return static_cast<QRadioButton*>(widget()); }
};

// The factory QAccessible calls for an object. The program's own widgets carry no Q_OBJECT macro,
// so their class name is that of their Qt base and only dynamic_cast tells them apart. Null leaves
// the object to Qt's other factories.
QAccessibleInterface* controlAccessibility(const QString&, QObject* object) {
    if (auto* bar = dynamic_cast<ScrollBarWidget*>(object)) return new ScrollBarAccessible(bar);
    if (auto* upDown = dynamic_cast<UpDownWidget*>(object)) return new UpDownAccessible(upDown);
    if (auto* list = dynamic_cast<ComboBoxWidget*>(object)) return new ComboBoxAccessible(list);
    if (auto* edit = dynamic_cast<TextBoxEdit*>(object)) return new TextBoxAccessible(edit);
    if (auto* option = qobject_cast<QRadioButton*>(object)) return new OptionButtonAccessible(option);
    return nullptr;
}

}  // namespace

// Works by replacing the list's item child and reporting the focus on the new one. It does nothing
// when no assistive tool is active or the focus is elsewhere, so a list changed in the background
// stays silent.
void announceListValue(ComboBoxWidget& list) {
    if (!QAccessible::isActive() || !list.hasFocus()) return;
    auto* iface = dynamic_cast<ComboBoxAccessible*>(QAccessible::queryAccessibleInterface(&list));
    // Null when the interface is not one of ours, for instance if the list was queried before the
    // factory was installed.
    if (!iface) return;
    // The item must be registered before this, which renewValueChild sees to, because the event
    // refers to it by its id.
    QAccessibleEvent focus(iface->renewValueChild(), QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

// The static's initialiser runs on the first call only, so the factory is installed once however
// often this is called.
void installControlAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(&controlAccessibility);
        return true;
    }();
    (void)installed;
}

}  // namespace quarnix
