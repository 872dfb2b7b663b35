/*
 * Builds the main window's menu bar, ties the items to their actions and tidies up when the window
 * closes. buildMenus first creates the items and keeps a pointer to each, then assigns the click
 * handlers through those pointers, so the two halves cannot be swapped. Most handlers only pass
 * the click on to a window or helper reached through m_prog. Closing runs in two steps:
 * Form_QueryUnload notes a close by the user, and Form_Unload ends the scan, the live log and the
 * connection.
 */
#include "diagnostics/diagnostic_actions.h"
#include "display/main_panel.h"
#include "files/csv_export.h"
#include "files/picture_export.h"
#include "files/setup_file.h"
#include "files/sigrok_export.h"
#include "program.h"

namespace quarnix {

void MainPanel::buildMenus() {
    ui::MenuItem& file = MenuBar().Add("&File");
    // The kept pointers are the addresses of what Add returns, so they rely on an item staying
    // where it is while later ones are added.
    MenuLoadSetup = &file.Add("Load Setup", "Ctrl+L");
    MenuSaveSetup = &file.Add("Save Setup As", "Ctrl+S");
    file.AddSeparator();
    MenuExportData = &file.Add("Export Data", "Ctrl+E");
    MenuExportPicture = &file.Add("Export Picture");
    MenuExportSigrok = &file.Add("Export sigrok Session...");
    file.AddSeparator();
    MenuExit = &file.Add("Exit");

    ui::MenuItem& measure = MenuBar().Add("&Measure");
    MenuMeasurements = &measure.Add("Measurements");
    MenuSpectrumAnalysis = &measure.Add("Spectrum Analysis");
    MenuDMMDisplay = &measure.Add("DMM Display");

    ui::MenuItem& generator = MenuBar().Add("&Generator");
    MenuSignalGenerator = &generator.Add("Signal Generator");

    ui::MenuItem& calibration = MenuBar().Add("&Calibration");
    MenuProbeCompensation = &calibration.Add("Probe Compensation");
    MenuLevelCompensation = &calibration.Add("Level and Timing Compensation");
    calibration.AddSeparator();
    MenuRestoreCalibration = &calibration.Add("Restore Saved Calibration...");
    MenuExportCalibration = &calibration.Add("Export Calibration...");
    MenuImportCalibration = &calibration.Add("Import Calibration...");

    ui::MenuItem& utilities = MenuBar().Add("&Utilities");
    MenuCommSetup = &utilities.Add("Comm Setup");
    MenuRecordWire = &utilities.Add("Record Wire Traffic...");

    ui::MenuItem& help = MenuBar().Add("&Help");
    MenuDiagnosticReport = &help.Add("Save Diagnostic Report...");
    MenuAbout = &help.Add("About");

    MenuMeasurements->Click = [this] { m_prog.Measurements.Show(); };
    MenuSpectrumAnalysis->Click = [this] { m_prog.FFT_Measurements.Show(); };
    MenuDMMDisplay->Click = [this] { m_prog.DMM_Display.Show(); };
    MenuSignalGenerator->Click = [this] { m_prog.SignalGen.Show(); };
    MenuAbout->Click = [this] { m_prog.frmAbout.Show(); };
    MenuLevelCompensation->Click = [this] { MenuLevelCompensation_Click(); };
    MenuProbeCompensation->Click = [this] { MenuProbeCompensation_Click(); };
    MenuRestoreCalibration->Click = [this] { m_prog.LevelCompensation.RestoreSavedCalibration(); };
    MenuExportCalibration->Click = [this] { m_prog.LevelCompensation.ExportCalibration(); };
    MenuImportCalibration->Click = [this] { m_prog.LevelCompensation.ImportCalibration(); };
    MenuCommSetup->Click = [this] { MenuCommSetup_Click(); };
    // The helper object lives only for this statement, so nothing may hold on to it after its
    // click method returns. The other file and diagnostic handlers below work the same way.
    MenuLoadSetup->Click = [this] { SetupFile(m_prog).MenuLoadSetup_Click(); };
    MenuSaveSetup->Click = [this] { SetupFile(m_prog).MenuSaveSetup_Click(); };
    MenuExportData->Click = [this] { CsvExport(m_prog).menuExportData_Click(); };
    MenuExportPicture->Click = [this] { PictureExport(m_prog).menuExportPicture_Click(); };
    MenuExportSigrok->Click = [this] { SigrokExport(m_prog).menuExportSigrok_Click(); };
    MenuExit->Click = [this] { MenuExit_Click(); };
    MenuRecordWire->Click = [this] { DiagnosticActions(m_prog).RecordWireTraffic_Click(); };
    MenuDiagnosticReport->Click = [this] { DiagnosticActions(m_prog).SaveDiagnosticReport_Click(); };
    // cancel is passed on, but Form_QueryUnload leaves it unchanged and so does not hold back a
    // close.
    OnQueryUnload = [this](bool& cancel, ui::UnloadMode mode) { Form_QueryUnload(cancel, mode); };
    OnUnload = [this](bool&) { Form_Unload(); };
}

// Only starts the unload; the port and the live log are closed in Form_Unload.
void MainPanel::MenuExit_Click() { Unload(); }

void MainPanel::MenuCommSetup_Click() {
    // The Stop button's action, so that nothing else uses the link meanwhile.
    if (ScanRunning) StopScan.Click();
    // If the Stop action has left the flag set, the scan is ended here directly. The flag is
    // cleared before the command goes out, and the command is the one Form_Unload sends before it
    // closes the port.
    if (ScanRunning) {
        ScanRunning = false;
        m_prog.Link.SendCommand(6);
    }
    m_prog.CommSetupForm.Show();
}

void MainPanel::Form_QueryUnload(bool&, ui::UnloadMode mode) {
    // Any other unload mode leaves Exiting as it was and sends LevelCompensation no close request.
    if (mode != ui::UnloadMode::UserClose) return;
    m_prog.Exiting = true;
    m_prog.LevelCompensation.RequestClose();
}

void MainPanel::Form_Unload() {
    ScanRunning = false;
    RollAcquisition.CloseLiveLog();
    if (m_prog.Port.IsOpen()) {
        // The command needs the link, so it goes out before the port closes. With no port open
        // both steps are skipped.
        m_prog.Link.SendCommand(6);
        m_prog.Port.Close();
    }
    m_prog.CommSetupForm.Hide();
    m_prog.FFTSetupPanel.Hide();
}

}  // namespace quarnix
