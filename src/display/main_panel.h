#pragma once

#include <functional>
#include <optional>

#include "acquisition/front_end.h"
#include "acquisition/roll_acquisition.h"
#include "acquisition/scope_acquisition.h"
#include "acquisition/time_base.h"
#include "analysis/frequency_domain.h"
#include "display/axes.h"
#include "display/connection_status.h"
#include "display/control_pair.h"
#include "display/cursors.h"
#include "display/plot.h"
#include "link/instrument_watch.h"
#include "platform/ui/button.h"
#include "platform/ui/check_box.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/control_array.h"
#include "platform/ui/form.h"
#include "platform/ui/frame.h"
#include "platform/ui/label.h"
#include "platform/ui/line_overlay.h"
#include "platform/ui/menu.h"
#include "platform/ui/option_button.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/text_box.h"
#include "platform/ui/timer.h"
#include "platform/ui/up_down.h"
#include "settings/instrument_settings.h"
#include "util/one_based.h"

namespace quarnix {

class Program;

// What the main window needs from the measurement windows (Measurements, DMM_Display). Those
// windows set the hooks when they are built; unset hooks do nothing.
struct MeasurementHooks {
    // Init's choices: transition thresholds "10%/90%", the DMM's measurement, rate and channel.
    std::function<void()> InitChoices;
    std::function<void()> ClearMeasurements;
    std::function<void()> UpdateMeasurements;
    // The Measurements window's Annotate(channel) box.
    std::function<bool(int)> Annotate;
    // Enables or disables the Measurements window's EnableMeas(channel) box.
    std::function<void(int, bool)> EnableMeas;
};

// The main window: the plot with its four cursor sliders, the six control groups (Acquisition,
// Levels, Vertical, Horizontal, Trigger, Display), the status line and the menus. The procedures
// live in the classes it owns (Plot, Axes, Cursors, TimeBase); the forwarding methods below keep
// the names other windows call.
class MainPanel : public ui::Form {
public:
    explicit MainPanel(Program& prog);

    // Puts every control and the shared settings into their initial state; run once by start-up.
    void Init();
    // What depends on the firmware's record geometry, again after a unit of other firmware connected.
    void ApplyRecordGeometry();

    // What the controls select for the instrument now (main_panel_settings.cpp).
    InstrumentSettings CurrentSettings() const;
    TriggerSettings CurrentTrigger() const;

    // ---- Plot (Plot) ----
    void UpdatePlot() { m_plot.UpdatePlot(); }
    void DrawFigure(Surface& surface) { m_plot.DrawFigure(surface); }
    double GetGndPos(int Channel) const { return m_plot.GetGndPos(Channel); }
    void SaveToRef_Click(int Index) { m_plot.SaveToRef_Click(Index); }
    void ShowChan_Click(int Index) { m_plot.ShowChan_Click(Index); }
    void ShowRef_Click(int Index) { m_plot.ShowRef_Click(Index); }

    // ---- Axes and read-outs (Axes) ----
    void SetHorAxisUnits(int units) { m_axes.SetHorAxisUnits(units); }
    void InitGain_Combo(int Channel, int Gain) { m_axes.InitGain_Combo(Channel, Gain); }
    void scale_x_axis(int time_min_idx, int time_max_idx) { m_axes.scale_x_axis(time_min_idx, time_max_idx); }
    void scale_y_axis() { m_axes.scale_y_axis(); }
    void scale_x_axis_for_xy_mode() { m_axes.scale_x_axis_for_xy_mode(); }
    void HorPos_Change() { m_axes.HorPos_Change(); }
    void Delay_Change() { m_axes.Delay_Change(); }

    // ---- Cursors (Cursors) ----
    void Draw_Cursors() { m_cursors.Draw_Cursors(); }
    void Cursors_Click() { m_cursors.Cursors_Click(); }
    void HorCursorScrollbar1_Change() { m_cursors.HorCursorScrollbar1_Change(); }
    void HorCursorScrollbar2_Change() { m_cursors.HorCursorScrollbar2_Change(); }
    void VertCursorScrollbar1_Change() { m_cursors.VertCursorScrollbar1_Change(); }
    void VertCursorScrollbar2_Change() { m_cursors.VertCursorScrollbar2_Change(); }

