#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QWidget>

namespace quarnix {

namespace ui {
class ScrollBar;
class TextBox;
class UpDown;
}  // namespace ui

// The widget of a scroll bar. Qt wants Min <= Max, so a bar whose Min end holds the larger number
// runs mirrored inside; its accessible interface reports the model's own value, so a screen reader
// hears the number the program works with and raising it moves the thumb the program's way.
// The arrow keys move the thumb the way they point by the small change, Page Up and Page Down by the
// large change towards the top or left end and the other, Home and End to the ends.
class ScrollBarWidget : public QScrollBar {
public:
    ScrollBarWidget(ui::ScrollBar& model, Qt::Orientation orientation, QWidget* parent)
        : QScrollBar(orientation, parent), m_model(model) {}
    ui::ScrollBar& model() const { return m_model; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The desktop style draws no focus on a scroll bar; a keyboard user must see it.
    void paintEvent(QPaintEvent* event) override;

private:
    ui::ScrollBar& m_model;
};

// The widget of an up/down spinner: two arrow buttons, and a tab stop of its own that the arrow
// keys and the wheel step. Its accessible interface is a spin box with the model's value.
class UpDownWidget : public QWidget {
public:
    UpDownWidget(ui::UpDown& model, QWidget* parent);
    ui::UpDown& model() const { return m_model; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    ui::UpDown& m_model;
    int m_wheelAngle = 0;
};

// The widget of a drop-down list. Qt's own accessible list on this desktop gives the selected item
// as its name; this one is called what the control is, the item being its value.
class ComboBoxWidget : public QComboBox {
public:
    using QComboBox::QComboBox;
};

// A text box that reports losing the keyboard focus (the control's LostFocus).
class TextBoxEdit : public QLineEdit {
public:
    TextBoxEdit(ui::TextBox& model, QWidget* parent) : QLineEdit(parent), m_model(model) {}

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    ui::TextBox& m_model;
};

// Tells a screen reader the list's newly selected item while the list has the focus.
void announceListValue(ComboBoxWidget& list);

// Makes QAccessible build the interfaces of the widgets above; safe to call more than once.
void installControlAccessibility();

}  // namespace quarnix
