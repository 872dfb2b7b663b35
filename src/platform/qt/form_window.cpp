/*
 * Hands window events to the form to decide: a close becomes a request, and a bare F5 or Esc is
 * offered before Qt's own handling.
 */
#include "platform/qt/form_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <string>

#include "platform/ui/form.h"

namespace quarnix {

FormWindow::FormWindow(ui::Form& form, Qt::WindowFlags flags) : QMainWindow(nullptr, flags), m_form(form) {}

void FormWindow::closeEvent(QCloseEvent* event) {
    // Left accepted, the event would let Qt hide the window before the form decides.
    event->ignore();
    if (m_form.Visible()) m_form.RequestClose();
}

}  // namespace quarnix

namespace quarnix {

void FormWindow::keyPressEvent(QKeyEvent* event) {
    std::string key;
    // Any modifier rules the key out: Shift+F5 leaves key empty and goes straight to QMainWindow.
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_F5) key = "F5";
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_Escape) key = "Esc";
    bool handled = false;
    if (!key.empty()) m_form.OnUnusedKey(key, handled);
    if (handled)
        event->accept();
    else
        QMainWindow::keyPressEvent(event);
}

}  // namespace quarnix