    // ---- Time base and modes (TimeBase) ----
    void TimeBase_Click() { m_timeBase.TimeBase_Click(); }
    void ScopeMode_Click() { m_timeBase.ScopeMode_Click(); }
    void RollMode_Click() { m_timeBase.RollMode_Click(); }
    void PreTriggerMode_Click() { m_timeBase.PreTriggerMode_Click(); }
    void ShowFullRecord_Click() { m_timeBase.ShowFullRecord_Click(); }
    void SetTimeBase(int index) { m_timeBase.SetTimeBase(index); }
    void SetTimeBase(int index, TriggerSettings& trigger) { m_timeBase.SetTimeBase(index, trigger); }

    // ---- Handlers of the panel's own controls ----
    void Attenuation_Click(int Index);
    void Coupling_Click(int Index);
    void AmpGain_Click(int Index);
    void AmpGain_Change(int Index) { AmpGain_Click(Index); }
    void UpDownGain_Change(int Index);
    void Holdoff_Click();
    void UpDownHoldoff_Change();
    void DoFFT_Click();
    void ModeXY_Click();
    void Offset_Change(int Index);
    void TriggerLevel_Change();
    void ResetOffset_Click(int Index);
    void ResetTriggerLevel_Click();
    void TriggerBoth_Click();
    void TriggerRising_Click();
    void TriggerFalling_Click();
    void FFTSetup_Click();
    void MenuLevelCompensation_Click();
    void MenuProbeCompensation_Click();

    // ---- The connection banner: a full-width row above the plot while no instrument is connected ----
    ui::Frame ConnectionBanner{this, "ConnectionBanner"};
    ui::Label ConnectionMessage{&ConnectionBanner, "ConnectionMessage"};
    ui::Label ConnectionHint{&ConnectionBanner, "ConnectionHint"};
    ui::Button ConnectionDetails{&ConnectionBanner, "ConnectionDetails"};
    // Shows or hides the banner; hidden it takes no room (main_panel_banner.cpp).
    void ShowConnectionBanner(bool shown);
    // The height the banner's row adds to the window, in pixels at 96 dpi.

    // ---- Around the plot ----
    // The opaque rectangle behind the plot and its sliders.
    ui::Frame PlotFrame{this, "PlotFrame"};
    ui::ScrollBar VertCursorScrollbar1{&PlotFrame, "VertCursorScrollbar1", ui::Orientation::Horizontal};
    ui::ScrollBar HorCursorScrollbar1{&PlotFrame, "HorCursorScrollbar1", ui::Orientation::Vertical};
    ui::PictureBox Plot_Display{&PlotFrame, "Plot_Display"};
    ui::LineOverlay PictHorCursor1{&Plot_Display, "PictHorCursor1"};
    ui::LineOverlay PictHorCursor2{&Plot_Display, "PictHorCursor2"};
    ui::LineOverlay PictVertCursor1{&Plot_Display, "PictVertCursor1"};
    ui::LineOverlay PictVertCursor2{&Plot_Display, "PictVertCursor2"};
    ui::ScrollBar HorCursorScrollbar2{&PlotFrame, "HorCursorScrollbar2", ui::Orientation::Vertical};
    ui::ScrollBar VertCursorScrollbar2{&PlotFrame, "VertCursorScrollbar2", ui::Orientation::Horizontal};

    ui::CheckBox HorPosFine{this, "HorPosFine"};
    ui::ScrollBar HorPos{this, "HorPos", ui::Orientation::Horizontal};
    ui::Label HorPosDisplay{this, "HorPosDisplay"};
    ui::CheckBox ShowFullRecord{this, "ShowFullRecord"};

    ui::StatusBar StatusBar{this, "StatusBar"};
    ui::TextBox FrameRate{this, "FrameRate"};
    ui::Timer FrameTimer{this, "FrameTimer"};
    // Looks for the instrument while there is none; ends the "connected" notice on the status line.
    ui::Timer LinkWatchTimer{this, "LinkWatchTimer"};
    ui::Timer NoticeTimer{this, "NoticeTimer"};
    // Starts a run again that the lost link ended, once the instrument is back.
    ui::Timer ResumeTimer{this, "ResumeTimer"};

