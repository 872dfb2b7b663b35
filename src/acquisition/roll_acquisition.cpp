#include "acquisition/roll_acquisition.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <vector>

#include "display/panel_scales.h"
#include "files/file_reason.h"
#include "link/command_codes.h"
#include "program.h"
#include "util/trace_columns.h"

namespace quarnix {

namespace {

using namespace command;

// Seconds per sample-clock count for prescaler codes 0..3 (50 MHz divided by 1, 8, 64, 256).
constexpr double kClockTickSeconds[] = {20e-9, 160e-9, 1.28e-6, 5.12e-6};

// A stopped stream is quiet once no byte has come for this long: the bridge's latency timer
// (2 ms once start-up has set it, 16 ms by default) holds back the last bytes at most that long.
constexpr std::int64_t kQuietNanoseconds = 20'000'000;
constexpr std::int64_t kLongestDrainNanoseconds = 500'000'000;
// Longest block in the event loop while a slow stream sends nothing. A control changed meanwhile
// ends the block at once; the slice only bounds how late a silent stream is noticed.
constexpr int kWaitSliceMilliseconds = 100;
// The bridge hands over a sample or two every couple of milliseconds; drawing each time would cost
// half a core at 1000 samples a second. Fifty frames a second look just as smooth.
constexpr std::int64_t kFrameNanoseconds = 20'000'000;
// A frame due already, yet no whole sample there: the rest of it is on its way.
constexpr std::int64_t kShortestSleepNanoseconds = 1'000'000;
// From this sample interval on, each sample comes by itself, its four bytes within 40 us (or split
// by the bridge's latency timer, 16 ms at most), and the line is quiet long before the next.
constexpr double kBurstIntervalSeconds = 0.1;
constexpr std::int64_t kBurstQuietNanoseconds = 40'000'000;
// Where an empty sample is noted for the over-range marks: nowhere near a limit.
constexpr double kMidCode = 128;
constexpr double kEmpty = -1000;
// How often the live log's file is looked for: a slow stream writes a line an hour, and a log
// whose folder was removed must not take lines nobody will find.
constexpr std::int64_t kLogCheckNanoseconds = 1'000'000'000;

bool endsWithCsv(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return tail == ".CSV";
}

}  // namespace

RollAcquisition::RollAcquisition(Program& prog, MainPanel& panel) : m_prog(prog), m_panel(panel) {
    m_panel.ScopeAcquisition.RunScan_RollMode = [this] { RunScan_RollMode(); };
    m_panel.LogToFile.Click = [this] { LogToFile_Click(); };
}

// ---- The live log ----

void RollAcquisition::LogToFile_Click() {
    MainPanel& p = m_panel;
    m_log.Close();
    m_gap.reset();
    if (!p.LogToFile.Checked()) {
        m_prog.LogFileName.clear();
        return;
    }
    // Unchecking raises this handler once more, which clears the name.
    auto giveUp = [&p] { p.LogToFile.setChecked(false); };
    const std::optional<FileChoice> choice = m_prog.Dlg.SaveFile("", kLogFilter, 1, "");
    // A cancelled dialog leaves logging off.
    if (!choice || choice->fileName.empty()) return giveUp();
    std::string name = choice->fileName;
    if (!endsWithCsv(name)) name += ".csv";
    std::error_code error;
    if (std::filesystem::exists(name, error)) {
        const MessageResult answer = m_prog.Dlg.MessageBox("File " + name + " already exists! Overwrite?",
                                                           MessageButtons::YesNo, "Warning", MessageIcon::Warning);
        if (answer != MessageResult::Yes) return giveUp();
    }
    if (!m_log.Open(name)) {
        m_prog.Dlg.MessageBox(WithReason(kOpenFailedText, m_log.Problem()), MessageButtons::Ok, kOpenFailedTitle,
                              MessageIcon::Critical);
        return giveUp();
    }
    m_prog.LogFileName = name;
}

RollAcquisition::LogPoint RollAcquisition::logPoint(std::int64_t counter, double adc1_val, double adc2_val) const {
    return {logSeconds(counter), (adc1_val - (100 - m_panel.GetGndPos(1))) * VoltsPerUnit(m_prog, 1),
            (adc2_val - (100 - m_panel.GetGndPos(2))) * VoltsPerUnit(m_prog, 2)};
}

void RollAcquisition::LogDataToFile(std::int64_t SampleCounter, double adc1_val, double adc2_val) {
    if (!m_log.IsOpen()) return;
    const LogPoint point = logPoint(SampleCounter, adc1_val, adc2_val);
    if (!m_log.Append(point.seconds, point.ch1Volts, point.ch2Volts)) logFailed();
}

double RollAcquisition::logSeconds(std::int64_t counter) const {
    return m_logBaseSeconds + static_cast<double>(counter - m_logBaseCounter) * m_logSecondsPerSample;
}

void RollAcquisition::startLogClock() {
    m_logBaseSeconds = 0;
    m_logBaseCounter = 0;
    m_logSecondsPerSample = m_prog.SecondsPerSample;
    if (m_continueLog && m_gap && m_log.IsOpen()) {
        const std::int64_t awayNs = m_prog.SystemClock.NowNanoseconds() - m_gap->lostAtNs;
        m_logBaseSeconds = m_gap->seconds + static_cast<double>(std::max<std::int64_t>(awayNs, 0)) * 1e-9;
    }
    m_continueLog = false;
    m_gap.reset();
}

void RollAcquisition::markLinkGap() {
    if (!m_log.IsOpen()) return;
    m_gap = LogGap{logSeconds(SampleCounter), m_prog.SystemClock.NowNanoseconds()};
    if (!m_log.AppendGap(m_gap->seconds)) logFailed();
}

void RollAcquisition::logFailed() {
    // A log that silently stops growing would be trusted; say so once and switch logging off.
    const std::string name = m_prog.LogFileName;
    const std::string text =
        WithReason("Could not write to the log file " + name + ". Logging has been switched off.", m_log.Problem());
    m_panel.LogToFile.setChecked(false);
    std::cerr << "quarnix: " << text << std::endl;
    m_prog.Dlg.MessageBox(text, MessageButtons::Ok, kWriteFailedTitle, MessageIcon::Critical);
}

void RollAcquisition::checkLiveLog() {
    if (!m_log.IsOpen()) return;
    const std::int64_t now = m_prog.SystemClock.NowNanoseconds();
    if (now - m_lastLogCheckNs < kLogCheckNanoseconds) return;
    m_lastLogCheckNs = now;
    if (!m_log.StillThere()) logFailed();
}

// ---- The loop ----

void RollAcquisition::RunScan_RollMode() {
    MainPanel& p = m_panel;
    m_rollLength = m_prog.ViewPoints + 1;
    // Copied in place, not moved: a run started from inside this one must not free the arrays the
    // outer pass still holds references into.
    static const SentSettings kNothingSent{};
    m_sent = kNothingSent;
    p.ScopeAcquisition.LockDisplayControls(true);
    SampleCounter = 0;
    m_limits.Fill(RollingOverRange{});
    startLogClock();
    m_heldBack.clear();
    m_burstBytes = 0;
    m_burstReady = 0;
    // A new run has lost nothing yet.
    p.StatusBar.setNotice("");
    p.ScanRunning = true;
    noteProgress();

    m_undrawn = 0;
    m_lastRedrawNs = m_prog.SystemClock.NowNanoseconds();
    while (p.ScanRunning) {
        // What has arrived is taken before anything that may stop the stream: a stop, and the
        // re-programming of a changed setting, drop what is still buffered.
        const int read = readSamples();
        m_undrawn += read;
        checkLiveLog();
        const bool frameDue = m_prog.SystemClock.NowNanoseconds() - m_lastRedrawNs >= kFrameNanoseconds;
        if (m_undrawn > 0 && (read == kSamplesPerRedraw || frameDue)) redraw();
        if (!p.ScanRunning) break;
        p.FrontEnd.UpdateCouplingIndex();
        const InstrumentSettings wanted = p.CurrentSettings();
        const bool restarted = settingsChanged(wanted);
        if (restarted) {
            // Checked samples of the old settings are converted with them.
            takeHeldBack();
            reprogram(wanted);
        }
        // A restarted stream may have sent samples already: they are read before any wait.
        if (read == 0 && !restarted && p.ScanRunning) waitForStream();
    }
    // Each passed the check, and nothing after them said otherwise.
    if (!m_prog.Link.LinkLost()) takeHeldBack();
    if (m_undrawn > 0) redraw();

    if (m_prog.Link.LinkLost()) {
        markLinkGap();
        // As Stop would: the controls come back (Run stays off without an instrument).
        p.ScopeAcquisition.StopScan_Click();
    } else {
        stopStream();
        p.ScopeAcquisition.LockDisplayControls(false);
    }
}

void RollAcquisition::redraw() {
    m_panel.UpdatePlot();
    m_undrawn = 0;
    m_lastRedrawNs = m_prog.SystemClock.NowNanoseconds();
}

bool RollAcquisition::settingsChanged(const InstrumentSettings& wanted) const {
    const SentSettings& s = m_sent;
    for (int ch = 1; ch <= 2; ++ch) {
        const ChannelSettings& c = wanted.channel(ch);
        const SentSettings::Channel& sent = s.channel(ch);
        // A list without a selection has nothing to send.
        if (ValidGain(c.gain) && sent.gain != c.gain) return true;
        if (sent.coupling != c.coupling) return true;
        if (!sent.offsetFor || sent.offsetFor->offset != c.offset || sent.offsetFor->probe != c.probe) return true;
    }
    const TimingSettings& t = wanted.timing;
    return s.generator != wanted.generator || s.prescaler != t.prescaler || s.period != t.period ||
           s.decimation != t.decimation;
}

void RollAcquisition::reprogram(const InstrumentSettings& wanted) {
    MainPanel& p = m_panel;
    SentSettings& s = m_sent;
    CommandLink& link = m_prog.Link;
    FrontEnd& fe = p.FrontEnd;
    const TimingSettings& t = wanted.timing;
    stopStream();
    if (s.prescaler != t.prescaler || s.period != t.period || s.decimation != t.decimation) {
        s.prescaler = t.prescaler;
        s.period = t.period;
        restartTrace();
        // The log's times go on from where the old rate left them, instead of jumping.
        m_logBaseSeconds += static_cast<double>(SampleCounter - m_logBaseCounter) * m_logSecondsPerSample;
        m_logBaseCounter = SampleCounter;
        m_logSecondsPerSample = m_prog.SecondsPerSample;
    }
    link.SendCommand(kPrescaler, t.prescaler);
    link.SendCommand(kPeriod, t.period / 256, t.period % 256);
    for (int ch = 1; ch <= 2; ++ch) {
        const ChannelSettings& c = wanted.channel(ch);
        SentSettings::Channel& sent = s.channel(ch);
        if (sent.gain != c.gain && fe.SendGain(ch, c.gain)) {
            sent.gain = c.gain;
            ScaleFactorY[ch] = fe.ScaleFactorY();
        }
        // The offset goes out every time: its DAC code depends on the gain and probe rows.
        fe.SendOffset(ch, c.offsetCode);
        sent.offsetFor = c;
        if (sent.coupling != c.coupling) {
            fe.SendCoupling(ch, c.coupling);
            sent.coupling = c.coupling;
        }
        m_zero[ch] = m_prog.ADCZeroTable(ch, std::clamp(sent.gain.value_or(0), 0, 6), fe.CouplingIndex[ch]);
    }
    if (s.generator != wanted.generator) {
        m_prog.SignalGen.UpdateFrequencyAndDuty(true);
        s.generator = wanted.generator;
    }
    // Stopped meanwhile: the stream must not start again.
    if (!p.ScanRunning) return;
    link.SendCommand(kStartRoll, t.decimation / 256, t.decimation % 256);
    s.decimation = t.decimation;
    m_check = RollSampleCheck(t.decimation);
    noteProgress();
}

void RollAcquisition::restartTrace() {
    m_panel.ScopeAcquisition.ClearData_Click();
    m_limits.Fill(RollingOverRange{});
    m_prog.XAxisMax = 20;
    m_panel.scale_x_axis(m_prog.XAxisMin, m_prog.XAxisMax);
    m_panel.scale_y_axis();
    for (int r = 1; r <= m_rollLength; ++r) {
        for (int column : TraceColumn::AllX) m_prog.TraceData(r, column) = r - 1;
    }
}

int RollAcquisition::readSamples() {
    SerialPort& port = m_prog.Port;
    if (!m_panel.ScanRunning || !port.IsOpen()) return 0;
    const std::size_t waiting = port.BytesWaiting();
    if (waiting > kReceiveBufferSize - kOverrunMargin) {
        overrun();
        return 0;
    }
    if (burstStream()) return readBurst(waiting);
    // Taken from the port at once: a Stop in one of the yields below ends the loop after these,
    // which had all arrived before it.
    const std::size_t samples = std::min<std::size_t>(waiting / kBytesPerSample, kSamplesPerRedraw);
    if (samples == 0) return 0;
    const std::vector<std::uint8_t> bytes = port.Read(samples * kBytesPerSample);
    const int read = static_cast<int>(bytes.size() / kBytesPerSample);
    for (int i = 0; i < read; ++i) {
        if (!confirm(bytes.data() + static_cast<std::size_t>(i) * kBytesPerSample)) {
            resynchronise(bytes.size() - static_cast<std::size_t>(i) * kBytesPerSample);
            return read;
        }
        noteProgress();
        safeYield();
    }
    return read;
}

int RollAcquisition::readBurst(std::size_t waiting) {
    if (m_burstReady == 0) {
        const std::int64_t now = m_prog.SystemClock.NowNanoseconds();
        if (waiting != m_burstBytes) {
            m_burstBytes = waiting;
            m_burstSinceNs = now;
        }
        if (waiting == 0 || now - m_burstSinceNs < kBurstQuietNanoseconds) return 0;
        m_burstBytes = 0;
        // A quiet line with a part sample waiting: a byte was lost or one came that was never sent.
        if (waiting % kBytesPerSample != 0) {
            m_prog.Port.DiscardInput();
            resynchronise(waiting);
            return 0;
        }
        m_burstReady = waiting;
    }
    // Whole samples: taken at once (a slow stream is not held back), 20 at most a pass.
    const std::size_t samples = std::min<std::size_t>(m_burstReady / kBytesPerSample, kSamplesPerRedraw);
    const std::vector<std::uint8_t> bytes = m_prog.Port.Read(samples * kBytesPerSample);
    m_burstReady -= std::min(m_burstReady, bytes.size());
    const int read = static_cast<int>(bytes.size() / kBytesPerSample);
    for (int i = 0; i < read; ++i) {
        if (!confirm(bytes.data() + static_cast<std::size_t>(i) * kBytesPerSample)) {
            m_burstReady = 0;
            resynchronise(bytes.size() - static_cast<std::size_t>(i) * kBytesPerSample);
            return read;
        }
        noteProgress();
        safeYield();
    }
    return read;
}

bool RollAcquisition::burstStream() const { return streamIntervalSeconds() >= kBurstIntervalSeconds; }

bool RollAcquisition::confirm(const std::uint8_t* sample) {
    if (!m_check.Plausible(sample)) return false;
    m_heldBack.push_back({sample[0], sample[1], sample[2], sample[3]});
    const std::size_t hold = burstStream() ? 0 : kConfirmingSamples;
    while (m_heldBack.size() > hold) {
        takeSample(m_heldBack.front());
        m_heldBack.pop_front();
    }
    return true;
}

void RollAcquisition::takeHeldBack() {
    while (!m_heldBack.empty()) {
        takeSample(m_heldBack.front());
        m_heldBack.pop_front();
    }
}

void RollAcquisition::takeSample(const std::array<std::uint8_t, 4>& sample) {
    // High byte in converter codes, low byte its fraction.
    takeSample(sample[0] + sample[1] / 256.0, sample[2] + sample[3] / 256.0);
}

void RollAcquisition::takeSample(double a, double b) {
    OneBasedTable<double>& trace = m_prog.TraceData;
    const int R = m_rollLength;
    constexpr int ch1 = TraceColumn::Ch1Y;
    constexpr int ch2 = TraceColumn::Ch2Y;
    for (int r = 2; r <= R; ++r) {
        trace(r - 1, ch1) = trace(r, ch1);
        trace(r - 1, ch2) = trace(r, ch2);
    }
    trace(R, ch1) = (a - m_zero[1]) * ScaleFactorY[1] + 50;
    trace(R, ch2) = (b - m_zero[2]) * ScaleFactorY[2] + 50;
    trace(R + 1, ch1) = trace(R, ch1);
    trace(R + 1, ch2) = trace(R, ch2);
    m_prog.RollSamplesHeld = std::min(m_prog.RollSamplesHeld + 1, R);
    m_prog.ChannelOverRange[1] = m_limits[1].Take(a, R);
    m_prog.ChannelOverRange[2] = m_limits[2].Take(b, R);
    if (m_panel.LogToFile.Checked()) LogDataToFile(SampleCounter, trace(R, ch1), trace(R, ch2));
    const std::int64_t taken = SampleCounter++;
    if (SampleTaken) {
        const LogPoint point = logPoint(taken, trace(R, ch1), trace(R, ch2));
        SampleTaken(point.seconds, point.ch1Volts, point.ch2Volts);
    }
}

// ---- Line errors ----

void RollAcquisition::resynchronise(std::size_t discardedBytes) {
    const double lostAt = logSeconds(SampleCounter);
    std::size_t lostBytes = discardedBytes + m_heldBack.size() * kBytesPerSample;
    m_heldBack.clear();
    Clock& clock = m_prog.SystemClock;
    const std::int64_t stoppedNs = clock.NowNanoseconds();
    // What came meanwhile goes with the stop's frame, which empties the port first.
    if (m_prog.Port.IsOpen()) lostBytes += m_prog.Port.BytesWaiting();
    // Stopped and started again, as a re-programming step does: the next byte begins a sample.
    lostBytes += stopStream();
    if (!m_panel.ScanRunning || m_prog.Link.LinkLost()) return;
    const int decimation = m_sent.decimation.value_or(1);
    // What came and was dropped, and what the instrument would have sent while it was stopped:
    // from the stop's frame to the start's, which reach it equally late.
    const double stoppedSamples =
        static_cast<double>(clock.NowNanoseconds() - stoppedNs) * 1e-9 / streamIntervalSeconds();
    m_prog.Link.SendCommand(kStartRoll, decimation / 256, decimation % 256);
    noteProgress();
    const auto lost =
        static_cast<std::int64_t>(std::llround(static_cast<double>(lostBytes) / kBytesPerSample + stoppedSamples));
    markGap(std::max<std::int64_t>(lost, 1), lostAt);
}

void RollAcquisition::markGap(std::int64_t lost, double seconds) {
    // The plot shows the gap empty (at most a window of it) ...
    const std::int64_t shown = std::min<std::int64_t>(lost, m_rollLength);
    for (std::int64_t i = 0; i < shown; ++i) {
        OneBasedTable<double>& trace = m_prog.TraceData;
        for (int column : {TraceColumn::Ch1Y, TraceColumn::Ch2Y}) {
            for (int r = 2; r <= m_rollLength; ++r) trace(r - 1, column) = trace(r, column);
            trace(m_rollLength, column) = kEmpty;
            trace(m_rollLength + 1, column) = kEmpty;
        }
        for (int ch = 1; ch <= 2; ++ch) m_prog.ChannelOverRange[ch] = m_limits[ch].Take(kMidCode, m_rollLength);
    }
    ++m_undrawn;
    // ... the log by its times, which jump over the samples lost ...
    m_logBaseSeconds += static_cast<double>(lost) * m_logSecondsPerSample;
    // ... and the user by the count.
    const std::string text = GapText(lost, seconds);
    std::cerr << "quarnix: " << text << std::endl;
    m_panel.StatusBar.setNotice(text);
}

std::string RollAcquisition::GapText(std::int64_t lost, double seconds) {
    char buffer[40];
    const std::to_chars_result at = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed, 3);
    const std::string time = at.ec == std::errc{} ? std::string(buffer, at.ptr) : "0";
    return std::to_string(lost) + " samples lost at t = " + time + " s (line errors)";
}

