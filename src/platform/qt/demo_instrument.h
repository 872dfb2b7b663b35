#pragma once

#include <QProcess>
#include <QString>

namespace quarnix {

// The instrument emulator as a child process serving on a pseudo-terminal, for trying the program
// without hardware. Ended with the object; a program that dies takes it along.
class DemoInstrument {
public:
    DemoInstrument() = default;
    ~DemoInstrument();
    DemoInstrument(const DemoInstrument&) = delete;
    DemoInstrument& operator=(const DemoInstrument&) = delete;

    // The emulator installed beside the program, else the one of the build tree the program was
    // built in; empty when there is none.
    static QString FindEmulator(const QString& programFolder);

    // Starts the emulator and waits for the device it serves; false with the reason otherwise.
    bool Start(const QString& emulator, QString& error);
    // The pseudo-terminal the program connects to.
    const QString& Device() const { return m_device; }

private:
    QProcess m_process;
    QString m_device;
};

}  // namespace quarnix
