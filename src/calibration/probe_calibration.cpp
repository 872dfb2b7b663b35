/*
 * Puts the main panel and the signal generator into a fixed set-up when the window loads, and
 * draws three reference waveforms when it is activated. The set-up goes through the panel's own
 * controls in a fixed order: a running scan is stopped first, the display and trigger come next,
 * then both channels, and the generator last. The drawing is independent of that: shapedSquare
 * works in a unit box and drawShapes scales its points to the picture.
 */
#include "calibration/probe_calibration.h"

#include <cmath>
#include <vector>

#include "platform/surface.h"
#include "program.h"

namespace quarnix {

namespace {

constexpr int kTimeBaseProbeCal = 7;  // 200 kSamples/sec in scope mode
constexpr int kCouplingAC = 1;
constexpr int kProbeX10 = 1;
// Both entries read "0.5 V/div": the 1:10 list is scaled by ten.
constexpr int kGainX10Probe = 4;
constexpr int kGainX1Probe = 1;
constexpr int kCalFrequency = 2;  // the generator's "2 kHz" button

const ui::Font kTextFont{"Sans Serif", 9.75};

constexpr Color kPictureBackground{255, 255, 255};
constexpr Color kPictureFrame{128, 128, 128};
constexpr Color kPictureTrace{255, 0, 0};

// One period and a half of a square wave, starting in its low half, in a unit box (x, y in 0..1, y up), its rising
// edges shaped by an exponential term: amount > 0 overshoots, < 0 dribbles up, 0 is sharp.
std::vector<PointF> shapedSquare(double amount) {
    std::vector<PointF> points;
    constexpr int kSteps = 240;
    constexpr double kTau = 0.06;
    for (int i = 0; i <= kSteps; ++i) {
        const double x = static_cast<double>(i) / kSteps;
        // The offset 0.75 starts the curve halfway through the low half. The phase wraps to 0 at x
        // = 1/6, so the edges are a rise at 1/6, a fall at 1/2 and a rise at 5/6.
        const double phase = std::fmod(x * 1.5 + 0.75, 1.0);
        const bool high = phase < 0.5;
        // Dividing by 1.5 turns phase back into x units, the units of kTau. A half period is 1/3,
        // over five times kTau, so each edge has settled before the next.
        const double sinceEdge = (high ? phase : phase - 0.5) / 1.5;
        const double settle = amount * std::exp(-sinceEdge / kTau);
        // Falling edges mirror rising ones. With amount 0.25 the curve jumps to 0.95 and settles
        // to 0.8; with -1 it starts at 0.2, the low level, and climbs. An amount above 1/3 would
        // leave the unit box.
        const double y = high ? 0.8 + 0.6 * settle : 0.2 - 0.6 * settle;
        points.push_back({x, y});
    }
    return points;
}

}  // namespace

ProbeCalibration::ProbeCalibration(Program& prog) : ui::Form("ProbeCalibration"), m_prog(prog) {
    setUpControls();
    OnLoad = [this] { InitProbeCal(); };
    OnActivate = [this] { drawShapes(); };
}

void ProbeCalibration::setUpControls() {
    setCaption("Probe Compensation");
    setBorderStyle(ui::BorderStyle::FixedDialog);
    setMinButton(false);
    setMaxButton(false);
    setSize(7200, 6060);
    LabelConnect.setCaption(
        "Connect probe(s) to compensation output at the back of the oscilloscope (probe tip to \"CAL\", ground wire "
        "to \"GND\").");
    LabelConnect.setGeometry(240, 180, 6600, 720);
    LabelAdjust.setCaption(
        "Adjust the compensation trimmer of the probe (or the cal trimmer inside the scope) so that the displayed "
        "waveform is a sharp square wave without any overshoot and without any slow dribble-up (see pictures "
        "below).");
    LabelAdjust.setGeometry(240, 1020, 6600, 1080);
    LabelClose.setCaption("Close this window to go back to normal scope mode.");
    LabelClose.setGeometry(240, 2220, 6600, 360);
    for (ui::Label* label : {&LabelConnect, &LabelAdjust, &LabelClose}) label->setFont(kTextFont);
    PictureShapes.setGeometry(240, 2760, 6600, 2280);
    CloseButton.setCaption("Close");
    // The first 7200 is the width given to setSize, which puts the left edge at 5760; change the
    // two together.
    CloseButton.setGeometry(7200 - 240 - 1200, 5160, 1200, 375);
    CloseButton.setToolTipText("Back to normal scope mode");
    // Built from the captions, so it has to come after they are set.
    CloseButton.setAccessibleDescription(LabelConnect.Caption() + " " + LabelAdjust.Caption() + " " +
                                         LabelClose.Caption());
    CloseButton.Click = [this] { RequestClose(); };
}

void ProbeCalibration::InitProbeCal() {
    MainPanel& panel = m_prog.MainPanel;
    // Stopping comes before any setting changes, and the generator preset at the end relies on no
    // run being on.
    if (panel.ScanRunning) panel.StopScan.Click();

    panel.ScopeMode.setValue(true);
    panel.ModeXY.setValue(0);
    panel.DoFFT.setValue(0);
    panel.PreTriggerMode.setValue(0);

    panel.TimeBase.setListIndex(kTimeBaseProbeCal);
    panel.HorPos.setValue(0);
    panel.Delay.setValue(0);

    panel.TriggerAuto.setValue(true);
    panel.TriggerRising.setValue(true);
    panel.NoiseReject.setValue(1);
    panel.RunCont.setValue(true);

    panel.Persistence.setValue(0);
    panel.Cursors.setValue(0);
    panel.DisplayLevels.setValue(0);

    panel.ResetTriggerLevel_Click();
    setUpChannel(1);
    setUpChannel(2);

    // The preset's own action: sent at once (no run is on now), the duty cycle as it was.
    m_prog.SignalGen.kHz_x1[kCalFrequency].Click();
}

void ProbeCalibration::setUpChannel(int channel) {
    MainPanel& panel = m_prog.MainPanel;
    panel.ResetOffset_Click(channel);
    panel.Coupling[channel].setListIndex(kCouplingAC);
    // The attenuation is read and left as the user set it; it only picks which gain entry gives
    // 0.5 V/div. Anything but the 1:10 entry counts as 1:1.
    const bool x10 = panel.Attenuation[channel].ListIndex() == kProbeX10;
    panel.AmpGain[channel].setListIndex(x10 ? kGainX10Probe : kGainX1Probe);
    panel.ShowChan[channel].setValue(1);
    panel.ShowRef[channel].setValue(0);
}

void ProbeCalibration::drawShapes() {
    Surface* surface = PictureShapes.GetSurface();
    if (!surface) return;
    surface->Clear(kPictureBackground);
    const double width = surface->Width();
    const double height = surface->Height();
    // A width of 600 gives cells of 200 with margins of 16, so the boxes span 16 to 184, 216 to
    // 384 and 416 to 584.
    const double cell = width / 3;
    const double margin = cell * 0.08;
    const double amounts[3] = {0.25, 0.0, -1.0};
    for (int k = 0; k < 3; ++k) {
        const double left = k * cell + margin;
        const double right = (k + 1) * cell - margin;
        const double top = height * 0.08;
        const double bottom = height * 0.92;
        // Set again for each box, because the trace of the box before left the pen at 2.
        surface->SetPen(1, PenStyle::Solid);
        surface->Line(left, top, right, top, kPictureFrame);
        surface->Line(right, top, right, bottom, kPictureFrame);
        surface->Line(right, bottom, left, bottom, kPictureFrame);
        surface->Line(left, bottom, left, top, kPictureFrame);
        std::vector<PointF> points = shapedSquare(amounts[k]);
        // The unit box has y pointing up and the surface has it pointing down, so y is subtracted
        // from the bottom edge.
        for (PointF& p : points) p = {left + p.x * (right - left), bottom - p.y * (bottom - top)};
        surface->SetPen(2, PenStyle::Solid);
        surface->Polyline(points, kPictureTrace);
    }
    surface->Commit();
}

}  // namespace quarnix
