#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "acquisition/live_log.h"
#include "analysis/over_range.h"
#include "settings/instrument_settings.h"
#include "util/one_based.h"

namespace quarnix {

class Program;
class MainPanel;

// Datalogger (roll) mode: the loop that Run starts in roll mode, and the live log. The instrument
// streams one two-channel sample per sample-clock interval (command 63, 4 bytes a sample); the loop
// reads at most 20 samples between redraws, scrolls them into TraceData from right to left and,
// with "Log to file" checked, appends each one in volts to the live-log CSV file. A changed setting
// stops the stream, is sent, and restarts it; only a new sample clock clears the trace.
class RollAcquisition {
public:
    // Hooks itself into Run and attaches the "Log to file" handler.
    RollAcquisition(Program& prog, MainPanel& panel);

    void RunScan_RollMode();
    void LogToFile_Click();
    // One log line: the time of sample SampleCounter and both channels converted from display units to volts.
    void LogDataToFile(std::int64_t SampleCounter, double adc1_val, double adc2_val);
    // The next run is the one a lost link ended, started again: the log's times go on from the
    // loss, by the time the instrument was away, instead of from 0.
    void ContinueLogAfterGap() { m_continueLog = true; }
    // Closes the live log if one is open (program exit).
    void CloseLiveLog() { m_log.Close(); }
    bool LiveLogOpen() const { return m_log.IsOpen(); }

    // Told of every sample as the log would write it (seconds since Run, volts); the scripted
    // capture takes the stream from here. May stop the run.
    std::function<void(double seconds, double ch1Volts, double ch2Volts)> SampleTaken;

    // Samples received since Run; the log's time base.
    std::int64_t SampleCounter = 0;

    static constexpr int kSamplesPerRedraw = 20;
    static constexpr int kBytesPerSample = 4;
    // The serial port's receive buffer and the margin the overrun check leaves.
    static constexpr std::size_t kReceiveBufferSize = 32000;
    static constexpr std::size_t kOverrunMargin = 100;

    static constexpr char kOverrunText[] = "Could not sustain desired sample rate. Acquisition will be stopped.";
    static constexpr char kOverrunTitle[] = "Acquisition Problem";
    static constexpr char kLogFilter[] = "ASCII Data Files (*.csv)|*.csv";
    static constexpr char kOpenFailedText[] = "Make sure the file is not already open in another program.";
    static constexpr char kOpenFailedTitle[] = "Could not open file!";
    static constexpr char kWriteFailedTitle[] = "Could not write file!";

private:
    bool settingsChanged(const InstrumentSettings& wanted) const;
    void redraw();
    void reprogram(const InstrumentSettings& wanted);
    void restartTrace();
    // Reads up to kSamplesPerRedraw buffered samples; the number read.
    int readSamples();
    void takeSample(double a, double b);
    void overrun();
    // Waits for more bytes (a fast stream until the next frame is due, a slow one in the event loop
    // until they come); reports a lost link when none come in time.
    void waitForStream();
    // Command 6, then waits until the bytes already on their way have arrived and drops them, so
    // that the next reply byte really is the next command's.
    void stopStream();
    // Yields and waits at which Stop may send its command at once: no exchange of the loop is open.
    void safeYield();
    void safeWait(int milliseconds);
    double streamIntervalSeconds() const;
    void noteProgress();
    void logFailed();
    struct LogPoint {
        double seconds, ch1Volts, ch2Volts;
    };
    // A sample in the log's terms: its time and both channels from display units to volts.
    LogPoint logPoint(std::int64_t counter, double adc1_val, double adc2_val) const;
    // The log's time of sample `counter` of this run.
    double logSeconds(std::int64_t counter) const;
    // The log's times at the start of a run: from 0, or on from a gap the lost link left.
    void startLogClock();
    void markGap();

    Program& m_prog;
    MainPanel& m_panel;
    LiveLog m_log;
    // What the instrument was last sent in this run.
    SentSettings m_sent;
    int m_rollLength = 201;
    OneBasedArray<double> m_zero{2, 0.0};
    OneBasedArray<double> ScaleFactorY{2, 0.0};
    OneBasedArray<RollingOverRange> m_limits{2};
    std::size_t m_seenWaiting = 0;
    int m_undrawn = 0;
    std::int64_t m_lastRedrawNs = 0;
    // The log's clock: the time of sample m_logBaseCounter and the seconds per sample since.
    double m_logBaseSeconds = 0;
    std::int64_t m_logBaseCounter = 0;
    double m_logSecondsPerSample = 0;
    std::int64_t m_lastProgressNs = 0;
    // Where a lost link cut the log: the time the next sample would have had, and when it was lost.
    struct LogGap {
        double seconds = 0;
        std::int64_t lostAtNs = 0;
    };
    std::optional<LogGap> m_gap;
    bool m_continueLog = false;
};

}  // namespace quarnix
