/*
 * Refuses every close event and passes the wish on to the form, unless that is already hidden.
 */
#include "platform/qt/form_window.h"

#include <QCloseEvent>

#include "platform/ui/form.h"

namespace quarnix {

FormWindow::FormWindow(ui::Form& form, Qt::WindowFlags flags) : QMainWindow(nullptr, flags), m_form(form) {}

void FormWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (m_form.Visible()) m_form.RequestClose();
}

}  // namespace quarnix
