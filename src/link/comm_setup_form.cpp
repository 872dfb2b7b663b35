/*
 * Shows which port and device the link is using and offers a manual choice of device. The link
 * reports through OnLinkConnected and OnLinkLost, which set or clear m_device; DeviceText and
 * enableChoice read it, so both are run again after such a change. The device list, the COM list
 * and typing all end in the text of DevicePath, which connectClicked hands to ConnectByHand.
 * Selections made by code run under m_showing, which keeps them from overwriting that text.
 */
#include "link/comm_setup_form.h"

#include "link/command_link.h"
#include "platform/clock.h"
#include "platform/device_finder.h"
#include "platform/timing.h"
#include "util/number_format.h"
#include "util/scoped_flag.h"

namespace quarnix {

namespace {

constexpr int kTwipsPerPixel = 15;

// Takes pixels: 10 becomes 150 twips.
void place(ui::Control& control, int left, int top, int width, int height) {
    control.setGeometry(left * kTwipsPerPixel, top * kTwipsPerPixel, width * kTwipsPerPixel, height * kTwipsPerPixel);
}

std::string hexId(std::uint16_t id) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(4, '0');
    // Filled from the last digit, so leading zeros stay: 0x403 gives "0403".
    for (int i = 3; i >= 0; --i, id >>= 4) text[i] = kDigits[id & 0xf];
    return text;
}

}  // namespace

// Holds comPortNo by reference, to see later changes of the program's number, so that variable
// must outlive the form.
CommSetupForm::CommSetupForm(const int& comPortNo, Clock& clock, DeviceFinder& devices, CommandLink& link)
    : ui::Form("CommSetupForm"), m_comPortNo(comPortNo), m_clock(clock), m_devices(devices) {
    setUpControls();
    DeviceInfo.setCaption(DeviceText());
    link.AddObserver(*this);
    OnLoad = [this] { showConnection(); };
    // Also at each later opening: a lost link has left the program without its port since, and
    // devices come and go.
    OnActivate = [this] {
        showConnection();
        ListDevices();
    };
    // The form is hidden, not destroyed, so it goes on following the link and keeps the path
    // entered.
    OnQueryUnload = [this](bool& cancel, ui::UnloadMode) {
        cancel = true;
        Hide();
    };
}

// 480 x 360 pixels: the port group with the manual choice, then the connection as it is.
void CommSetupForm::setUpControls() {
    setCaption("Comm Setup");
    setBorderStyle(ui::BorderStyle::FixedDialog);
    setMinButton(false);
    setShowInTaskbar(false);
    setSize(480 * kTwipsPerPixel, 360 * kTwipsPerPixel);
    FramePort.setCaption("Port");
    place(FramePort, 10, 5, 460, 204);
    CommAuto.setCaption("Auto");
    place(CommAuto, 10, 22, 80, 17);
    CommAuto.setValue(true);
    CommManual.setCaption("Manual");
    place(CommManual, 10, 44, 80, 17);
    DeviceListLabel.setCaption("Serial devices present:");
    place(DeviceListLabel, 28, 68, 330, 16);
    place(DeviceList, 28, 86, 340, 22);
    RefreshDevices.setCaption("&Refresh");
    place(RefreshDevices, 374, 85, 76, 24);
    DevicePathLabel.setCaption("Device path:");
    place(DevicePathLabel, 28, 119, 80, 16);
    place(DevicePath, 112, 116, 256, 22);
    CommPortLabel.setCaption("COM port:");
    place(CommPortLabel, 28, 149, 80, 16);
    for (int n = 1; n <= 20; ++n) CommPort.AddItem("COM" + std::to_string(n));
    place(CommPort, 112, 146, 96, 22);
    place(ConnectResult, 28, 172, 422, 26);
    Connect.setCaption("Connect");
    place(Connect, 370, 214, 100, 27);
    place(TimerResolution, 10, 219, 340, 17);
    place(DeviceInfo, 10, 250, 460, 100);

    CommAuto.Click = [this] { enableChoice(); };
    CommManual.Click = [this] { enableChoice(); };
    RefreshDevices.Click = [this] { ListDevices(); };
    DeviceList.Click = [this] {
        const int index = DeviceList.ListIndex();
        // The index points into m_ports, which ListDevices fills in the same order; a negative one
        // means that nothing is selected.
        if (!m_showing && index >= 0 && index < static_cast<int>(m_ports.size()))
            DevicePath.setText(m_ports[index].path);
    };
    CommPort.Click = [this] {
        // Entry 0 is COM1, hence the + 1.
        if (!m_showing && CommPort.ListIndex() >= 0)
            DevicePath.setText(m_devices.DeviceForPortNo(CommPort.ListIndex() + 1).path);
    };
    Connect.Click = [this] { connectClicked(); };
    // Auto is selected at this point, so the manual controls start out disabled.
    enableChoice();
}