    // ---- Group "Acquisition" ----
    ui::Frame FrameAcquisition{this, "FrameAcquisition"};
    ui::Button RunScan{&FrameAcquisition, "RunScan"};
    ui::Button StopScan{&FrameAcquisition, "StopScan"};
    ui::Button ClearData{&FrameAcquisition, "ClearData"};
    ui::OptionButton RunCont{&FrameAcquisition, "RunCont"};
    ui::OptionButton RunSingle{&FrameAcquisition, "RunSingle"};
    ui::ComboBox AcqAvg{&FrameAcquisition, "AcqAvg"};
    ui::UpDown UpDownAcqAvg{&FrameAcquisition, "UpDownAcqAvg"};
    ui::Label Label2{&FrameAcquisition, "Label2"};
    ui::Label AcqCount{&FrameAcquisition, "AcqCount"};
    ui::CheckBox LogToFile{&FrameAcquisition, "LogToFile"};

    // ---- Group "Levels" ----
    ui::Frame FrameLevels{this, "FrameLevels"};
    ui::ControlArray<ui::Label> OffsetCaption{&FrameLevels, "OffsetCaption"};
    ui::Label TriggerLevelCaption{&FrameLevels, "TriggerLevelCaption"};
    ui::ControlArray<ui::Button> ResetOffset{&FrameLevels, "ResetOffset"};
    ui::Button ResetTriggerLevel{&FrameLevels, "ResetTriggerLevel"};
    // The coloured strips the three sliders stand on.
    ui::ControlArray<ui::Frame> OffsetStrip{&FrameLevels, "OffsetStrip"};
    ui::Frame TriggerLevelStrip{&FrameLevels, "TriggerLevelStrip"};
    ControlPair<ui::ScrollBar> Offset{&OffsetStrip[1], &OffsetStrip[2], "Offset", ui::Orientation::Vertical};
    ui::ScrollBar TriggerLevel{&TriggerLevelStrip, "TriggerLevel", ui::Orientation::Vertical};

    // ---- Group "Vertical" ----
    ui::Frame FrameVertical{this, "FrameVertical"};
    ui::Label LabelVoltageScale{&FrameVertical, "LabelVoltageScale"};
    ui::Label LabelProbeAttn{&FrameVertical, "LabelProbeAttn"};
    ui::Label LabelCoupling{&FrameVertical, "LabelCoupling"};
    // A coloured key at the start of each channel row.
    ui::ControlArray<ui::Frame> ChannelStrip{&FrameVertical, "ChannelStrip"};
    ui::ControlArray<ui::Label> ChannelCaption{&FrameVertical, "ChannelCaption"};
    ui::ControlArray<ui::ComboBox> AmpGain{&FrameVertical, "AmpGain"};
    ui::ControlArray<ui::UpDown> UpDownGain{&FrameVertical, "UpDownGain"};
    ui::ControlArray<ui::ComboBox> Attenuation{&FrameVertical, "Attenuation"};
    ui::ControlArray<ui::ComboBox> Coupling{&FrameVertical, "Coupling"};

    // ---- Group "Horizontal" ----
    ui::Frame FrameHorizontal{this, "FrameHorizontal"};
    ui::OptionButton ScopeMode{&FrameHorizontal, "ScopeMode"};
    ui::OptionButton RollMode{&FrameHorizontal, "RollMode"};
    ui::ComboBox TimeBase{&FrameHorizontal, "TimeBase"};
    ui::UpDown UpDownTimeBase{&FrameHorizontal, "UpDownTimeBase"};
    ui::Label SampleRate{&FrameHorizontal, "SampleRate"};
    ui::Label DelayLabelText{&FrameHorizontal, "DelayLabelText"};
    ui::Label PretrigLabelText{&FrameHorizontal, "PretrigLabelText"};
    ui::Label DelayLabel{&FrameHorizontal, "DelayLabel"};
    ui::ScrollBar Delay{&FrameHorizontal, "Delay", ui::Orientation::Horizontal};
    ui::CheckBox PreTriggerMode{&FrameHorizontal, "PreTriggerMode"};

