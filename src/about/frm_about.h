#pragma once

#include "platform/ui/button.h"
#include "platform/ui/form.h"
#include "platform/ui/label.h"

namespace quarnix {

class Program;

// The About box: program version, firmware and serial number of the connected unit.
class frmAbout : public ui::Form {
public:
    static constexpr char kVersionText[] = "Version 1.4.7 (Build 2016-12-02)";

    explicit frmAbout(Program& prog);

    ui::Label lblTitle{this, "lblTitle"};
    ui::Label lblVersion{this, "lblVersion"};
    ui::Label LblScopeFirmware{this, "LblScopeFirmware"};
    ui::Label LblScopeSerial{this, "LblScopeSerial"};
    ui::Button cmdOK{this, "cmdOK"};

private:
    // Refreshed at each opening: start-up may have changed the connection since.
    void showIdentity();

    Program& m_prog;
};

}  // namespace quarnix
