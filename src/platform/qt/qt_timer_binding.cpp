#include "platform/qt/qt_timer_binding.h"

#include <QPointer>

#include "platform/qt/widget_style.h"
#include "platform/ui/timer.h"

namespace quarnix {

QtTimerBinding::QtTimerBinding(ui::Timer& timer, QObject* parent) : QObject(parent), m_model(timer) {
    setObjectName(toQString(timer.ObjectName()));
    m_timer.setObjectName(objectName());
    // Precise: the frame-rate and read-out timers run at a few tens of milliseconds.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_model.Fire(); });
    timer.AddObserver([self = QPointer<QtTimerBinding>(this)](ui::Control&, ui::Property property) {
        if (self && (property == ui::Property::Value || property == ui::Property::Enabled)) self->sync();
    });
    sync();
}

void QtTimerBinding::sync() {
    if (!m_model.Running()) {
        m_timer.stop();
        return;
    }
    // Restarting on an unchanged interval would delay the next tick.
    if (m_timer.isActive() && m_timer.interval() == m_model.Interval()) return;
    m_timer.start(m_model.Interval());
}

}  // namespace quarnix
