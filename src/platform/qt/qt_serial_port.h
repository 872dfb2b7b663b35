#pragma once

#include <QElapsedTimer>
#include <QSerialPort>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/serial_port.h"

namespace quarnix {

// The instrument's byte link over QSerialPort.
//
// QSerialPort opens and configures the line, writes, and watches it in the event loop. Qt fills
// its own receive buffer only while the event loop runs, so the port also reads the driver
// itself when asked how much is waiting: one read() that finds what the driver holds, instead of
// a pass through Qt's wait machinery. Both land in the port's own buffer in arrival order: Qt's
// bytes are always moved over before the driver is read, and anything Qt reads later is newer.
// Qt's "read buffer size" is not a ring that drops old bytes: once full, Qt stops reading and the
// rest piles up in the kernel, which on a USB bridge without flow control means lost bytes. So
// the buffers may grow far beyond the 32000 bytes the program reasons about; the program's
// overrun check (more than kReceiveBufferSize - 100 waiting) still fires, and nothing is lost
// before it does. Writes are pushed to the driver at once, because the program often sleeps
// without yielding right after a write (the probe) and Qt would otherwise send only on the next
// event-loop pass.
class QtSerialPort : public SerialPort {
public:
    static constexpr std::size_t kReceiveBufferSize = 32000;
    static constexpr std::size_t kTransmitBufferSize = 1024;
    static constexpr qint32 kBaudRate = 1'000'000;

    QtSerialPort();
    ~QtSerialPort() override;
    QtSerialPort(const QtSerialPort&) = delete;
    QtSerialPort& operator=(const QtSerialPort&) = delete;

    bool Open(const std::string& device) override;
    void Close() override;
    bool IsOpen() const override;

    std::size_t BytesWaiting() override;
    std::size_t BytesBuffered() override;
    std::vector<std::uint8_t> Read(std::size_t n) override;
    bool Write(const std::vector<std::uint8_t>& bytes) override;
    void DiscardInput() override;
    bool WaitForIncoming(std::int64_t maxMicroseconds) override;
    // Set when the device goes away (unplugged, other end closed); the port then closes itself at the
    // next event-loop pass and stays in error until the next Open.
    bool HasError() const override;

    // Called from the event loop each time new bytes have reached the receive buffer.
    void SetBytesArrivedHandler(std::function<void()> handler);
    // The underlying port, for connecting Qt signals such as readyRead.
    QSerialPort& NativePort() { return m_port; }

private:
    // Moves what Qt has read into the port's buffer, then (unless the event loop has just done
    // so) reads what the driver holds.
    void collectPending();
    void takeFromQt();
    void readDriver();
    bool peerHungUp();
    void onError(QSerialPort::SerialPortError error);
    void failLater();

    QSerialPort m_port;
    std::function<void()> m_bytesArrived;
    bool m_hasError = false;
    // Set when the event loop moved bytes into Qt's buffer since the driver was last read.
    bool m_loopCollected = false;
    // Received and not yet read, oldest first from m_head on.
    std::vector<std::uint8_t> m_received;
    std::size_t m_head = 0;
    QElapsedTimer m_sinceHangUpCheck;
};

}  // namespace quarnix
