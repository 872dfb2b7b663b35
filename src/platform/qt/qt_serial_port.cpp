#include "platform/qt/qt_serial_port.h"

#include <malloc.h>
#include <poll.h>
#include <unistd.h>

#include <QByteArray>
#include <QTimer>
#include <algorithm>

namespace quarnix {

namespace {

// Qt's own cap: far above what the program lets pile up (10 s of the link at full speed), so Qt
// never stops draining the driver while the program is still reading.
constexpr qint64 kQtReadBufferLimit = 1 << 20;
// How long a write may wait for the driver to take its bytes (a 1024-byte buffer drains in 10 ms).
constexpr int kWriteTimeoutMs = 1000;
// Reads of the driver per BytesWaiting call; each takes up to Qt's chunk size.
constexpr int kMaxCollectRounds = 8;
constexpr qint64 kQtReadChunk = 32 * 1024;

}  // namespace

QtSerialPort::QtSerialPort() {
    // Qt's read buffer takes a 32 KiB chunk for each read into an empty buffer and frees it once
    // emptied; at the top of the heap glibc would hand it back to the kernel every time (a brk and
    // page faults for each packet). Keeping up to kQtReadBufferLimit at the top avoids that churn.
    static const bool trimSet = mallopt(M_TRIM_THRESHOLD, static_cast<int>(kQtReadBufferLimit)) == 1;
    static_cast<void>(trimSet);
    QObject::connect(&m_port, &QSerialPort::errorOccurred, [this](QSerialPort::SerialPortError e) { onError(e); });
    QObject::connect(&m_port, &QSerialPort::readyRead, [this] {
        if (!m_collecting) m_loopCollected = true;
        if (m_bytesArrived) m_bytesArrived();
    });
}

QtSerialPort::~QtSerialPort() { Close(); }

bool QtSerialPort::Open(const std::string& device) {
    Close();
    m_hasError = false;
    m_port.setPortName(QString::fromStdString(device));
    m_port.setReadBufferSize(kQtReadBufferLimit);
    if (!m_port.open(QIODevice::ReadWrite)) return false;
    const bool configured = m_port.setBaudRate(kBaudRate) && m_port.setDataBits(QSerialPort::Data8) &&
                            m_port.setParity(QSerialPort::NoParity) && m_port.setStopBits(QSerialPort::OneStop) &&
                            m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        m_port.close();
        return false;
    }
    return true;
}

void QtSerialPort::Close() {
    if (m_port.isOpen()) m_port.close();
}

bool QtSerialPort::IsOpen() const { return m_port.isOpen(); }

void QtSerialPort::collectPending() {
    // waitForReadyRead(0) polls the driver without blocking and moves what it has into Qt's buffer.
    m_collecting = true;
    for (int round = 0; round < kMaxCollectRounds && m_port.isOpen() && !m_hasError; ++round) {
        const qint64 before = m_port.bytesAvailable();
        if (!m_port.waitForReadyRead(0)) break;
        // A round reads what the driver has, up to Qt's chunk: only a full chunk can leave more.
        if (m_port.bytesAvailable() - before < kQtReadChunk) break;
    }
    m_collecting = false;
    m_loopCollected = false;
}

std::size_t QtSerialPort::BytesWaiting() {
    if (!m_port.isOpen()) return 0;
    // An event-loop pass that has just read the driver leaves nothing for a poll to find; a wait
    // that finds too little goes back to the event loop, which wakes at once for anything newer.
    if (m_loopCollected) {
        m_loopCollected = false;
    } else {
        collectPending();
    }
    return static_cast<std::size_t>(m_port.bytesAvailable());
}

std::vector<std::uint8_t> QtSerialPort::Read(std::size_t n) {
    std::vector<std::uint8_t> bytes;
    if (!m_port.isOpen() || n == 0) return bytes;
    if (static_cast<std::size_t>(m_port.bytesAvailable()) < n) collectPending();
    const QByteArray data = m_port.read(static_cast<qint64>(n));
    bytes.assign(data.begin(), data.end());
    return bytes;
}

bool QtSerialPort::Write(const std::vector<std::uint8_t>& bytes) {
    if (!m_port.isOpen() || m_hasError) return false;
    if (bytes.empty()) return true;
    // Straight to the driver when Qt holds nothing unsent: handing the bytes to QSerialPort would
    // switch its write notifier on and off, and each switch wakes the event loop once more.
    std::size_t done = 0;
    if (m_port.bytesToWrite() == 0) {
        const ssize_t n = ::write(static_cast<int>(m_port.handle()), bytes.data(), bytes.size());
        if (n > 0) done = static_cast<std::size_t>(n);
        if (done == bytes.size()) return !m_hasError;
    }
    const qint64 size = static_cast<qint64>(bytes.size() - done);
    if (m_port.write(reinterpret_cast<const char*>(bytes.data() + done), size) != size) return false;
    m_port.flush();
    while (m_port.bytesToWrite() > 0) {
        if (!m_port.waitForBytesWritten(kWriteTimeoutMs)) return false;
    }
    return !m_hasError;
}

void QtSerialPort::DiscardInput() {
    if (!m_port.isOpen()) return;
    // The driver's queue first, then whatever Qt had already taken from it.
    m_port.clear(QSerialPort::Input);
    m_port.skip(m_port.bytesAvailable());
}

bool QtSerialPort::HasError() const { return m_hasError; }

void QtSerialPort::SetBytesArrivedHandler(std::function<void()> handler) { m_bytesArrived = std::move(handler); }

bool QtSerialPort::peerHungUp() {
    pollfd p{static_cast<int>(m_port.handle()), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void QtSerialPort::onError(QSerialPort::SerialPortError error) {
    // TimeoutError is what a non-blocking poll reports when nothing is there: not a fault.
    // ResourceError is Qt's name for a device that went away. A device unplugged (or a pty whose
    // other end closed) hangs up instead: reads then return nothing and Qt calls it a ReadError.
    const bool lost = error == QSerialPort::ResourceError || error == QSerialPort::WriteError ||
                      (error == QSerialPort::ReadError && m_port.isOpen() && peerHungUp());
    if (!lost || m_hasError) return;
    m_hasError = true;
    // A hung-up descriptor stays readable, so Qt's notifier would keep the event loop busy. Closed
    // from the event loop, not from inside the port's own notification.
    // The failure is reported from there too: onError may run inside a call on the port.
    QTimer::singleShot(0, &m_port, [this] {
        if (!m_hasError) return;
        m_port.close();
        reportFailure();
    });
}

}  // namespace quarnix
