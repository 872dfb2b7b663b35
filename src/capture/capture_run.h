#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "acquisition/live_log.h"
#include "capture/capture_options.h"
#include "files/sigrok_session.h"

namespace quarnix {

class Program;

// A scripted capture on a started program: its settings on the controls, then Run until the
// records or seconds asked for have come in, the output written as the window's exports write it.
// Records go to CSV blocks (index and time stamp, then Export Data's text) or a sigrok session;
// a roll stream to the live log's CSV or a sigrok session. What arrived before a lost link or an
// interruption is written all the same.
class CaptureRun {
public:
    enum class Status { Done, Usage, Failed };
    struct Result {
        Status status = Status::Done;
        std::string message;
        std::int64_t taken = 0;
    };

    CaptureRun(Program& prog, CaptureOptions options);
    ~CaptureRun();
    CaptureRun(const CaptureRun&) = delete;
    CaptureRun& operator=(const CaptureRun&) = delete;

    // Applies the settings, acquires and writes; returns once the output is complete.
    Result Run();
    // From a signal handler's event: ends the acquisition as Stop would; what came is written.
    void Interrupt();
    // Told a line now and then while acquiring ("records 3/10, 28.5/s"); none when unset.
    std::function<void(const std::string&)> Progress;

private:
    Result runRecords();
    Result runRoll();
    void takeRecord();
    void takeSample(double seconds, double ch1Volts, double ch2Volts);
    void stop();
    void noteProgress(bool last);
    std::optional<std::string> finishOutput();
    std::string wantedText() const;

    Program& m_prog;
    CaptureOptions m_options;
    std::int64_t m_taken = 0;
    std::int64_t m_wanted = 0;
    bool m_interrupted = false;
    std::int64_t m_startNs = 0;
    std::int64_t m_lastProgressNs = 0;
    std::string m_csv;
    std::unique_ptr<SigrokSession> m_session;
    std::vector<std::vector<double>> m_pending;
    LiveLog m_rollLog;
    bool m_rollLogFailed = false;
};

}  // namespace quarnix
