#pragma once

#include <string>

#include "link/link_observer.h"

namespace quarnix {

class Program;
class MainPanel;

// How the main window follows the instrument's link: a lost link ends a running acquisition as Stop
// would, leaves the program without an instrument (ComPortNo -1, Run disabled) and tells the user
// once; a connection made again enables Run and says so on the status line for a few seconds,
// without a box to click away.
class ConnectionStatus : public LinkObserver {
public:
    static constexpr char kLostLinkText[] =
        "The oscilloscope does not respond. Please check the USB connection and restart the program.";
    static constexpr char kLostLinkTitle[] = "Connection Problem";
    static constexpr int kNoticeMilliseconds = 4000;

    ConnectionStatus(Program& prog, MainPanel& panel);

    void OnLinkLost() override;
    void OnLinkConnected(const SerialDevice& device) override;

    static std::string ConnectedText(const SerialDevice& device);

private:
    void endNotice();

    Program& m_prog;
    MainPanel& m_panel;
    std::string m_textBeforeNotice;
    std::string m_notice;
};

}  // namespace quarnix
