#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "acquisition/live_log.h"
#include "acquisition/roll_stream_check.h"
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
// A sample the instrument cannot have sent (RollSampleCheck), or a slow stream's burst that is not
// whole samples, means the stream lost its alignment: it is stopped and started again, and the
// samples lost are a gap, left empty in the plot, skipped by the log's times and reported.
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
    // A fast stream's sample is taken once this many after it passed the check too: a fault that
    // a sample passes by chance shows in one of them, and then none of them is taken.
    static constexpr std::size_t kConfirmingSamples = 4;

    // "N samples lost at t = T s (line errors)", with the log's time of the first one lost.
    static std::string GapText(std::int64_t lost, double seconds);

private:
    bool settingsChanged(const InstrumentSettings& wanted) const;
    void redraw();
    void reprogram(const InstrumentSettings& wanted);
    void restartTrace();
    // Reads up to kSamplesPerRedraw buffered samples; the number read.
    int readSamples();
    // A slow stream's samples once its line has been quiet; the number read.
    int readBurst(std::size_t waiting);
    // Checks a sample and holds it back until it is confirmed; false when it cannot be right.
    bool confirm(const std::uint8_t* sample);
    void takeHeldBack();
    void takeSample(const std::array<std::uint8_t, 4>& sample);
    void takeSample(double a, double b);
    // The stream lost its alignment: stops and restarts it, and reports the gap. `discardedBytes`
    // are those already read and thrown away.
    void resynchronise(std::size_t discardedBytes);
    void markGap(std::int64_t lost, double seconds);
    double logSeconds(std::int64_t sample) const;
    // The samples of a stream this slow come each by itself: one burst of whole samples.
    bool burstStream() const;
    void overrun();
    // Waits for more bytes (a fast stream until the next frame is due, a slow one in the event loop
    // until they come); reports a lost link when none come in time.
    void waitForStream();
    // Command 6, then waits until the bytes already on their way have arrived and drops them, so
    // that the next reply byte really is the next command's; the number dropped.
    std::size_t stopStream();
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
    // The log's times at the start of a run: from 0, or on from a gap the lost link left.
    void startLogClock();
    // The lost link's gap in the log: one line of empty values at the next sample's time.
    void markLinkGap();
    // Once a second: the log's file is still where its name says.
    void checkLiveLog();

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
    std::int64_t m_lastLogCheckNs = 0;
    RollSampleCheck m_check;
    std::deque<std::array<std::uint8_t, 4>> m_heldBack;
    // A slow stream's bytes waiting when last looked at, and since when.
    std::size_t m_burstBytes = 0;
    std::int64_t m_burstSinceNs = 0;
    // Bytes of a burst found whole, still to be read.
    std::size_t m_burstReady = 0;
};

}  // namespace quarnix
