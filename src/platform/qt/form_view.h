#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/qt/widget_style.h"

class QAction;
class QMainWindow;
class QScrollArea;
class QTimer;

namespace quarnix {

namespace ui {
class Container;
class Control;
class Form;
}  // namespace ui
class FormWindow;
class QtTimerBinding;
class WidgetFactory;

// Renders any form of the control model as a QWidget tree and binds the two both ways; no window
// has Qt code of its own. Geometry in twips becomes logical pixels by the screen's dpi. The form's
// Visible shows and hides the window (modally while the form shows modally), and the title bar's
// close button asks the form. Every widget is named after its control ("AmpGain(1)"), its caption is
// the accessible name (a control without one takes the text of the label beside it) and its tool
// tip the accessible description, so tests, screen readers and automation find every control. A
// control's own accessible name goes before its caption. Tab follows the form's tab order.
// A form with a layout gets a resizable window: each new client size goes to the form, whose
// layout places the controls. No window opens larger than the screen: what does not fit scrolls.
// The form must outlive its view.
class FormView {
public:
    explicit FormView(ui::Form& form);
    ~FormView();
    FormView(const FormView&) = delete;
    FormView& operator=(const FormView&) = delete;

    ui::Form& form() const { return m_form; }
    QMainWindow* window() const;
    // The widget of the control with this object name (the form's own name gives the window), or
    // nullptr. An up/down control's arrows are its children "Up" and "Down"; a status bar's text is
    // its child QLabel "SimpleText".
    QWidget* widget(const std::string& objectName) const;
    // The timer of the Timer control with this object name, or nullptr.
    QTimer* timer(const std::string& objectName) const;
    // The menu action at this path of captions without "&" ("File/Exit"), or nullptr.
    QAction* menuAction(const std::string& path) const;
    const TwipsScale& scale() const { return m_scale; }

private:
    void buildWindow();
    void buildChildren(ui::Container& container, QWidget* parent);
    void nameByLabels(ui::Container& container);
    // Every widget Tab reaches: the form's tab order first, then the rest in the order of creation.
    std::vector<QWidget*> tabStops() const;
    void orderTabStops();
    // Focus starts at the first control of the tab order that can take it.
    void focusFirstStop();
    void showForm();
    // Sizes the window to the form; place: also moves it to the form's position or the centre.
    void applyFormGeometry(bool place);
    void applyFixedGeometry();
    // A form with a layout: the window opens at the form's size (within the screen) and may grow;
    // the client never gets smaller than the layout's minimum, and scrolls where the screen is smaller.
    void applyLayoutGeometry(bool place);
    QSize clientSize() const;
    // The client area's room on the screen the window is on: the available area less the frame,
    // the menu bar and the status line.
    QSize roomOnScreen() const;
    int barsHeight() const;
    // Puts the client into a scroll area (once), for a window larger than the screen.
    void ensureScrolling();
    void clientResized();
    // Once framed: the size opened at, fitted again with the frame's real size.
    void fitToFrame();
    void onFormChanged(ui::Property property);

    ui::Form& m_form;
    TwipsScale m_scale;
    std::unique_ptr<FormWindow> m_window;
    QPointer<QWidget> m_client;
    QPointer<QScrollArea> m_scroll;
    QSize m_openedSize;
    std::unique_ptr<WidgetFactory> m_factory;
    std::unordered_map<std::string, QPointer<QWidget>> m_widgets;
    std::unordered_map<std::string, QPointer<QtTimerBinding>> m_timers;
    bool m_shownOnce = false;
};

}  // namespace quarnix
