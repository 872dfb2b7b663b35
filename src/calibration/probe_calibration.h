#pragma once

#include "platform/ui/button.h"
#include "platform/ui/form.h"
#include "platform/ui/label.h"
#include "platform/ui/picture_box.h"

namespace quarnix {

class Program;

// The probe compensation view: instructions for trimming a probe on the CAL output, and a
// fixed main-panel set-up (2 kHz square wave, AC coupling, 0.5 V/div, auto trigger) that is
// applied each time the window opens. Closing it leaves that set-up and the acquisition as they are.
class ProbeCalibration : public ui::Form {
public:
    explicit ProbeCalibration(Program& prog);

    // Puts the main panel and the generator into the probe compensation set-up, through the
    // controls, so that each control's own reaction runs.
    void InitProbeCal();

    ui::Label LabelConnect{this, "LabelConnect"};
    ui::Label LabelAdjust{this, "LabelAdjust"};
    ui::Label LabelClose{this, "LabelClose"};
    ui::PictureBox PictureShapes{this, "PictureShapes"};
    // Something to take the focus, and to read the instructions to a screen reader from.
    ui::Button CloseButton{this, "CloseButton"};

private:
    void setUpControls();
    void setUpChannel(int channel);
    // Overshoot, sharp and dribbling-up square waves side by side.
    void drawShapes();

    Program& m_prog;
};

}  // namespace quarnix
