#pragma once

#include <QObject>
#include <QTimer>

namespace quarnix {

namespace ui {
class Timer;
}

// Runs a QTimer while the model's timer runs (TimerEnabled with Interval > 0) and calls its Fire on
// each tick. Parented to the form's window, whose lifetime it shares.
class QtTimerBinding : public QObject {
public:
    QtTimerBinding(ui::Timer& timer, QObject* parent);

    QTimer& timer() { return m_timer; }

private:
    void sync();

    ui::Timer& m_model;
    QTimer m_timer;
};

}  // namespace quarnix
