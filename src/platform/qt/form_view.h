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
    QSize clientSize() const;
    void onFormChanged(ui::Property property);

    ui::Form& m_form;
    TwipsScale m_scale;
    std::unique_ptr<FormWindow> m_window;
    QPointer<QWidget> m_client;
    std::unique_ptr<WidgetFactory> m_factory;
    std::unordered_map<std::string, QPointer<QWidget>> m_widgets;
    std::unordered_map<std::string, QPointer<QtTimerBinding>> m_timers;
    bool m_shownOnce = false;
};

}  // namespace quarnix
