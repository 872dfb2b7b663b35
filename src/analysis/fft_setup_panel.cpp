/*
 * Keeps the spectrum settings in Program in step with a window of option buttons. Form_Load
 * selects the buttons from the stored FFTScaleVal, FFTDisplayVal and FFTFilterVal; a click goes
 * the other way, storing the new code and then clearing the acquired data. The vector average box
 * stores nothing in Program, and its click clears data only during a scan.
 */
#include "analysis/fft_setup_panel.h"

#include "program.h"

namespace quarnix {

namespace {

constexpr int kLeft = 120;
constexpr int kFrameWidth = 2295;
constexpr int kRow = 285;
constexpr int kButtonWidth = 1935;

}  // namespace

FFTSetupPanel::FFTSetupPanel(Program& prog) : ui::Form("FFTSetupPanel"), m_prog(prog) {
    setUpControls();
    wireEvents();
}

void FFTSetupPanel::setUpControls() {
    setCaption("FFT Setup");
    setBorderStyle(ui::BorderStyle::FixedToolWindow);
    setMinButton(false);
    setMaxButton(false);
    setShowInTaskbar(false);
    setSize(2655, 4455);

    FrameFilter.setCaption("Filter");
    FrameFilter.setGeometry(kLeft, 120, kFrameWidth, 1455);
    FFTFilterNone.setCaption("None");
    FFTFilterHamming.setCaption("Hamming");
    FFTFilterHanning.setCaption("Hanning");
    FFTFilterBlackman.setCaption("Blackman");
    int top = 270;
    // The tops run 270, 555, 840 and 1125, so the last button ends at 1380 inside the frame's
    // height of 1455.
    for (ui::OptionButton* b : {&FFTFilterNone, &FFTFilterHamming, &FFTFilterHanning, &FFTFilterBlackman}) {
        b->setGeometry(180, top, kButtonWidth, 255);
        top += kRow;
    }

    FrameDisplay.setCaption("Display");
    FrameDisplay.setGeometry(kLeft, 1695, kFrameWidth, 885);
    FFTmag.setCaption("Voltage");
    FFTmag.setGeometry(180, 270, kButtonWidth, 255);
    FFTpower.setCaption("Power");
    FFTpower.setGeometry(180, 270 + kRow, kButtonWidth, 255);

    FrameScale.setCaption("Vertical Scale");
    FrameScale.setGeometry(kLeft, 2700, kFrameWidth, 885);
    FFTlin.setCaption("linear");
    FFTlin.setGeometry(180, 270, kButtonWidth, 255);
    FFTlog.setCaption("logarithmic");
    FFTlog.setGeometry(180, 270 + kRow, kButtonWidth, 255);

    VectorAverage.setCaption("Vector Average");
    VectorAverage.setGeometry(kLeft + 60, 3705, kButtonWidth, 255);
}

void FFTSetupPanel::wireEvents() {
    // Codes 1 to 4 are the values of FFT::Filter, which RealFFT takes as its window choice;
    // renumbering them here would select another window there.
    FFTFilterNone.Click = [this] { setFilter(1); };
    FFTFilterHamming.Click = [this] { setFilter(2); };
    FFTFilterHanning.Click = [this] { setFilter(3); };
    FFTFilterBlackman.Click = [this] { setFilter(4); };
    FFTmag.Click = [this] { setDisplay(1); };
    FFTpower.Click = [this] { setDisplay(2); };
    FFTlin.Click = [this] { setScale(1); };
    FFTlog.Click = [this] { setScale(2); };
    VectorAverage.Click = [this] {
        if (m_prog.MainPanel.ScanRunning) clearData();
    };
    OnLoad = [this] { Form_Load(); };
    // Shown and hidden by the main window with the spectrum display only.
    OnQueryUnload = [](bool& cancel, ui::UnloadMode mode) {
        // Only the user's close is refused, and the window stays open; other unload modes pass.
        if (mode == ui::UnloadMode::UserClose) cancel = true;
    };
}

// Any scale code other than 1 selects logarithmic and any display code other than 1 selects Power,
// whereas a filter code outside 1..4 selects no button.
void FFTSetupPanel::Form_Load() {
    if (m_prog.FFTScaleVal == 1) {
        FFTlin.setValue(true);
    } else {
        FFTlog.setValue(true);
    }
    if (m_prog.FFTDisplayVal == 1) {
        FFTmag.setValue(true);
    } else {
        FFTpower.setValue(true);
    }
    switch (m_prog.FFTFilterVal) {
        case 1:
            FFTFilterNone.setValue(true);
            break;
        case 2:
            FFTFilterHamming.setValue(true);
            break;
        case 3:
            FFTFilterHanning.setValue(true);
            break;
        case 4:
            FFTFilterBlackman.setValue(true);
            break;
        default:
            break;
    }
}

void FFTSetupPanel::clearData() { m_prog.MainPanel.ScopeAcquisition.ClearData_Click(); }

// The value is stored before the data is cleared, so whatever the clearing sets off already finds
// the new choice. setDisplay and setScale keep the same order.
void FFTSetupPanel::setFilter(int value) {
    m_prog.FFTFilterVal = value;
    clearData();
}

void FFTSetupPanel::setDisplay(int value) {
    m_prog.FFTDisplayVal = value;
    clearData();
}

void FFTSetupPanel::setScale(int value) {
    m_prog.FFTScaleVal = value;
    clearData();
}

}  // namespace quarnix
