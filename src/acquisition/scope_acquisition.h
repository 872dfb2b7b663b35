#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "util/one_based.h"

namespace quarnix {

class Program;
class MainPanel;

// Scope-mode acquisition: the Run, Stop and Clear buttons, the averaging list, the frame-rate
// timer, and the loop that runs inside the Run handler. Before every record the loop pushes the
// changed settings to the instrument (FrontEnd, SetTimeBase), arms it, polls until the record is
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

    // The next finished record must be drawn at once.
    bool RedrawPending = false;
    // Records completed since the last frame-rate tick.
    int FrameCount = 0;

private:
    // The loop's memory of what the instrument was last sent, reset at every Run.
    struct LoopState {
        OneBasedArray<int> AmpGain_old{2, -1};
        OneBasedArray<int> Coupling_old{2, -1};
        OneBasedArray<int> Offset_old{2, -1};
        OneBasedArray<int> Probe_old{2, -1};
        // Gain, probe and coupling list indices of the previous pass, per channel.
        OneBasedArray<int> lastGain{2, -1};
        OneBasedArray<int> lastProbe{2, -1};
        OneBasedArray<int> lastCoupling{2, -1};
        OneBasedArray<double> ScaleFactorY{2, 0.0};
        int TriggerPol_old = -1;
        int TriggerSource_old = -1;
        int TriggerLevel_old = -1;
        int TriggerHoldoff_old = -1;
        int Delay_old = -1;
        int NoiseReject_old = -1;
        int lastTimeBase = 1000;
        int lastXY = -1;
        int lastFFT = -1;
        int lastPreTrigger = -1;
        int lastPosition = -1;
        int lastPrescaler = -1;
        int lastPeriod = -1;
        int lastFreq = -1;
        int lastDuty = -1;
        bool SetupChanged = true;
        bool armPending = true;
        bool recordPending = false;
        int spectrumChannel = 0;
        int triggerPosition = 0;
        int postTriggerCount = 0;
        int recordsAveraged = 0;
    };

    // One poll pass; true when the instrument reports a finished record.
    bool pollPass();
    // The loop's own yields, between exchanges with the instrument: the one place a handler may
    // use the link at once while the loop runs.
    void loopYield();
    // Runs the loop; every way out passes through RunScan_ScopeMode's clean-up.
    void runLoop();
    // Waits, yielding, until a record armed at armedNs can be complete.
    void waitForSampling(std::int64_t armedNs);
    void applyFrontEnd();
    void UpdatePreTrigger();
    void UpdateDisplayMode();
    void applyDisplayModeControls(bool enteringXY);
    void UpdateSignalGen();
    // False when the record did not arrive complete (Stop or a lost link during the transfer).
    bool ReadRecord();
    void ScaleRecord();
    void processSpectrumRecord();
    void averageRecord();
    void finishRecord();
    void leaveRun();
    bool spectrumOn() const;
    double acqCountValue() const;
    int osctune() const;

    Program& m_prog;
    MainPanel& m_panel;
    LoopState m_loop;
    bool m_loopActive = false;
    bool m_atSafePoint = false;
    // Stop was pressed inside an exchange; its command 6 goes out when the loop has left.
    bool m_stopPending = false;
};

}  // namespace quarnix
