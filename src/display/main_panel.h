#pragma once

#include "platform/ui/button.h"
#include "platform/ui/form.h"
#include "platform/ui/frame.h"
#include "platform/ui/menu.h"

namespace quarnix {

class Program;

// The main window: plot, cursor sliders, the six control groups, status line and menus.
class MainPanel : public ui::Form {
public:
    explicit MainPanel(Program& prog);

    // Puts every control and the shared settings into their initial state; run once by start-up.
    void Init();

    // Group "Acquisition".
    ui::Frame FrameAcquisition{this, "FrameAcquisition"};
    ui::Button RunScan{&FrameAcquisition, "RunScan"};
    ui::Button StopScan{&FrameAcquisition, "StopScan"};

    bool ScanRunning = false;

    // Menus (main_panel_menu.cpp).
    ui::MenuItem* MenuLoadSetup = nullptr;
    ui::MenuItem* MenuSaveSetup = nullptr;
    ui::MenuItem* MenuExportData = nullptr;
    ui::MenuItem* MenuExit = nullptr;
    ui::MenuItem* MenuMeasurements = nullptr;
    ui::MenuItem* MenuSpectrumAnalysis = nullptr;
    ui::MenuItem* MenuDMMDisplay = nullptr;
    ui::MenuItem* MenuSignalGenerator = nullptr;
    ui::MenuItem* MenuProbeCompensation = nullptr;
    ui::MenuItem* MenuLevelCompensation = nullptr;
    ui::MenuItem* MenuCommSetup = nullptr;
    ui::MenuItem* MenuAbout = nullptr;

private:
    void buildMenus();

    Program& m_prog;
};

}  // namespace quarnix
