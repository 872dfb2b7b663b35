#pragma once

#include "platform/ui/button.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/form.h"
#include "platform/ui/frame.h"
#include "platform/ui/label.h"
#include "platform/ui/option_button.h"

namespace quarnix {

class Clock;

// Shows the connection (the port the instrument answered on) and the system timer resolution.
// There is no reconnect: its controls stay disabled.
class CommSetupForm : public ui::Form {
public:
    // comPortNo is the program's port number, shown as it is at each opening.
    CommSetupForm(const int& comPortNo, Clock& clock);

    ui::Frame FramePort{this, "FramePort"};
    ui::OptionButton CommAuto{&FramePort, "CommAuto"};
    ui::OptionButton CommManual{&FramePort, "CommManual"};
    ui::ComboBox CommPort{&FramePort, "CommPort"};
    ui::Button Connect{this, "Connect"};
    ui::Label TimerResolution{this, "TimerResolution"};

    // Selects "COM" n in the list; numbers outside 1..20 leave it without a selection.
    void SelectPort(int portNo);

private:
    // The port in the list and the timer resolution.
    void showConnection();

    const int& m_comPortNo;
    Clock& m_clock;
};

}  // namespace quarnix
