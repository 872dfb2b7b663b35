#pragma once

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
// Qt fills its own receive buffer only while the event loop runs (or when asked to), and its
// "read buffer size" is not a ring that drops old bytes: once full, Qt stops reading and the rest
// piles up in the kernel, which on a USB bridge without flow control means lost bytes. So Qt's
// buffer is allowed to grow far beyond the 32000 bytes the program reasons about; the program's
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
    std::vector<std::uint8_t> Read(std::size_t n) override;
    bool Write(const std::vector<std::uint8_t>& bytes) override;
    void DiscardInput() override;
    // Set when the device goes away (unplugged, other end closed); the port then closes itself at the
    // next event-loop pass and stays in error until the next Open.
    bool HasError() const override;

    // Called from the event loop each time new bytes have reached the receive buffer.
    void SetBytesArrivedHandler(std::function<void()> handler);
    // The underlying port, for connecting Qt signals such as readyRead.
    QSerialPort& NativePort() { return m_port; }

private:
    void collectPending();
    bool peerHungUp();
    void onError(QSerialPort::SerialPortError error);

    QSerialPort m_port;
    std::function<void()> m_bytesArrived;
    bool m_hasError = false;
    // Set when the event loop moved bytes into Qt's buffer since the last poll of the driver.
    bool m_loopCollected = false;
    bool m_collecting = false;
};

}  // namespace quarnix