void RollAcquisition::overrun() {
    // Not inside an exchange: Stop sends its command at once and the stream ends now.
    m_panel.ScopeAcquisition.SetLoopAtSafePoint(true);
    m_panel.ScopeAcquisition.StopScan_Click();
    m_panel.ScopeAcquisition.SetLoopAtSafePoint(false);
    if (m_prog.Port.IsOpen()) m_prog.Port.DiscardInput();
    m_prog.Dlg.MessageBox(kOverrunText, MessageButtons::Ok, kOverrunTitle, MessageIcon::Warning);
}

// ---- Waiting on the stream ----

double RollAcquisition::streamIntervalSeconds() const {
    const int prescaler = std::clamp(m_sent.prescaler.value_or(0), 0, 3);
    return kClockTickSeconds[prescaler] * std::max(m_sent.period.value_or(1), 1) *
           std::max(m_sent.decimation.value_or(1), 1);
}

void RollAcquisition::noteProgress() {
    // What the port holds already, without a read from the driver for every sample taken: the
    // stream's check asks the driver, and anything that came meanwhile counts as progress there.
    m_seenWaiting = m_prog.Port.IsOpen() ? m_prog.Port.BytesBuffered() : 0;
    m_lastProgressNs = m_prog.SystemClock.NowNanoseconds();
}

