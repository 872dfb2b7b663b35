/*
 * Finds the emulator, runs it as a child process and takes the device it serves from the first
 * line of its standard output. Device is filled only once Start succeeds. When Start fails after
 * the launch, the child may still be running; the destructor ends it.
 */
#include "platform/qt/demo_instrument.h"

#include <sys/prctl.h>

#include <QDir>
#include <QFileInfo>
#include <csignal>

namespace quarnix {

namespace {

constexpr char kBanner[] = "quarnix-emulator: serving on ";
constexpr int kStartMilliseconds = 5000;

}  // namespace

DemoInstrument::~DemoInstrument() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.terminate();
    // SIGTERM gets two seconds, then SIGKILL one more, so destroying the object can block for
    // about three seconds.
    if (!m_process.waitForFinished(2000)) {
        m_process.kill();
        m_process.waitForFinished(1000);
    }
}

QString DemoInstrument::FindEmulator(const QString& programFolder) {
    const QDir folder(programFolder);
    for (const QString& candidate : {folder.filePath(QStringLiteral("quarnix-emulator")),
                                     folder.filePath(QStringLiteral("../emulator/quarnix-emulator"))}) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable()) return info.canonicalFilePath();
    }
    return {};
}

bool DemoInstrument::Start(const QString& emulator, QString& error) {
    m_process.setProgram(emulator);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Should the program be killed, the emulator goes too instead of serving on forever.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process.start();
    if (!m_process.waitForStarted(kStartMilliseconds)) {
        error = QStringLiteral("The instrument emulator %1 could not be started: %2")
                    .arg(emulator, m_process.errorString());
        return false;
    }
    // A line may arrive in pieces. Each wait has its own five seconds, so the limit is on silence,
    // not on the whole start.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(kStartMilliseconds)) {
            error = QStringLiteral("The instrument emulator %1 did not report its device.").arg(emulator);
            return false;
        }
    }
    const QString banner = QString::fromLocal8Bit(m_process.readLine()).trimmed();
    if (!banner.startsWith(QLatin1String(kBanner))) {
        error = QStringLiteral("The instrument emulator reported: %1").arg(banner);
        return false;
    }
    // sizeof counts the closing zero: 30 - 1 = 29 characters are skipped, leaving the device.
    m_device = banner.mid(static_cast<qsizetype>(sizeof kBanner - 1));
    return true;
}

}  // namespace quarnix
