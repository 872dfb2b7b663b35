#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/link_observer.h"
#include "platform/ui/button.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/form.h"
#include "platform/ui/frame.h"
#include "platform/ui/label.h"
#include "platform/ui/option_button.h"
#include "platform/ui/text_box.h"

namespace quarnix {

class Clock;
class CommandLink;
class DeviceFinder;

// Shows the connection (the port the instrument answered on, and the device behind it: its path,
// USB serial number and latency timer) and the system timer resolution, and lets the user choose
// the device. "Auto" is the program's own search, which goes on whatever is chosen here; "Manual"
// offers the serial devices present (path, USB vendor:product, serial number, driver), a free
// path and the COM port numbers, and Connect probes the device given and connects when it answers.
class CommSetupForm : public ui::Form, public LinkObserver {
public:
    // comPortNo is the program's port number, shown as it is at each opening; the form follows
    // the link's losses and connections.
    CommSetupForm(const int& comPortNo, Clock& clock, DeviceFinder& devices, CommandLink& link);

    ui::Frame FramePort{this, "FramePort"};
    ui::OptionButton CommAuto{&FramePort, "CommAuto"};
    ui::OptionButton CommManual{&FramePort, "CommManual"};
    ui::Label DeviceListLabel{&FramePort, "DeviceListLabel"};
    ui::ComboBox DeviceList{&FramePort, "DeviceList"};
    ui::Button RefreshDevices{&FramePort, "RefreshDevices"};
    ui::Label DevicePathLabel{&FramePort, "DevicePathLabel"};
    ui::TextBox DevicePath{&FramePort, "DevicePath"};
    ui::Label CommPortLabel{&FramePort, "CommPortLabel"};
    ui::ComboBox CommPort{&FramePort, "CommPort"};
    ui::Label ConnectResult{&FramePort, "ConnectResult"};
    ui::Button Connect{this, "Connect"};
    ui::Label TimerResolution{this, "TimerResolution"};
    ui::Label DeviceInfo{this, "DeviceInfo"};

    // Probes the device at a path and connects when it answers: empty then, else why not. Set by
    // the program (the connection steps are start-up's).
    std::function<std::string(const std::string& path)> ConnectByHand;

    // Selects "COM" n in the list; numbers outside 1..20 leave it without a selection.
    void SelectPort(int portNo);
    // "Device: ..." for the device in use, or that there is none.
    std::string DeviceText() const;
    // The serial devices present, listed again.
    void ListDevices();
    // One entry of the device list: "/dev/ttyUSB0  USB 0403:6015  serial number A1  driver ftdi_sio".
    static std::string DeviceEntry(const SerialPortInfo& port);

    void OnLinkLost() override;
    void OnLinkConnected(const SerialDevice& device) override;

private:
    void setUpControls();
    // The port in the list and the timer resolution.
    void showConnection();
    // The manual choice is open while no instrument is connected and "Manual" is selected.
    void enableChoice();
    void connectClicked();

    const int& m_comPortNo;
    Clock& m_clock;
    DeviceFinder& m_devices;
    std::optional<SerialDevice> m_device;
    // What DeviceList lists, in its order.
    std::vector<SerialPortInfo> m_ports;
    // Set while code selects the port of the connection: that is no choice of the user's.
    bool m_showing = false;
};

}  // namespace quarnix
