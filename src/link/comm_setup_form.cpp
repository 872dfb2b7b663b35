/*
 * Displays the current connection and the timer resolution, and leaves the port controls disabled.
 * The device comes from the link's notifications, while the port number is a reference to the
 * program's own variable, read afresh at each refresh. Loading, activating and a new connection
 * all lead to showConnection; a lost link clears the display directly.
 */
#include "link/comm_setup_form.h"

#include "link/command_link.h"
#include "platform/clock.h"
#include "platform/device_finder.h"
#include "platform/timing.h"
#include "util/number_format.h"

namespace quarnix {

CommSetupForm::CommSetupForm(const int& comPortNo, Clock& clock, DeviceFinder& devices, CommandLink& link)
    : ui::Form("CommSetupForm"), m_comPortNo(comPortNo), m_clock(clock), m_devices(devices) {
    setCaption("Comm Setup");
    setBorderStyle(ui::BorderStyle::FixedDialog);
    setMinButton(false);
    setShowInTaskbar(false);
    setSize(4500, 3400);
    FramePort.setCaption("Port");
    FramePort.setGeometry(150, 100, 4100, 1300);
    CommAuto.setCaption("Auto");
    CommAuto.setGeometry(150, 300, 1200, 255);
    CommAuto.setValue(true);
    CommManual.setCaption("Manual");
    CommManual.setGeometry(150, 700, 1200, 255);
    CommManual.setEnabled(false);
    for (int n = 1; n <= 20; ++n) CommPort.AddItem("COM" + std::to_string(n));
    CommPort.setGeometry(1500, 660, 1400, 315);
    CommPort.setEnabled(false);
    Connect.setCaption("Connect");
    Connect.setGeometry(3000, 1550, 1250, 400);
    TimerResolution.setGeometry(150, 1600, 2800, 255);
    DeviceInfo.setGeometry(150, 2100, 4200, 720);
    DeviceInfo.setCaption(DeviceText());
    link.AddObserver(*this);
    OnLoad = [this] { showConnection(); };
    // Also at each later opening: a lost link has left the program without its port since.
    OnActivate = [this] { showConnection(); };
    OnQueryUnload = [this](bool& cancel, ui::UnloadMode) {
        cancel = true;
        Hide();
    };
}

void CommSetupForm::OnLinkLost() {
    // Dropped before the text is built, so that DeviceText reports no device whatever the port
    // number still holds.
    m_device.reset();
    DeviceInfo.setCaption(DeviceText());
    SelectPort(-1);
}

void CommSetupForm::OnLinkConnected(const SerialDevice& device) {
    m_device = device;
    showConnection();
}

std::string CommSetupForm::DeviceText() const {
    if (!m_device || m_comPortNo == -1) return "Device: none (the oscilloscope is not connected)";
    std::string text = "Device: " + m_device->path;
    // An empty serial number leaves its line out, whereas an unreadable latency timer still gets a
    // line, with "n/a".
    const std::string serial = m_devices.UsbSerialNumber(*m_device);
    if (!serial.empty()) text += "\nUSB serial number: " + serial;
    const std::optional<int> latency = m_devices.ReadLatencyTimer(*m_device);
    text += "\nLatency timer: " + (latency ? std::to_string(*latency) + " ms" : std::string("n/a"));
    return text;
}

void CommSetupForm::showConnection() {
    SelectPort(m_comPortNo);
    DeviceInfo.setCaption(DeviceText());
    // The resolution counts 10000 to the millisecond, that is in units of 100 ns: 156250 shows as
    // 15.6 ms.
    const double ms = static_cast<double>(GetTimerResolution(m_clock)) / 10000.0;
    TimerResolution.setCaption("System Timer Resolution: " + FormatFixed(ms, 1) + " ms");
}

void CommSetupForm::SelectPort(int portNo) {
    // The list starts at index 0 with COM1, so port 3 selects index 2; -1 clears the selection.
    CommPort.setListIndex(portNo >= 1 && portNo <= CommPort.ListCount() ? portNo - 1 : -1);
}

}  // namespace quarnix
