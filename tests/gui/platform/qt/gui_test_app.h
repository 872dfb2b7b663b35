#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace quarnix::test {

// The one application object of this test executable, created on first use on the offscreen
// platform (gtest_main owns main, so no test can create it there).
inline QApplication& guiTestApp() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    static int argc = 1;
    static char name[] = "quarnix_gui_test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit the input devices Qt made for synthetic mouse events would be torn
    // down after the application's statics they depend on.
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// A mouse click as the window system delivers it: press and release at a point of the widget.
inline void mouseClick(QWidget* widget, QPoint at = QPoint(-1, -1), Qt::MouseButton button = Qt::LeftButton) {
    if (at == QPoint(-1, -1)) at = widget->rect().center();
    const QPointF global = widget->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, button, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

inline void keyClick(QWidget* widget, int key, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &release);
}

inline void keyClicks(QWidget* widget, const QString& text) {
    for (QChar c : text) keyClick(widget, c.unicode(), QString(c));
}

}  // namespace quarnix::test
