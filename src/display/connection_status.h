#pragma once

#include <map>
#include <string>

#include "link/link_observer.h"

namespace quarnix {

class Program;
class MainPanel;
namespace ui {
class Form;
}

// How the main window follows the instrument's link. While no instrument is connected the
// connection banner above the plot says what happened, that the program connects by itself as
// soon as one is plugged in, and what the connection doctor found (its Details window); nothing
// waits for a click. A lost link ends a running acquisition as Stop would and leaves the program
// without an instrument (ComPortNo -1, Run disabled); a run that was going starts again by itself
// once the instrument is back (Stop meanwhile cancels that), and the status line says for a few
// seconds where it connected.
class ConnectionStatus : public LinkObserver {
public:
    enum class State { NotFound, Disconnected, Connected };

    static constexpr char kNotFoundText[] = "No oscilloscope found.";
    static constexpr char kDisconnectedText[] = "The oscilloscope was disconnected.";
    static constexpr char kConnectsByItselfText[] =
        "Quarnix II connects by itself as soon as one is plugged in; Comm Setup lets you choose a device.";
    static constexpr char kReconnectsByItselfText[] =
        "Quarnix II connects again by itself as soon as it is plugged in.";
    static constexpr char kRunResumesText[] = "The run then goes on with your settings.";
    // Added to the captions of the windows that show what the instrument measures, while it is away.
    static constexpr char kNotConnectedSuffix[] = " (oscilloscope not connected)";
    static constexpr int kNoticeMilliseconds = 4000;
    // After a new connection the run starts again from the event loop, not inside the connection
    // steps; a modal window open then puts it off by one more interval.
    static constexpr int kResumeMilliseconds = 100;

    ConnectionStatus(Program& prog, MainPanel& panel);

    void OnLinkLost() override;
    void OnLinkConnected(const SerialDevice& device) override;

    State CurrentState() const { return m_state; }
    // A run was going when the link was lost and starts again on reconnection.
    bool ResumePending() const { return m_resumePending; }
    // Stop while the instrument is away: the run stays ended.
    void CancelResume();
    // What the Details window shows for the present state.
    std::string DetailsText() const;

    static std::string ConnectedText(const SerialDevice& device);

private:
    void endNotice();
    void resume();
    // The banner's texts and visibility, and the Details window's text, for the present state.
    void showState();
    std::string findingsSummary() const;
    // What the doctor told goes into the diagnostic report's event log, once each.
    void logNewFindings();
    // The measurement and probe windows say in their title that their values wait for the instrument.
    void markMeasurementWindows(bool connected);

    Program& m_prog;
    MainPanel& m_panel;
    State m_state = State::NotFound;
    bool m_resumePending = false;
    std::string m_textBeforeNotice;
    std::string m_notice;
    // Those windows' own captions, taken before the first mark.
    std::map<ui::Form*, std::string> m_ownCaptions;
    std::size_t m_loggedFindings = 0;
};

}  // namespace quarnix
