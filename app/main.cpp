// The Quarnix II program: the program on the Qt adapters, its windows on screen, the start-up
// sequence, then the event loop until the main window has gone.
#include <QApplication>

#include "platform/qt/qt_application.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Windows are hidden, never closed; the program ends when the main window unloads.
    QApplication::setQuitOnLastWindowClosed(false);
    quarnix::QtApplication program;
    return program.Run();
}
