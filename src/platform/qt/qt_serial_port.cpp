#include "platform/qt/qt_serial_port.h"

#include <malloc.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QByteArray>
#include <QTimer>
#include <algorithm>
#include <cerrno>

namespace quarnix {

namespace {

// Qt's own cap: far above what the program lets pile up (10 s of the link at full speed), so Qt
// never stops draining the driver while the program is still reading.
constexpr qint64 kQtReadBufferLimit = 1 << 20;
// How long a write may wait for the driver to take its bytes (a 1024-byte buffer drains in 10 ms).
constexpr int kWriteTimeoutMs = 1000;
// What one read() of the driver takes; a full chunk is followed by another read.
constexpr std::size_t kDriverReadChunk = 4096;
// How often reads that find nothing look for a hung-up line.
constexpr qint64 kHangUpCheckMs = 5;
// Read bytes in front of the buffer are dropped once there are this many of them.
constexpr std::size_t kCompactBytes = 64 * 1024;

}  // namespace

QtSerialPort::QtSerialPort() {
    // Qt's read buffer takes a 32 KiB chunk for each read into an empty buffer and frees it once
    // emptied; at the top of the heap glibc would hand it back to the kernel every time (a brk and
    // page faults for each packet). Keeping up to kQtReadBufferLimit at the top avoids that churn.
    static const bool trimSet = mallopt(M_TRIM_THRESHOLD, static_cast<int>(kQtReadBufferLimit)) == 1;
    static_cast<void>(trimSet);
    QObject::connect(&m_port, &QSerialPort::errorOccurred, [this](QSerialPort::SerialPortError e) { onError(e); });
    QObject::connect(&m_port, &QSerialPort::readyRead, [this] {
        m_loopCollected = true;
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
    m_received.clear();
    m_head = 0;
}

bool QtSerialPort::IsOpen() const { return m_port.isOpen(); }

void QtSerialPort::takeFromQt() {
    const qint64 available = m_port.bytesAvailable();
    if (available <= 0) return;
    const std::size_t at = m_received.size();
    m_received.resize(at + static_cast<std::size_t>(available));
    const qint64 n = m_port.read(reinterpret_cast<char*>(m_received.data() + at), available);
    m_received.resize(at + static_cast<std::size_t>(std::max<qint64>(n, 0)));
}

void QtSerialPort::readDriver() {
    const int fd = static_cast<int>(m_port.handle());
    for (;;) {
        std::uint8_t chunk[kDriverReadChunk];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) m_received.insert(m_received.end(), chunk, chunk + n);
        if (n == static_cast<ssize_t>(sizeof chunk)) continue;
        // Nothing there is the usual case: EAGAIN, or 0 with the line's minimum count of 0. A line
        // whose other end has gone fails with EIO or reads as 0 too; Qt's notifier sees that hang-up
        // in the event loop, and between passes it is looked for now and then, not at every read.
        if (n < 0 && errno == EIO) failLater();
        if (n == 0 && (!m_sinceHangUpCheck.isValid() || m_sinceHangUpCheck.hasExpired(kHangUpCheckMs))) {
            m_sinceHangUpCheck.start();
            if (peerHungUp()) failLater();
        }
        return;
    }
}

void QtSerialPort::collectPending() {
    takeFromQt();
    if (m_loopCollected) {
        // An event-loop pass has just read the driver; a wait that finds too little goes back to
        // the event loop, which wakes at once for anything newer.
        m_loopCollected = false;
        return;
    }
    if (!m_hasError) readDriver();
}

std::size_t QtSerialPort::BytesWaiting() {
    if (!m_port.isOpen()) return 0;
    collectPending();
    return m_received.size() - m_head;
}

std::size_t QtSerialPort::BytesBuffered() {
    if (!m_port.isOpen()) return 0;
    takeFromQt();
    return m_received.size() - m_head;
}

std::vector<std::uint8_t> QtSerialPort::Read(std::size_t n) {
    std::vector<std::uint8_t> bytes;
    if (!m_port.isOpen() || n == 0) return bytes;
    if (m_received.size() - m_head < n) collectPending();
    const std::size_t count = std::min(n, m_received.size() - m_head);
    const auto from = m_received.begin() + static_cast<std::ptrdiff_t>(m_head);
    bytes.assign(from, from + static_cast<std::ptrdiff_t>(count));
    m_head += count;
    // Read bytes leave the front at once when all are read, else once enough have piled up there.
    if (m_head == m_received.size()) {
        m_received.clear();
        m_head = 0;
    } else if (m_head >= kCompactBytes) {
        m_received.erase(m_received.begin(), m_received.begin() + static_cast<std::ptrdiff_t>(m_head));
        m_head = 0;
    }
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
    // The driver's queue first, then whatever Qt and this port had already taken from it. Flushed
    // here rather than by QSerialPort::clear(), whose bookkeeping, with a skip of nothing, cost
    // more than the flush itself before every frame. A device that went away fails the flush as
    // Qt would report it: a lost port.
    if (::tcflush(static_cast<int>(m_port.handle()), TCIFLUSH) != 0 &&
        (errno == EIO || errno == EBADF || errno == ENXIO || errno == ENODEV))
        failLater();
    if (const qint64 held = m_port.bytesAvailable(); held > 0) m_port.skip(held);
    m_received.clear();
    m_head = 0;
}

bool QtSerialPort::WaitForIncoming(std::int64_t maxMicroseconds) {
    if (!m_port.isOpen() || m_hasError) return false;
    // What Qt holds is older than anything the driver has; the caller has taken both already.
    pollfd p{static_cast<int>(m_port.handle()), POLLIN, 0};
    const timespec timeout{static_cast<time_t>(maxMicroseconds / 1'000'000),
                           static_cast<long>(maxMicroseconds % 1'000'000) * 1000};
    if (::ppoll(&p, 1, &timeout, nullptr) <= 0) return false;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
        failLater();
        return false;
    }
    return (p.revents & POLLIN) != 0;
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
    if (lost) failLater();
}

void QtSerialPort::failLater() {
    if (m_hasError) return;
    m_hasError = true;
    // A hung-up descriptor stays readable, so Qt's notifier would keep the event loop busy. Closed
    // from the event loop, not from inside the port's own notification.
    // The failure is reported from there too: this may run inside a call on the port.
    QTimer::singleShot(0, &m_port, [this] {
        if (!m_hasError) return;
        m_port.close();
        reportFailure();
    });
}

}  // namespace quarnix
