/*
 * Builds the fixed-size About box once and keeps it for reuse, since both OK and the window's
 * close request only hide it. Its texts are set at construction and read again from the program
 * state on activation.
 */
#include "about/frm_about.h"

#include "program.h"

namespace quarnix {

frmAbout::frmAbout(Program& prog) : ui::Form("frmAbout"), m_prog(prog) {
    setCaption("About Quarnix II");
    setBorderStyle(ui::BorderStyle::FixedDialog);
    setMinButton(false);
    setShowInTaskbar(false);
    setSize(5400, 3000);
    lblTitle.setCaption("Quarnix II");
    lblTitle.setFont(ui::Font{"Sans Serif", 14, true, true});
    lblTitle.setGeometry(300, 200, 4600, 420);
    lblVersion.setCaption(kVersionText);
    lblVersion.setGeometry(300, 750, 4600, 255);
    LblScopeFirmware.setCaption(m_prog.FirmwareLabel);
    LblScopeFirmware.setGeometry(300, 1100, 4600, 255);
    LblScopeSerial.setCaption("Scope Serial# n/a");
    LblScopeSerial.setGeometry(300, 1450, 4600, 255);
    cmdOK.setCaption("OK");
    cmdOK.setGeometry(3800, 2000, 1100, 400);
    cmdOK.Click = [this] { Hide(); };
    OnActivate = [this] { showIdentity(); };
    // Cancelling the unload keeps the form and its labels alive for the next opening.
    OnQueryUnload = [this](bool& cancel, ui::UnloadMode) {
        cancel = true;
        Hide();
    };
}

// A port number of -1 means no connection, so the serial number in the compensation record is not
// shown then.
void frmAbout::showIdentity() {
    lblVersion.setCaption(kVersionText);
    LblScopeFirmware.setCaption(m_prog.FirmwareLabel);
    LblScopeSerial.setCaption(m_prog.ComPortNo == -1 ? "Scope Serial# n/a"
                                                     : "Scope Serial# " + m_prog.LevelCompensation.SerialNumber.Text());
}

}  // namespace quarnix
