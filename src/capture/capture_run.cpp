/*
 * Carries out one capture: applies the options, hooks a callback into the acquisition, presses Run
 * and writes what arrives. The press returns only when the run is over, so takeRecord and
 * takeSample are called inside it and finishOutput follows it. Both callbacks count in m_taken and
 * press Stop once m_wanted is reached. CSV records go straight to standard output or collect in
 * m_csv, a CSV roll goes to m_rollLog sample by sample, and sigrok data collects in m_session
 * until the end.
 */
#include "capture/capture_run.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "capture/capture_settings.h"
#include "diagnostics/event_log.h"
#include "files/csv_export.h"
#include "files/file_access.h"
#include "files/sigrok_export.h"
#include "program.h"

namespace quarnix {

namespace {

// A roll stream goes into the session in chunks of this many samples, so no chunk grows huge.
constexpr std::size_t kRollChunkSamples = 1 << 16;
constexpr std::int64_t kProgressNanoseconds = 200'000'000;

void writeOut(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Flushed each time, so that a program reading the pipe gets a record as soon as it is taken.
    std::fflush(stdout);
}

}  // namespace

CaptureRun::CaptureRun(Program& prog, CaptureOptions options) : m_prog(prog), m_options(std::move(options)) {}

// The callbacks capture this, so they must not outlive the object, even if a run is left by an
// exception.
CaptureRun::~CaptureRun() {
    m_prog.MainPanel.ScopeAcquisition.RecordFinished = nullptr;
    m_prog.MainPanel.RollAcquisition.SampleTaken = nullptr;
}

CaptureRun::Result CaptureRun::Run() {
    // Has to come first: the checks and sample counts below depend on the settings being in place.
    // The problem itself says whether it counts as a usage error or a failure.
    if (auto problem = CaptureSettings(m_prog).Apply(m_options))
        return {problem->usage ? Status::Usage : Status::Failed, problem->text, 0};
    if (!m_prog.Link.Connected() || !m_prog.MainPanel.RunScan.Enabled())
        return {Status::Failed, "quarnix capture: the oscilloscope is not connected", 0};
    // The clock starts after the settings are applied, so the rates in the progress text leave out
    // the set-up time.
    m_startNs = m_lastProgressNs = m_prog.SystemClock.NowNanoseconds();
    return m_options.roll ? runRoll() : runRecords();
}

// Only sets the flag and stops the scan; Run then returns by its normal path and still writes what
// has come. Interrupted records are reported as a failure, an interrupted roll as done.
void CaptureRun::Interrupt() {
    m_interrupted = true;
    stop();
}

void CaptureRun::stop() {
    if (m_prog.MainPanel.ScanRunning) m_prog.MainPanel.StopScan.Press();
}

std::string CaptureRun::wantedText() const {
    return std::to_string(m_taken) + " of " + std::to_string(m_wanted) + (m_options.roll ? " samples" : " records");
}

CaptureRun::Result CaptureRun::runRecords() {
    MainPanel& mp = m_prog.MainPanel;
    m_wanted = m_options.records;
    // Continuous running lets a single press deliver many records; takeRecord ends the run at the
    // wanted count.
    mp.RunCont.Select();
    mp.ScopeAcquisition.RecordFinished = [this] { takeRecord(); };
    mp.RunScan.Press();
    mp.ScopeAcquisition.RecordFinished = nullptr;
    noteProgress(true);
    // A failed write is reported ahead of a short count, because the message about a short count
    // says that the data was written.
    if (auto failure = finishOutput()) return {Status::Failed, *failure, m_taken};
    if (m_taken >= m_wanted) return {Status::Done, {}, m_taken};
    const std::string why = m_interrupted ? "interrupted" : "the acquisition ended (link lost?)";
    return {Status::Failed, "quarnix capture: " + why + " after " + wantedText() + "; what came is written", m_taken};
}

void CaptureRun::takeRecord() {
    // Records that still arrive after the stop are dropped, so the output holds no more than was
    // asked for.
    if (m_taken >= m_wanted) return;
    ++m_taken;
    if (m_options.format == CaptureOptions::Format::Csv) {
        const std::string block = "\"record\"," + std::to_string(m_taken) + ",\"time\",\"" + EventLog::UtcNow() +
                                  "\"\r\n" + CsvExport(m_prog).ExportText() + "\r\n";
        // A file gets nothing until finishOutput replaces its contents in one go.
        m_options.ToStandardOutput() ? writeOut(block) : void(m_csv += block);
    } else {
        RecordVolts record = ShownRecordVolts(m_prog);
        // The names and the sample rate are known only once a record has come. Those of the first
        // record hold for the whole session.
        if (!m_session) {
            m_session = std::make_unique<SigrokSession>(record.names);
            m_session->SetSampleRate(record.samplesPerSecond);
        }
        m_session->AppendChunk(record.volts);
    }
    noteProgress(false);
    if (m_taken >= m_wanted) stop();
}

CaptureRun::Result CaptureRun::runRoll() {
    MainPanel& mp = m_prog.MainPanel;
    // Rounds to whole samples: 2 s at 0.001 s per sample makes 2000.
    m_wanted = std::llround(m_options.seconds / m_prog.SecondsPerSample);
    if (m_options.format == CaptureOptions::Format::Csv) {
        // The device path lets the same log writer serve standard output and files.
        const std::string path = m_options.ToStandardOutput() ? "/dev/stdout" : m_options.output;
        if (!m_rollLog.Open(path)) return {Status::Failed, "quarnix capture: cannot write " + m_options.output, 0};
    } else {
        std::vector<std::string> names;
        for (int ch = 1; ch <= 2; ++ch) names.push_back("CH" + std::to_string(ch));
        m_session = std::make_unique<SigrokSession>(names);
        const double rate = 1 / m_prog.SecondsPerSample;
        if (!m_session->SetSampleRate(rate))
            return {Status::Usage,
                    "quarnix capture: a sigrok session holds sample rates of 1 Hz or more; "
                    "choose a faster --timebase or write .csv",
                    0};
        // The tolerance is one part in a million. At 1000.4 samples/s a session rate of 1000 is
        // off by 0.4, far more than 0.001, so the note is printed.
        if (std::fabs(static_cast<double>(m_session->SampleRate()) - rate) > 1e-6 * rate)
            std::fprintf(stderr,
                         "quarnix capture: the stream runs at %.4f samples/s; the session says %llu Hz, "
                         "the nearest whole rate it can hold\n",
                         rate, m_session->SampleRate());
        // One column for each channel, channel 1 at index 0.
        m_pending.assign(2, {});
    }
    mp.RollAcquisition.SampleTaken = [this](double s, double a, double b) { takeSample(s, a, b); };
    mp.RunScan.Press();
    mp.RollAcquisition.SampleTaken = nullptr;
    noteProgress(true);
    if (auto failure = finishOutput()) return {Status::Failed, *failure, m_taken};
    if (m_taken >= m_wanted || m_interrupted) return {Status::Done, {}, m_taken};
    return {Status::Failed,
            "quarnix capture: the stream ended (link lost?) after " + wantedText() + "; what came is written", m_taken};
}

void CaptureRun::takeSample(double seconds, double ch1Volts, double ch2Volts) {
    if (m_taken >= m_wanted) return;
    ++m_taken;
    if (m_session) {
        m_pending[0].push_back(ch1Volts);
        m_pending[1].push_back(ch2Volts);
        // Both columns grow together, so the size of the first stands for both.
        if (m_pending[0].size() >= kRollChunkSamples) {
            m_session->AppendChunk(m_pending);
            m_pending.assign(2, {});
        }
    } else if (!m_rollLogFailed && !m_rollLog.Append(seconds, ch1Volts, ch2Volts)) {
        // The first failed append sets the flag, which prevents further appends and makes
        // finishOutput report the failure.
        m_rollLogFailed = true;
        stop();
    }
    noteProgress(false);
    if (m_taken >= m_wanted) stop();
}

std::optional<std::string> CaptureRun::finishOutput() {
    const std::string& path = m_options.output;
    if (m_options.format == CaptureOptions::Format::Sigrok) {
        // Adds the samples left over from the last full chunk; without this the end of the stream
        // would be lost.
        if (m_session && !m_pending.empty() && !m_pending[0].empty()) m_session->AppendChunk(m_pending);
        if (!m_session || m_session->Chunks() == 0) return "quarnix capture: nothing came; " + path + " not written";
        if (!SigrokExport::Write(m_prog, *m_session, path)) return "quarnix capture: could not write " + path;
        return std::nullopt;
    }
    if (m_options.roll) {
        m_rollLog.Close();
        if (m_rollLogFailed) return "quarnix capture: could not write to " + path;
        return std::nullopt;
    }
    // Standard output already has its records from takeRecord.
    if (!m_options.ToStandardOutput() && !ReplaceFileContents(path, m_csv))
        return "quarnix capture: could not write " + path;
    return std::nullopt;
}

void CaptureRun::noteProgress(bool last) {
    if (!Progress) return;
    const std::int64_t now = m_prog.SystemClock.NowNanoseconds();
    // Limits the reports to one every 0.2 s. The closing report ignores the limit, so the final
    // count is shown.
    if (!last && now - m_lastProgressNs < kProgressNanoseconds) return;
    m_lastProgressNs = now;
    // The lower bound keeps the rate from dividing by zero when no time has passed.
    const double elapsed = std::max(1e-9, (now - m_startNs) / 1e9);
    char text[120];
    if (m_options.roll) {
        std::snprintf(text, sizeof text, "seconds %.1f/%.1f, %lld samples (%.0f/s)", m_taken * m_prog.SecondsPerSample,
                      m_options.seconds, static_cast<long long>(m_taken), m_taken / elapsed);
    } else {
        std::snprintf(text, sizeof text, "records %lld/%lld (%.1f/s)", static_cast<long long>(m_taken),
                      static_cast<long long>(m_wanted), m_taken / elapsed);
    }
    Progress(text);
}

}  // namespace quarnix
