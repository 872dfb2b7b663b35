#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <vector>

class QAccessibleEvent;
class QWidget;

namespace quarnix {

// Read-outs (locked text boxes, sunken labels) are rewritten with every record, tens of times a
// second each; told of every change, a screen reader falls minutes behind. The screen keeps its
// rate, but the reader hears of the focused read-out's new text at most twice a second, and only
// when it differs from what it was last told; the others it reads afresh when the user gets there.
// Other accessibility events pass at once.
class ReadoutAnnouncer : public QObject {
public:
    // Takes over Qt's accessibility updates; safe to call more than once.
    static void install();
    // Marks a widget as a read-out (or no longer one).
    static void watch(QWidget* widget, bool readout);
    // The text a reader reads of this widget: for the focused read-out what it was last told, so
    // that the several questions of one reading agree though records rewrite it in between; else
    // the widget's own text.
    static QString readerText(const QWidget* widget, const QString& shown);
    // How often a read-out's change may reach the reader.
    static constexpr int kIntervalMs = 500;

private:
    struct Readout {
        QPointer<QWidget> widget;
        QString told;
        bool pending = false;
    };

    ReadoutAnnouncer();
    static ReadoutAnnouncer* instance();
    static void handleUpdate(QAccessibleEvent* event);
    static void forward(QAccessibleEvent* event);
    Readout* find(const QObject* object);
    void tellChanges();

    std::vector<Readout> m_readouts;
    QTimer m_timer;
};

}  // namespace quarnix