    // ---- Group "Trigger" ----
    ui::Frame FrameTrigger{this, "FrameTrigger"};
    ui::Label LabelSource{&FrameTrigger, "LabelSource"};
    // Source and slope are two option groups, so each has its own borderless frame.
    ui::Frame TriggerSourceFrame{&FrameTrigger, "TriggerSourceFrame"};
    ui::OptionButton TriggerAuto{&TriggerSourceFrame, "TriggerAuto"};
    ui::OptionButton TriggerCH1{&TriggerSourceFrame, "TriggerCH1"};
    ui::OptionButton TriggerCH2{&TriggerSourceFrame, "TriggerCH2"};
    ui::Label LabelPolarity{&FrameTrigger, "LabelPolarity"};
    ui::Frame TriggerSlopeFrame{&FrameTrigger, "TriggerSlopeFrame"};
    ui::OptionButton TriggerRising{&TriggerSlopeFrame, "TriggerRising"};
    ui::OptionButton TriggerFalling{&TriggerSlopeFrame, "TriggerFalling"};
    ui::OptionButton TriggerBoth{&TriggerSlopeFrame, "TriggerBoth"};
    ui::CheckBox NoiseReject{&FrameTrigger, "NoiseReject"};
    ui::Label LabelHoldoff{&FrameTrigger, "LabelHoldoff"};
    ui::ComboBox Holdoff{&FrameTrigger, "Holdoff"};
    ui::UpDown UpDownHoldoff{&FrameTrigger, "UpDownHoldoff"};

    // ---- Group "Display" ----
    ui::Frame FrameDisplay{this, "FrameDisplay"};
    ui::ControlArray<ui::CheckBox> ShowChan{&FrameDisplay, "ShowChan"};
    ui::ControlArray<ui::Button> SaveToRef{&FrameDisplay, "SaveToRef"};
    ui::ControlArray<ui::CheckBox> ShowRef{&FrameDisplay, "ShowRef"};
    ui::CheckBox DisplayVectors{&FrameDisplay, "DisplayVectors"};
    ui::CheckBox LinesBold{&FrameDisplay, "LinesBold"};
    ui::CheckBox DisplayDots{&FrameDisplay, "DisplayDots"};
    ui::CheckBox Persistence{&FrameDisplay, "Persistence"};
    ui::CheckBox DisplayLevels{&FrameDisplay, "DisplayLevels"};
    ui::CheckBox Cursors{&FrameDisplay, "Cursors"};
    ui::ControlArray<ui::OptionButton> Cursor{&FrameDisplay, "Cursor"};
    ui::CheckBox ModeXY{&FrameDisplay, "ModeXY"};
    ui::CheckBox DoFFT{&FrameDisplay, "DoFFT"};
    ui::Button FFTSetup{&FrameDisplay, "FFTSetup"};

    // ---- Window state ----
    bool ScanRunning = false;
    // While set, the up/down spinners' Change handlers do nothing (code is mirroring a list); held
    // by a ScopedFlag around the mirroring.
    bool InhibitUpDown = false;
    // Per channel, the offset saved when the channel was switched to AC; nothing until then.
    std::optional<int> OffsetBeforeAC[3];
    // Mouse drag state; at most one is set.
    bool DragHorCursor1 = false;
    bool DragHorCursor2 = false;
    bool DragVertCursor1 = false;
    bool DragVertCursor2 = false;

    // Sampling parameters of the selected time base (TimeBase, SetTimeBase).
    int TimerPrescaler = 0;
    int TimerPeriod = 0;
    int RollDecimation = 1;
    int DelayCoarseDiv = 0;
    int DelayFineMod = 0;
    int DelayFineMul = 0;
    // Samples dropped from the start of the CH1 (2) and CH2 (4) record.
    OneBasedArray<int> SampleShift{4, 0};

    MeasurementHooks Meas;

    // ---- Menu and shutdown handlers (main_panel_menu.cpp, start-up engineer) ----
    void MenuExit_Click();
    void MenuCommSetup_Click();
    // Title-bar close: marks the program as ending and lets the compensation window go.
    void Form_QueryUnload(bool& cancel, ui::UnloadMode mode);
    // Stops the instrument and closes the port; the application ends when this window is gone.
    void Form_Unload();

