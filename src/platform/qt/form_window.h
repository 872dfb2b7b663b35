#pragma once

#include <QMainWindow>

namespace quarnix {

namespace ui {
class Form;
}

// The top-level window of a form. Closing it from the title bar asks the form (RequestClose); the
// window itself never closes: the form hides it when it unloads, since windows are hidden, not
// destroyed.
class FormWindow : public QMainWindow {
public:
    FormWindow(ui::Form& form, Qt::WindowFlags flags);

protected:
    void closeEvent(QCloseEvent* event) override;
    // Keys no control used go to the form (F5 and Esc act from every window).
    void keyPressEvent(QKeyEvent* event) override;

private:
    ui::Form& m_form;
};

}  // namespace quarnix
