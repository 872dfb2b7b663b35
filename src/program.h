#pragma once

#include <optional>
#include <string>
#include <vector>

#include "about/frm_about.h"
#include "analysis/dmm_display.h"
#include "analysis/fft_measurements.h"
#include "analysis/fft_setup_panel.h"
#include "analysis/measurements.h"
#include "analysis/over_range.h"
#include "calibration/level_compensation.h"
#include "calibration/probe_calibration.h"
#include "diagnostics/connection_journal.h"
#include "diagnostics/diagnostic_report.h"
#include "diagnostics/event_log.h"
#include "diagnostics/logging_dialogs.h"
#include "display/main_panel.h"
#include "generator/signal_gen.h"
#include "link/comm_setup_form.h"
#include "link/command_link.h"
#include "link/connection_details_form.h"
#include "link/connection_doctor.h"
#include "link/startup_screen.h"
#include "link/wire_tap.h"
#include "platform/archive_writer.h"
#include "platform/clock.h"
#include "platform/device_finder.h"
#include "platform/dialogs.h"
#include "platform/event_queue.h"
#include "platform/picture_encoder.h"
#include "platform/serial_port.h"
#include "platform/settings_store.h"
#include "util/comp_table.h"
#include "util/one_based.h"
#include "util/trace_columns.h"

namespace quarnix {

// The operating-system and toolkit services the program runs on; Qt adapters in the
// application, test doubles in the tests.
struct Platform {
    SerialPort& port;
    DeviceFinder& devices;
    SettingsStore& settings;
    Clock& clock;
    EventQueue& events;
    Dialogs& dialogs;
    // Pictures of the plot; without one, Export Picture reports that it could not save.
    PictureEncoder* pictures = nullptr;
    // Zip archives for sigrok sessions; without one, exporting a session reports that it could not save.
    ArchiveWriter* archives = nullptr;
    // The user's data folder (XDG data home), where calibration backups are kept; "" keeps none.
    std::string dataFolder = {};
};

// The whole program: the shared instrument state every window sees, the ports, the command
// link and one object per window. Windows reach each other through the Program& they hold.
// Nothing is static, so a test builds a fresh Program on test doubles.
class Program {
public:
    explicit Program(const Platform& platform);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Every window, for the view to render.
    std::vector<ui::Form*> Forms();

    // Recent connection events for a diagnostic report; the dialogs and the port as the program
    // uses them note what happens (messages shown; the wire traffic while it is recorded).
    EventLog DiagnosticLog;
    LoggingDialogs LoggedDialogs;
    WireTap Wire;

    // Ports.
    SerialPort& Port;
    DeviceFinder& Devices;
    SettingsStore& Settings;
    Clock& SystemClock;
    EventQueue& Events;
    Dialogs& Dlg;
    PictureEncoder* Pictures;
    ArchiveWriter* Archives;
    const std::string DataFolder;

    // Connection and firmware state, fixed by start-up.
    int ComPortNo = -1;
    int FirmwareMajor = 0;
    int FirmwareMinor = 0;
    int FirmwareVersion = 0;
    std::string FirmwareLabel = "Scope Firmware Version n/a";

    // Record geometry, fixed by the firmware version.
    int BlockLength = 220;
    int RecordPoints = 880;
    int ValidPoints = 880;

    // View geometry, set by the "full record" check box.
    int ViewPoints = 200;
    int HorDivisions = 20;
    int SamplesPerDiv = 10;

    // Time base.
    int TimeBaseIndex = 8;
    double SecondsPerSample = 0;
    double HzPerDiv = 0;

    // Waveform buffers in display units (0 bottom .. 100 top, -1000 empty); columns as TraceColumn
    // names them.
    OneBasedTable<double> TraceData{2000, TraceColumn::Count};
    OneBasedTable<double> ScaledRecord{2000, 4};
    OneBasedTable<double> RawRecord{2000, 4};
    // Roll mode: how many samples the window holds since it was last cleared. They end at row
    // ViewPoints + 1; the rows before them are empty and are neither measured nor exported.
    int RollSamplesHeld = 0;
    // Scope mode: the channels' columns hold a record (none at start and after Clear Data, while
    // the first record of a run is still on its way), so there is something to measure.
    bool ScopeRecordHeld = false;

    // Per channel (1..2): the converter limits its newest record reached (scope and spectrum
    // records), or the roll window holds.
    OneBasedArray<OverRange> ChannelOverRange{2};

    OneBasedArray<double> ProbeFactor{2, 1.0};
    // Extra samples dropped per channel (1..2) and time-base index (0..20).
    OneBasedTable<int> TimingSkew{2, 21};
    int XAxisMin = 0;
    int XAxisMax = 20;

    // Compensation state rebuilt from the compensation record: one overall gain correction and
    // tables by channel (1..2), gain row (0..6) and input case (0 DC 1:1, 1 DC 1:10, 2 DC open, 3 AC).
    double GainCorrection = 1.0;
    CompTable DACZeroTable;
    CompTable OffsetStepTable;
    CompTable ADCZeroTable;

    // Spectrum options, also kept in setup files.
    int FFTFilterVal = 2;
    int FFTScaleVal = 1;
    int FFTDisplayVal = 1;

    // Measurement annotations by the channel's y column (2 or 4): levels in display units and
    // 1-based fractional sample positions, -1 for none.
    OneBasedArray<double> AnnotLow{4, 0.0};
    OneBasedArray<double> AnnotHigh{4, 0.0};
    OneBasedArray<double> AnnotMid{4, 0.0};
    OneBasedArray<double> AnnotEdge1{4, -1.0};
    OneBasedArray<double> AnnotEdge2{4, -1.0};
    OneBasedArray<double> AnnotEdge3{4, -1.0};

    // Cursors: levels in display units, positions in 1/20 (spectrum 1/25) of the plot width.
    double HorCursor1Level = 0;
    double HorCursor2Level = 0;
    double VertCursor1Pos = 0;
    double VertCursor2Pos = 0;

    bool SuppressPlot = true;
    bool Exiting = false;
    std::string LogFileName;

    // The command link to the instrument.
    CommandLink Link{Port, SystemClock, Events};
    // Tells why a device that may be the instrument cannot be opened.
    ConnectionDoctor Doctor;
    // Connections and losses in the diagnostic log and the wire recording.
    ConnectionJournal Journal{*this};
    // What a diagnostic report says of the toolkit and the installation; the application sets it.
    ReportContext DiagnosticContext;
    // The device the user connected to in Comm Setup; looked for again after a lost link, even
    // when it is no bridge the discovery would find.
    std::optional<SerialDevice> ChosenDevice;

    // Windows. Constructed after the state above, in this order; a window's constructor must
    // not call into the windows declared after it.
    quarnix::StartupScreen StartupScreen{Events};
    quarnix::CommSetupForm CommSetupForm{ComPortNo, SystemClock, Devices, Link};
    quarnix::ConnectionDetailsForm ConnectionDetailsForm;
    quarnix::frmAbout frmAbout{*this};
    quarnix::LevelCompensation LevelCompensation{*this};
    quarnix::SignalGen SignalGen{Link, [this] { return MainPanel.ScanRunning; }};
    quarnix::FFTSetupPanel FFTSetupPanel{*this};
    quarnix::Measurements Measurements{*this};
    quarnix::FFT_Measurements FFT_Measurements{*this};
    quarnix::DMM_Display DMM_Display{*this};
    quarnix::ProbeCalibration ProbeCalibration{*this};
    quarnix::MainPanel MainPanel{*this};

private:
    void giveMainKeys(ui::Form& form);
};

}  // namespace quarnix
