#pragma once

#include <optional>
#include <string>

#include "link/link_observer.h"
#include "platform/ui/button.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/form.h"
#include "platform/ui/frame.h"
#include "platform/ui/label.h"
#include "platform/ui/option_button.h"

namespace quarnix {

class Clock;
class CommandLink;
class DeviceFinder;

// Shows the connection (the port the instrument answered on, and the device behind it: its path,
// USB serial number and latency timer) and the system timer resolution. The program finds the
// instrument again by itself; the port controls stay disabled.
class CommSetupForm : public ui::Form, public LinkObserver {
public:
    // comPortNo is the program's port number, shown as it is at each opening; the form follows
    // the link's losses and connections.
    CommSetupForm(const int& comPortNo, Clock& clock, DeviceFinder& devices, CommandLink& link);

    ui::Frame FramePort{this, "FramePort"};
    ui::OptionButton CommAuto{&FramePort, "CommAuto"};
    ui::OptionButton CommManual{&FramePort, "CommManual"};
    ui::ComboBox CommPort{&FramePort, "CommPort"};
    ui::Button Connect{this, "Connect"};
    ui::Label TimerResolution{this, "TimerResolution"};
    ui::Label DeviceInfo{this, "DeviceInfo"};

    // Selects "COM" n in the list; numbers outside 1..20 leave it without a selection.
    void SelectPort(int portNo);
    // "Device: ..." for the device in use, or that there is none.
    std::string DeviceText() const;

    void OnLinkLost() override;
    void OnLinkConnected(const SerialDevice& device) override;

private:
    // The port in the list and the timer resolution.
    void showConnection();

    const int& m_comPortNo;
    Clock& m_clock;
    DeviceFinder& m_devices;
    std::optional<SerialDevice> m_device;
};

}  // namespace quarnix
