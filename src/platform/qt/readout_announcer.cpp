#include "platform/qt/readout_announcer.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

namespace quarnix {

namespace {

QString shownText(const QWidget* widget) {
    if (auto* edit = qobject_cast<const QLineEdit*>(widget)) return edit->text();
    if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    return {};
}

// The events a read-out raises when the program rewrites it.
bool rewriteEvent(QAccessible::Event type) {
    switch (type) {
        case QAccessible::TextUpdated:
        case QAccessible::TextInserted:
        case QAccessible::TextRemoved:
        case QAccessible::NameChanged:
        case QAccessible::ValueChanged:
        case QAccessible::VisibleDataChanged:
            return true;
        default:
            return false;
    }
}

}  // namespace

ReadoutAnnouncer::ReadoutAnnouncer() : QObject(QCoreApplication::instance()) {
    m_timer.setInterval(kIntervalMs);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tellChanges(); });
}

ReadoutAnnouncer* ReadoutAnnouncer::instance() {
    static QPointer<ReadoutAnnouncer> announcer;
    if (!announcer && QCoreApplication::instance()) announcer = new ReadoutAnnouncer;
    return announcer.data();
}

void ReadoutAnnouncer::install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installUpdateHandler(&ReadoutAnnouncer::handleUpdate);
}

void ReadoutAnnouncer::watch(QWidget* widget, bool readout) {
    ReadoutAnnouncer* self = instance();
    if (!self || !widget) return;
    install();
    auto& list = self->m_readouts;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [widget](const Readout& r) { return !r.widget || r.widget == widget; }),
               list.end());
    if (readout) list.push_back({widget, shownText(widget), false});
}

QString ReadoutAnnouncer::readerText(const QWidget* widget, const QString& shown) {
    ReadoutAnnouncer* self = instance();
    const Readout* readout = self ? self->find(widget) : nullptr;
    return readout && widget->hasFocus() ? readout->told : shown;
}

ReadoutAnnouncer::Readout* ReadoutAnnouncer::find(const QObject* object) {
    for (Readout& readout : m_readouts)
        if (readout.widget == object) return &readout;
    return nullptr;
}

void ReadoutAnnouncer::handleUpdate(QAccessibleEvent* event) {
    // A hidden text box rewritten with every record (a count kept for code) is nothing to a reader.
    auto* widget = qobject_cast<QWidget*>(event->object());
    if (widget && !widget->isVisible() && rewriteEvent(event->type())) return;
    ReadoutAnnouncer* self = instance();
    Readout* readout = self && event->object() ? self->find(event->object()) : nullptr;
    if (!readout) return forward(event);
    const QString now = shownText(readout->widget);
    // Arriving at a read-out the reader reads it whole: later changes count from there.
    if (event->type() == QAccessible::Focus) readout->told = now;
    const bool rewritten = now != readout->told;
    // The caret moves for the user's arrow keys in the focused read-out, and for every rewrite.
    const bool programsCaret =
        event->type() == QAccessible::TextCaretMoved && (rewritten || !readout->widget->hasFocus());
    if (rewriteEvent(event->type()) || programsCaret) {
        // Only the read-out the user is on is spoken as it changes; the others are read afresh
        // when the user gets to them, and telling of each change would only fill the reader's queue.
        if (rewritten && readout->widget->hasFocus() && !readout->pending) {
            readout->pending = true;
            if (!self->m_timer.isActive()) self->m_timer.start();
        }
        return;
    }
    forward(event);
}

// Qt hands an event to the platform only while no handler is installed.
void ReadoutAnnouncer::forward(QAccessibleEvent* event) {
    QAccessible::UpdateHandler mine = QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(mine);
}

void ReadoutAnnouncer::tellChanges() {
    bool told = false;
    for (Readout& readout : m_readouts) {
        if (!readout.pending || !readout.widget) continue;
        readout.pending = false;
        const QString now = shownText(readout.widget);
        if (now == readout.told || !readout.widget->hasFocus()) continue;
        told = true;
        const QString before = readout.told;
        // Told first: the reader's questions about the event read the new text.
        readout.told = now;
        if (qobject_cast<QLineEdit*>(readout.widget)) {
            QAccessibleTextUpdateEvent update(readout.widget, 0, before, now);
            forward(&update);
        } else {
            QAccessibleEvent renamed(readout.widget, QAccessible::NameChanged);
            forward(&renamed);
        }
    }
    // A quiet interval ends the ticking; the next rewrite starts it again.
    if (!told) m_timer.stop();
}

}  // namespace quarnix
