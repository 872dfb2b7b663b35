#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "platform/qt/widget_style.h"
#include "platform/ui/control.h"

class QMainWindow;

namespace quarnix {

namespace ui {
class Button;
class CheckBox;
class ComboBox;
class Frame;
class Label;
class LineOverlay;
class OptionButton;
class PictureBox;
class ProgressBar;
class ScrollBar;
class StatusBar;
class TextBox;
class UpDown;
}  // namespace ui

// Creates the widget of one control and binds it both ways: the widget's user actions call the
// control's user-action methods, and every property change of the control updates the widget with
// its signals blocked, so an update never echoes back into the model.
class WidgetFactory {
public:
    WidgetFactory(const TwipsScale& scale, QMainWindow& window);

    // The widget of this control inside parent; nullptr for a control without one (a timer).
    QWidget* create(ui::Control& control, QWidget* parent);

private:
    using Refresh = std::function<void(ui::Property)>;
    // Binds the properties every control has and the control's own ones (refresh), and shows
    // the current state. fillBackground: the widget paints its back colour.
    void bind(ui::Control& control, QWidget* widget, bool fillBackground, Refresh refresh);

    QWidget* createButton(ui::Button& button, QWidget* parent);
    QWidget* createCheckBox(ui::CheckBox& box, QWidget* parent);
    QWidget* createOptionButton(ui::OptionButton& option, QWidget* parent);
    QWidget* createComboBox(ui::ComboBox& combo, QWidget* parent);
    QWidget* createTextBox(ui::TextBox& text, QWidget* parent);
    QWidget* createLabel(ui::Label& label, QWidget* parent);
    QWidget* createFrame(ui::Frame& frame, QWidget* parent);
    QWidget* createProgressBar(ui::ProgressBar& bar, QWidget* parent);
    QWidget* createStatusBar(ui::StatusBar& bar);
    QWidget* createScrollBar(ui::ScrollBar& bar, QWidget* parent);
    QWidget* createUpDown(ui::UpDown& upDown, QWidget* parent);
    QWidget* createPictureBox(ui::PictureBox& picture, QWidget* parent);
    QWidget* createLineOverlay(ui::LineOverlay& line, QWidget* parent);

    TwipsScale m_scale;
    QMainWindow& m_window;
};

}  // namespace quarnix
