#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/settings_sender.h"
#include "settings/instrument_settings.h"

namespace quarnix {

class Program;
class MainPanel;

// Scope-mode acquisition: the Run, Stop and Clear buttons, the averaging list, the frame-rate
// timer, and the loop that runs inside the Run handler. Before every record the loop pushes the
// changed settings to the instrument (SettingsSender), arms it, polls until the record is
// complete, reads it in four blocks, converts, aligns and averages it into TraceData (or hands it
// to the spectrum display) and redraws. Every wait yields, so Stop and any control handler run
// between two steps; the loop re-reads ScanRunning and the controls after each.
class ScopeAcquisition {
public:
    // Attaches the handlers of the Acquisition group's controls and the frame-rate timer.
    ScopeAcquisition(Program& prog, MainPanel& panel);

    void RunScan_Click();
    // Also called by the windows that must stop a running acquisition before they use the link.
    void StopScan_Click();
    void ClearData_Click();
    void AcqAvg_Click();
    void AcqAvg_Change() { AcqAvg_Click(); }
    void UpDownAcqAvg_Change();
    void FrameTimer_Timer();
    void LockDisplayControls(bool LockFlag);
    void RunScan_ScopeMode();

    // Records averaged for an AcqAvg list index 0..6 ("No Avg" .. "Avg 100"); 0 for no selection.
    static int RecordsAveraged(int listIndex);

    // Set by the roll-mode acquisition; Run starts it when roll mode is selected.
    std::function<void()> RunScan_RollMode;
    // The roll loop marks its own yields and waits, where no exchange of it is open, so that Stop
    // may send its command at once there; elsewhere Stop's command waits until the loop has left.
    void SetLoopAtSafePoint(bool safe) { m_atSafePoint = safe; }
    // A scope or roll loop is running (or leaving).
    bool LoopActive() const { return m_loopActive; }

    // Records in the running average since it was last cleared; AcqCount shows it.
    int AcquisitionCount() const { return m_acquisitionCount; }

    // Told of every record as it stands in TraceData once taken (a spectrum after its last shown
    // channel); the scripted capture collects them. May stop the run.
    std::function<void()> RecordFinished;

    // The next finished record must be drawn at once.
    bool RedrawPending = false;
    // Records completed since the last frame-rate tick.
    int FrameCount = 0;
    // "N records dropped (line errors)": the status bar's notice for the records of a run
    // that did not come as the exchange expects.
    static std::string DroppedRecordsText(std::int64_t dropped);

private:
    struct LoopState {
        // What the instrument was last sent in this run.
        SentSettings sent;
        // What the traces and axes are set up for; nothing before the run's first pass.
        std::optional<RecordMode> displayed;
        bool armPending = true;
        bool recordPending = false;
        int spectrumChannel = 0;
        int triggerPosition = 0;
        int recordsAveraged = 0;
        // The record being read did not come as the exchange expects (a reply byte, a block cut
        // short or with bytes too many): it is dropped, never drawn or measured.
        bool recordCorrupt = false;
    };

    // One poll pass; true when the instrument reports a finished record.
    bool pollPass();
    // The loop's own yields, between exchanges with the instrument: the one place a handler may
    // use the link at once while the loop runs.
    void loopYield();
    // Runs the loop; every way out passes through RunScan_ScopeMode's clean-up.
    void runLoop();
    // Waits, yielding, until a record armed at armedNs can be complete.
    double samplingSeconds() const;
    void waitForSampling(std::int64_t armedNs, bool replyPending);
    // Sets the traces and axes up for a new time base or display mode.
    void UpdateDisplayMode();
    void applyDisplayModeControls(bool enteringXY);
    void setAcquisitionCount(int count);
    // False when the record did not arrive complete (Stop or a lost link during the transfer).
    bool ReadRecord();
    void ScaleRecord();
    void processSpectrumRecord();
    void averageRecord();
    void finishRecord();
    // A record spoilt by line errors: the instrument is stopped and emptied, the record counted
    // and reported (once a second at most), the next one armed.
    void dropCorruptRecord();
    void reportCorruptRecords();
    void leaveRun();
    bool spectrumOn() const;
    int osctune() const;

    Program& m_prog;
    MainPanel& m_panel;
    SettingsSender m_sender{m_prog, m_panel};
    LoopState m_loop;
    int m_acquisitionCount = 0;
    bool m_loopActive = false;
    bool m_atSafePoint = false;
    // Stop was pressed inside an exchange; its command 6 goes out when the loop has left.
    bool m_stopPending = false;
    // Records dropped for line errors in this run, and when that was last reported.
    std::int64_t m_corruptRecords = 0;
    std::int64_t m_corruptReportedNs = 0;
    bool m_corruptUnreported = false;
};

}  // namespace quarnix