void RollAcquisition::waitForStream() {
    SerialPort& port = m_prog.Port;
    CommandLink& link = m_prog.Link;
    if (streamIntervalSeconds() * 1e9 < static_cast<double>(kFrameNanoseconds)) {
        // A fast stream: the bridge hands over a sample or two every couple of milliseconds, and
        // waking for each would cost more than the samples do. They wait in the driver until the
        // next frame is due; the window is served right after.
        // With a screen reader the sleep is shorter: its questions wait for the next pass.
        Clock& clock = m_prog.SystemClock;
        const std::int64_t longest = m_prog.Events.LongestUnserved(kFrameNanoseconds);
        const std::int64_t untilFrame = m_lastRedrawNs + kFrameNanoseconds - clock.NowNanoseconds();
        clock.SleepMicroseconds(std::clamp(untilFrame, std::min(kShortestSleepNanoseconds, longest), longest) / 1000);
        // The loop yields after each sample it takes; with none there the window is served here.
        if (port.IsOpen() && port.BytesWaiting() >= kBytesPerSample) return noteProgress();
        safeYield();
    } else if (m_burstBytes > 0) {
        // A burst has come: it is taken once the line has been quiet for a while.
        const std::int64_t untilQuiet = m_burstSinceNs + kBurstQuietNanoseconds - m_prog.SystemClock.NowNanoseconds();
        safeWait(
            static_cast<int>(std::clamp<std::int64_t>((untilQuiet + 999'999) / 1'000'000, 1, kWaitSliceMilliseconds)));
    } else {
        safeWait(kWaitSliceMilliseconds);
    }
    if (!m_panel.ScanRunning) return;
    auto stopped = [this] { return !m_panel.ScanRunning; };
    if (!port.IsOpen() || port.HasError()) {
        // The link's own wait reports it, once.
        link.WaitForBytes(kBytesPerSample, stopped);
        return;
    }
    const std::size_t waiting = port.BytesWaiting();
    if (waiting != m_seenWaiting) return noteProgress();
    // A slow stream is silent for a whole sample interval; a lost one beyond that.
    const double silentSeconds = static_cast<double>(m_prog.SystemClock.NowNanoseconds() - m_lastProgressNs) * 1e-9;
    if (silentSeconds < 2 * streamIntervalSeconds()) return;
    m_panel.ScopeAcquisition.SetLoopAtSafePoint(true);
    const bool arrived = link.WaitForBytes(kBytesPerSample, stopped);
    m_panel.ScopeAcquisition.SetLoopAtSafePoint(false);
    if (arrived) noteProgress();
}

std::size_t RollAcquisition::stopStream() {
    SerialPort& port = m_prog.Port;
    m_prog.Link.SendCommand(kStop);
    Clock& clock = m_prog.SystemClock;
    const std::int64_t start = clock.NowNanoseconds();
    std::int64_t quietSince = start;
    std::size_t seen = port.IsOpen() ? port.BytesWaiting() : 0;
    while (port.IsOpen() && !port.HasError()) {
        const std::int64_t now = clock.NowNanoseconds();
        if (now - quietSince >= kQuietNanoseconds || now - start >= kLongestDrainNanoseconds) break;
        safeWait(static_cast<int>((kQuietNanoseconds - (now - quietSince) + 999'999) / 1'000'000));
        const std::size_t waiting = port.IsOpen() ? port.BytesWaiting() : 0;
        if (waiting != seen) {
            seen = waiting;
            quietSince = clock.NowNanoseconds();
        }
    }
    m_burstReady = 0;
    m_burstBytes = 0;
    if (!port.IsOpen()) return 0;
    const std::size_t dropped = port.BytesWaiting();
    port.DiscardInput();
    return dropped;
}

void RollAcquisition::safeYield() {
    m_panel.ScopeAcquisition.SetLoopAtSafePoint(true);
    m_prog.Events.Yield();
    m_panel.ScopeAcquisition.SetLoopAtSafePoint(false);
}

void RollAcquisition::safeWait(int milliseconds) {
    m_panel.ScopeAcquisition.SetLoopAtSafePoint(true);
    m_prog.Events.WaitForEvents(milliseconds);
    m_panel.ScopeAcquisition.SetLoopAtSafePoint(false);
}

}  // namespace quarnix