    // Menus (main_panel_menu.cpp).
    ui::MenuItem* MenuLoadSetup = nullptr;
    ui::MenuItem* MenuSaveSetup = nullptr;
    ui::MenuItem* MenuExportData = nullptr;
    ui::MenuItem* MenuExportPicture = nullptr;
    ui::MenuItem* MenuExportSigrok = nullptr;
    ui::MenuItem* MenuRecordWire = nullptr;
    ui::MenuItem* MenuDiagnosticReport = nullptr;
    ui::MenuItem* MenuExit = nullptr;
    ui::MenuItem* MenuMeasurements = nullptr;
    ui::MenuItem* MenuSpectrumAnalysis = nullptr;
    ui::MenuItem* MenuDMMDisplay = nullptr;
    ui::MenuItem* MenuSignalGenerator = nullptr;
    ui::MenuItem* MenuProbeCompensation = nullptr;
    ui::MenuItem* MenuLevelCompensation = nullptr;
    ui::MenuItem* MenuRestoreCalibration = nullptr;
    ui::MenuItem* MenuExportCalibration = nullptr;
    ui::MenuItem* MenuImportCalibration = nullptr;
    ui::MenuItem* MenuCommSetup = nullptr;
    ui::MenuItem* MenuAbout = nullptr;

private:
    void buildMenus();
    // Captions, lists, ranges, colours, fonts and tool tips (main_panel_controls.cpp).
    void setUpControls();
    void setUpAcquisitionAndLevels();
    void setUpVerticalAndHorizontal();
    void setUpTriggerAndDisplay();
    // Names a screen reader speaks, the tab order and the keys of Run and Stop (main_panel_keyboard.cpp).
    void setUpKeyboardAndNames();
    void nameControls();
    // Gives the sliders and spinners their values in the program's units for a screen reader.
    void describeValues();
    // Geometry (main_panel_layout.cpp).
    void layOut();
    void layOutAcquisitionAndLevels();
    void layOutVerticalAndHorizontal();
    void layOutTriggerAndDisplay();
    void declareLayout();
    void placeStatusLine();
    void setUpConnectionBanner();
    // Puts the banner in the window's full-width row above the plot; hidden, the row takes no room.
    void layOutConnectionBanner();
    // Attaches every handler to its control.
    void wireEvents();
    void wirePlotAndCursors();
    void wireGroups();
    void fillHoldoff();
    // The gain reaches the instrument at once while idle.
    void sendGainWhenIdle(int channel);
    bool measurementWindowVisible() const;
    void clearMeasurements();

    Program& m_prog;
    // The window's grid: a full-width row for a notice (kBannerRow, empty until something is put
    // there), then the plot column beside the column of groups (kPlotRow).
    static constexpr int kBannerRow = 0;
    static constexpr int kPlotRow = 1;
    ui::GridLayout m_windowLayout;
    ui::GridLayout m_plotColumnLayout;
    ui::GridLayout m_plotFrameLayout;
    ui::GridLayout m_underPlotLayout;
    ui::GridLayout m_bannerLayout;
    quarnix::Plot m_plot{m_prog, *this};
    quarnix::Axes m_axes{m_prog, *this};
    quarnix::Cursors m_cursors{m_prog, *this};
    quarnix::TimeBase m_timeBase{m_prog, *this};

public:
    // ---- Acquisition: front end and trigger, the scope-mode loop, the spectrum buffers ----
    quarnix::FrontEnd FrontEnd{m_prog, *this};
    quarnix::Spectrum Spectrum;
    // Attaches the Acquisition group's handlers (Run, Stop, Clear, averaging, frame timer).
    quarnix::ScopeAcquisition ScopeAcquisition{m_prog, *this};
    // The roll-mode loop and the live log; hooks itself into Run and "Log to file".
    quarnix::RollAcquisition RollAcquisition{m_prog, *this};
    // Follows the link: Run and the status line on a loss or a new connection, then the watch.
    quarnix::ConnectionStatus Connection{m_prog, *this};
    quarnix::InstrumentWatch Watch{m_prog, LinkWatchTimer};
};

}  // namespace quarnix
