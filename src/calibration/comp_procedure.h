#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quarnix {

class Program;
class LevelCompensation;
namespace ui {
class TextBox;
}

// The guided level compensation run behind the compensation window's "Start" button: with the
// user's help it measures each channel's gain and, for every channel, gain row and input condition,
// the offset-DAC code that brings the reading to mid-scale, shows the results in the window, stamps
// them with the date, checks them and offers to write them into the instrument.
//
// The run drives the instrument directly. Its settle waits keep the window painted but the window
// takes no input while the instrument is being measured; a lost link ends the run at once (the
// command link has told the user).
class CompProcedure {
public:
    static constexpr int kTarget = 512;
    static constexpr int kMaxDacCode = 4095;
    // Reading change expected for a 2000-code DAC step at gain row 0 with a shorted 1:1 probe.
    static constexpr double kExpectedGainStep = 2000.0 / 3300 * 1023 * (150.0 / 1000 + 1);

    CompProcedure(Program& prog, LevelCompensation& window) : m_prog(prog), m_window(window) {}
    CompProcedure(const CompProcedure&) = delete;
    CompProcedure& operator=(const CompProcedure&) = delete;

    // The "Start" button. Returns true when the run measured everything it was asked to (whether or
    // not the values were then saved); false after a cancel, a refusal or a lost link.
    // A cancelled or failed run puts the window back as it was before the run, and says so.
    bool Start();
    bool Running() const { return m_running; }
    // Ends a running run at its next step (the window was closed); nothing is saved.
    void Cancel() { m_cancelled = m_running; }

    // A channel's gain from the reading difference r1 - r2 of the 2000-code DAC step.
    static double GainFromDifference(int difference) { return difference / kExpectedGainStep; }
    // The average of both gains as the record holds it (word 98 = value x 20000).
    static double StoredAverageGain(double gain1, double gain2);

    // The instrument operations of the run. Each reports a lost link as false / nothing.
    bool SetCouplingBoth(int p);
    bool SetGainBoth(int row);
    bool SetDACBoth(int code, int settleMilliseconds);
    bool ReadADCs(int NoOfAvg, int& ADC1_val_avg, int& ADC2_val_avg);
    // -1 for a channel other than 1 or 2; nothing on a lost link.
    std::optional<int> ReadADC(int Channel, int NoOfAvg);
    std::optional<int> FindDACBinary(int channel, int target);
    std::optional<int> StepDACToTarget(int channel, int target, int start);

private:
    class InputBlock;
    // What a run changes, taken before it and put back after a cancel or a failure.
    struct Snapshot {
        std::vector<std::string> texts;
        int date[5] = {};
        double gainCorrection = 1;
        int progress = 0;
        int coupling[2] = {};
        int gain[2] = {};
    };
    Snapshot takeSnapshot();
    void restoreSnapshot(const Snapshot& before);

    bool run();
    void stopAcquisition();
    bool quietInstrument();
    int takeAverages();
    bool askOkCancel(const std::string& text);
    bool measureGains();
    bool measureGain(int channel, double& gain);
    bool measureDcCondition(int k);
    bool measureAc();
    void stampDate();
    void offerSave();
    void advanceProgress();
    // Waits while the instrument settles: the window stays painted, user input is not taken.
    void settle(int milliseconds);
    bool linkLost() const;
    // Lost link or cancelled: every step ends the run then.
    bool interrupted() const;
    std::vector<ui::TextBox*> snapshotBoxes();

    Program& m_prog;
    LevelCompensation& m_window;
    bool m_running = false;
    bool m_cancelled = false;
};

}  // namespace quarnix
