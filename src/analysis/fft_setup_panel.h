#pragma once

#include "platform/ui/check_box.h"
#include "platform/ui/form.h"
#include "platform/ui/frame.h"
#include "platform/ui/option_button.h"

namespace quarnix {

class Program;

// "FFT Setup": the spectrum display's window, scale, magnitude or power and vector averaging.
// Every change discards the accumulated spectra (the main window's Clear). The main window shows
// and hides it with the spectrum display; the user cannot close it.
class FFTSetupPanel : public ui::Form {
public:
    explicit FFTSetupPanel(Program& prog);

    ui::Frame FrameFilter{this, "FrameFilter"};
    ui::OptionButton FFTFilterNone{&FrameFilter, "FFTFilterNone"};
    ui::OptionButton FFTFilterHamming{&FrameFilter, "FFTFilterHamming"};
    ui::OptionButton FFTFilterHanning{&FrameFilter, "FFTFilterHanning"};
    ui::OptionButton FFTFilterBlackman{&FrameFilter, "FFTFilterBlackman"};

    ui::Frame FrameDisplay{this, "FrameDisplay"};
    ui::OptionButton FFTmag{&FrameDisplay, "FFTmag"};
    ui::OptionButton FFTpower{&FrameDisplay, "FFTpower"};

    ui::Frame FrameScale{this, "FrameScale"};
    ui::OptionButton FFTlin{&FrameScale, "FFTlin"};
    ui::OptionButton FFTlog{&FrameScale, "FFTlog"};

    ui::CheckBox VectorAverage{this, "VectorAverage"};

private:
    void setUpControls();
    void wireEvents();
    void Form_Load();
    void setFilter(int value);
    void setDisplay(int value);
    void setScale(int value);
    void clearData();

    Program& m_prog;
};

}  // namespace quarnix