void CommSetupForm::enableChoice() {
    const bool open = CommManual.Value() && !m_device;
    for (ui::Control* control :
         std::initializer_list<ui::Control*>{&DeviceListLabel, &DeviceList, &RefreshDevices, &DevicePathLabel,
                                             &DevicePath, &CommPortLabel, &CommPort, &Connect})
        control->setEnabled(open);
}

void CommSetupForm::connectClicked() {
    const std::string path = DevicePath.Text();
    if (path.empty()) {
        ConnectResult.setCaption("Choose a device or enter its path.");
        return;
    }
    // Set before the call, since OnLinkConnected may write its own result during it.
    ConnectResult.setCaption("Connecting to " + path + "...");
    // Calling an empty std::function would throw, so an unset ConnectByHand is answered with a
    // message.
    const std::string problem = ConnectByHand ? ConnectByHand(path) : "Cannot connect here.";
    // A success is shown by the connection itself (OnLinkConnected).
    if (!problem.empty()) ConnectResult.setCaption(problem);
}

void CommSetupForm::ListDevices() {
    // The entry is found again by its path, as positions may shift when devices come or go. The
    // text itself is left alone, even when its device is gone from the list.
    const std::string chosen = DevicePath.Text();
    m_ports = m_devices.ListSerialPorts();
    const ScopedFlag showing(m_showing);
    DeviceList.Clear();
    for (const SerialPortInfo& port : m_ports) DeviceList.AddItem(DeviceEntry(port));
    for (std::size_t i = 0; i < m_ports.size(); ++i)
        if (m_ports[i].path == chosen) DeviceList.setListIndex(static_cast<int>(i));
    // The list shows no entry until one is chosen: the count says that there is something to choose.
    DeviceListLabel.setCaption("Serial devices present: " +
                               (m_ports.empty() ? std::string("none") : std::to_string(m_ports.size())));
}

std::string CommSetupForm::DeviceEntry(const SerialPortInfo& port) {
    std::string entry = port.path;
    if (port.vendorId && port.productId) entry += "  USB " + hexId(*port.vendorId) + ":" + hexId(*port.productId);
    if (!port.serialNumber.empty()) entry += "  serial number " + port.serialNumber;
    if (!port.driver.empty()) entry += "  driver " + port.driver;
    return entry;
}

void CommSetupForm::OnLinkLost() {
    // Cleared first, as DeviceText and enableChoice read it. SelectPort gets -1 outright, so
    // nothing here depends on whether the program has reset m_comPortNo yet.
    m_device.reset();
    DeviceInfo.setCaption(DeviceText());
    SelectPort(-1);
    enableChoice();
}

void CommSetupForm::OnLinkConnected(const SerialDevice& device) {
    // m_comPortNo must hold the new port before the link reports the connection: showConnection
    // selects it, and with -1 DeviceText would still say that there is no device.
    m_device = device;
    showConnection();
    ConnectResult.setCaption("Connected to " + device.path + ".");
    enableChoice();
}

std::string CommSetupForm::DeviceText() const {
    if (!m_device || m_comPortNo == -1) return "Device: none (the oscilloscope is not connected)";
    std::string text = "Device: " + m_device->path;
    const std::string serial = m_devices.UsbSerialNumber(*m_device);
    if (!serial.empty()) text += "\nUSB serial number: " + serial;
    const std::optional<int> latency = m_devices.ReadLatencyTimer(*m_device);
    text += "\nLatency timer: " + (latency ? std::to_string(*latency) + " ms" : std::string("n/a"));
    return text;
}

void CommSetupForm::showConnection() {
    SelectPort(m_comPortNo);
    DeviceInfo.setCaption(DeviceText());
    // 10000 units make a millisecond: 156250 is shown as 15.6 ms.
    const double ms = static_cast<double>(GetTimerResolution(m_clock)) / 10000.0;
    TimerResolution.setCaption("System Timer Resolution: " + FormatFixed(ms, 1) + " ms");
}

void CommSetupForm::SelectPort(int portNo) {
    const ScopedFlag showing(m_showing);
    // Port 3 is index 2; 0, -1 and numbers past the list clear the selection.
    CommPort.setListIndex(portNo >= 1 && portNo <= CommPort.ListCount() ? portNo - 1 : -1);
}

}  // namespace quarnix
