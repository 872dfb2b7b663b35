#include "acquisition/scope_acquisition.h"

#include <algorithm>
#include <iostream>
#include <string>

#include "link/command_codes.h"
#include "platform/timing.h"
#include "program.h"
#include "util/number_format.h"
#include "util/scoped_flag.h"
#include "util/trace_columns.h"

namespace quarnix {

namespace {

using namespace command;

constexpr int kBlocks = 4;
constexpr int kClearedRows = 1000;
constexpr double kEmpty = -1000;
// From 1 ms per sample on, every record is drawn as soon as it is processed.
constexpr double kDrawAtOnceSecondsPerSample = 0.001;
constexpr double kLongestSamplingWaitSeconds = 0.05;
// An arm's reply is in by then whatever the bridge's latency timer (2 ms, 1 at the least); a
// sampling time this long is waited out first and the reply read after it, one wake for both.
constexpr double kReplyWithinSamplingSeconds = 0.004;
// The sampling time is slept in equal slices of at most this, the event queue served between.
constexpr std::int64_t kLongestSamplingSliceNanoseconds = 20'000'000;
// A block's bytes stopped coming part way this long ago: some were lost on the line.
constexpr std::int64_t kCutShortNanoseconds = 100'000'000;
// Records dropped for line errors are reported at most this often.
constexpr std::int64_t kCorruptReportNanoseconds = 1'000'000'000;
// Read before a record's first block: the poll's reply byte and the trigger position word.
constexpr std::size_t kPollReplyBytes = 1;
constexpr std::size_t kPositionWordBytes = 2;

}  // namespace

ScopeAcquisition::ScopeAcquisition(Program& prog, MainPanel& panel) : m_prog(prog), m_panel(panel) {
    m_panel.RunScan.Click = [this] { RunScan_Click(); };
    m_panel.StopScan.Click = [this] {
        // Stop while the instrument is away: the run the lost link ended stays ended.
        if (!m_panel.ScanRunning) m_panel.Connection.CancelResume();
        StopScan_Click();
    };
    m_panel.ClearData.Click = [this] { ClearData_Click(); };
    m_panel.AcqAvg.Click = [this] { AcqAvg_Click(); };
    m_panel.AcqAvg.Change = [this] { AcqAvg_Change(); };
    m_panel.UpDownAcqAvg.Change = [this] { UpDownAcqAvg_Change(); };
    m_panel.FrameTimer.OnTimer = [this] { FrameTimer_Timer(); };
    m_panel.FrameTimer.setInterval(1000);
}

int ScopeAcquisition::RecordsAveraged(int listIndex) {
    static constexpr int kRecords[] = {1, 2, 5, 10, 20, 50, 100};
    return listIndex >= 0 && listIndex <= 6 ? kRecords[listIndex] : 0;
}

void ScopeAcquisition::setAcquisitionCount(int count) {
    m_acquisitionCount = count;
    m_panel.AcqCount.setCaption(std::to_string(count));
}

int ScopeAcquisition::osctune() const { return m_prog.LevelCompensation.GetOsctune(); }

// ---- Handlers ----

void ScopeAcquisition::RunScan_Click() {
    // Run is disabled while a run is on; a click raised from code must not nest a second loop. Without
    // an instrument (Run is disabled then too) a loop would only spin on a closed port.
    if (m_panel.ScanRunning || !m_prog.Port.IsOpen()) return;
    m_panel.Plot_Display.setVisible(true);
    m_prog.Link.SendCommand(kOscillatorTuning, osctune());
    if (!m_panel.RollMode.Value()) return RunScan_ScopeMode();
    if (!RunScan_RollMode) return;
    m_loopActive = true;
    m_stopPending = false;
    RunScan_RollMode();
    m_loopActive = false;
    if (m_stopPending) {
        m_stopPending = false;
        m_prog.Link.SendCommand(kStop);
    }
}

void ScopeAcquisition::StopScan_Click() {
    m_panel.ScanRunning = false;
    // Inside a wait for a reply, a frame of its own would throw that reply away (the link empties
    // the buffer before each frame) and leave the loop waiting for a byte that never comes. The
    // loop then sends the stop itself as it leaves, right after the exchange in progress.
    if (m_loopActive && !m_atSafePoint) {
        m_stopPending = true;
    } else {
        m_prog.Link.SendCommand(kStop);
    }
    // The spectrum needs a real-time base. In X/Y mode ticking it leaves X/Y (DoFFT_Click).
    if (m_panel.ScopeMode.Value() && m_prog.TimeBaseIndex >= 5) m_panel.DoFFT.setEnabled(true);
    m_panel.ShowChan[1].setEnabled(true);
    m_panel.ShowChan[2].setEnabled(true);
    m_panel.ShowRef[2].setEnabled(true);
    m_panel.SaveToRef[2].setEnabled(true);
    m_panel.Cursors.setEnabled(true);
    LockDisplayControls(false);
}

void ScopeAcquisition::ClearData_Click() {
    setAcquisitionCount(0);
    m_prog.RollSamplesHeld = 0;
    m_prog.ScopeRecordHeld = false;
    for (int column : TraceColumn::ChannelsY) {
        for (int row = 1; row <= kClearedRows; ++row) {
            m_prog.TraceData(row, column) = kEmpty;
            m_prog.ScaledRecord(row, column) = kEmpty;
            m_prog.RawRecord(row, column) = kEmpty;
        }
    }
    m_panel.Spectrum.ClearAverages();
    m_prog.ChannelOverRange.Fill(OverRange{});
    // One redraw without persistence, so the cleared traces really disappear.
    const int persistence = m_panel.Persistence.Value();
    m_panel.Persistence.setValue(0);
    // Not one of the loop's own yields: the loop goes on sending settings after it, so a Stop
    // pressed here sends its command 6 when the loop has left, as the last word to the instrument.
    m_prog.Events.Yield();
    m_panel.UpdatePlot();
    m_panel.Persistence.setValue(persistence);
    if (m_panel.ScanRunning) RedrawPending = true;
}

void ScopeAcquisition::AcqAvg_Click() {
    const int index = m_panel.AcqAvg.ListIndex();
    m_panel.Label2.setVisible(index != 0);
    m_panel.AcqCount.setVisible(index != 0);
    if (index < 0 || index > 6) return;
    const ScopedFlag mirroring(m_panel.InhibitUpDown);
    m_panel.UpDownAcqAvg.setValue(6 - index);
}

void ScopeAcquisition::UpDownAcqAvg_Change() {
    if (m_panel.InhibitUpDown) return;
    m_panel.AcqAvg.setListIndex(6 - m_panel.UpDownAcqAvg.Value());
}

void ScopeAcquisition::FrameTimer_Timer() {
    m_panel.FrameRate.setText(std::to_string(FrameCount));
    FrameCount = 0;
}

void ScopeAcquisition::LockDisplayControls(bool LockFlag) {
    // Stop first: the keyboard focus leaves a Run button being disabled for the next button that
    // can take it, and that should be Stop.
    // A run the lost link ended starts again on reconnection; Stop is how to call that off.
    m_panel.StopScan.setEnabled(LockFlag || m_panel.Connection.ResumePending());
    m_panel.RunScan.setEnabled(!LockFlag && m_prog.ComPortNo != -1);
    m_panel.ScopeMode.setEnabled(!LockFlag);
    m_panel.RollMode.setEnabled(!LockFlag);
    if (m_panel.PreTriggerMode.Checked()) {
        m_panel.DoFFT.setChecked(false);
        m_panel.DoFFT.setEnabled(false);
    }
}

// ---- The loop ----

void ScopeAcquisition::loopYield() {
    m_atSafePoint = true;
    m_prog.Events.Yield();
    m_atSafePoint = false;
}

void ScopeAcquisition::RunScan_ScopeMode() {
    m_loopActive = true;
    m_stopPending = false;
    runLoop();
    m_loopActive = false;
    if (m_corruptUnreported) reportCorruptRecords();
    if (m_stopPending) {
        m_stopPending = false;
        m_prog.Link.SendCommand(kStop);
    }
}

void ScopeAcquisition::runLoop() {
    // Copied in place, not moved: a run started from inside this one (probe compensation presses
    // Run during a run) must not free the arrays the outer pass still holds references into.
    static const LoopState kFreshLoop{};
    m_loop = kFreshLoop;
    LockDisplayControls(true);
    m_panel.ScanRunning = true;
    RedrawPending = true;
    setAcquisitionCount(0);
    m_corruptRecords = 0;
    m_corruptUnreported = false;
    m_panel.StatusBar.setNotice("");

    while (m_panel.ScanRunning) {
        const int n = RecordsAveraged(m_panel.AcqAvg.ListIndex());
        if (n > 0) m_loop.recordsAveraged = n;
        m_loop.armPending = true;
        bool ready = false;
        while (!ready && m_panel.ScanRunning && m_prog.Port.IsOpen()) ready = pollPass();
        if (!m_prog.Port.IsOpen()) m_panel.ScanRunning = false;
        if (!m_panel.ScanRunning) return leaveRun();

        m_loop.triggerPosition = static_cast<int>(RoundHalfEven(m_prog.Link.ReadWord() / 2.0));
        // A record cut short by Stop or a lost link is dropped; the traces on screen stay.
        if (!ReadRecord()) return leaveRun();
        if (m_loop.recordCorrupt) {
            dropCorruptRecord();
            continue;
        }
        if (spectrumOn()) {
            processSpectrumRecord();
        } else {
            ScaleRecord();
            averageRecord();
        }
        finishRecord();
    }
    if (m_panel.RunSingle.Value()) m_panel.UpdatePlot();
    LockDisplayControls(false);
}

void ScopeAcquisition::leaveRun() {
    // Stop has unlocked the controls already; a lost link has not.
    if (m_prog.Link.LinkLost()) {
        StopScan_Click();
    } else {
        LockDisplayControls(false);
    }
}

bool ScopeAcquisition::pollPass() {
    loopYield();
    if (!m_panel.ScanRunning) return false;
    UpdateDisplayMode();
    m_panel.FrontEnd.UpdateCouplingIndex();
    LoopState& s = m_loop;
    const bool setupChanged = m_sender.SendChanges(m_panel.CurrentSettings(), s.sent);
    // Stop may have run inside one of the exchanges above; do not arm again after it.
    if (!m_panel.ScanRunning) return false;
    if (setupChanged) ClearData_Click();
    if (!m_panel.ScanRunning) return false;
    if (setupChanged || s.armPending) {
        const std::int64_t armedNs = m_prog.SystemClock.NowNanoseconds();
        const double sampling = samplingSeconds();
        const bool replyAfterSampling =
            sampling >= kReplyWithinSamplingSeconds && sampling <= kLongestSamplingWaitSeconds;
        if (spectrumOn()) {
            m_prog.Link.SendCommand(kArmSpectrum, s.spectrumChannel, 0, 0, 0, !replyAfterSampling);
        } else {
            m_prog.Link.SendCommand(kArmScope, 0, 0, 0, 0, !replyAfterSampling);
        }
        s.armPending = false;
        waitForSampling(armedNs, replyAfterSampling);
    }
    // Stop pressed while the record was sampled has stopped the instrument; no poll after it.
    if (!m_panel.ScanRunning) return false;
    if (m_prog.Link.SendCommand(kPollRecord, m_prog.BlockLength, 0, 0, 0, false) != -1) return false;
    // At fast time bases the previous record is drawn now, while the reply and the record behind
    // it are on the wire; once, and also when the next record still waits for its trigger.
    if (m_loop.recordPending) {
        m_loop.recordPending = false;
        m_panel.UpdatePlot();
        // Painted now; the pass at the top of this poll has just served the rest of the queue.
        m_prog.Events.PaintPending();
    }
    const std::size_t blockBytes = 2 * static_cast<std::size_t>(m_prog.BlockLength);
    const int reply = m_prog.Link.ReadReplyAhead(kPositionWordBytes + blockBytes);
    // 0: not ready yet, 1: a record follows. Anything else is a line error, not a record.
    if (reply == 0 || reply == 1 || !m_panel.ScanRunning || !m_prog.Port.IsOpen()) return reply == 1;
    dropCorruptRecord();
    return false;
}

double ScopeAcquisition::samplingSeconds() const {
    const int samples = spectrumOn() ? 8 * m_prog.BlockLength : m_prog.RecordPoints;
    return samples * m_prog.SecondsPerSample;
}

void ScopeAcquisition::waitForSampling(std::int64_t armedNs, bool replyPending) {
    // A poll before the record can be complete only costs a round trip; waiting out the sampling
    // time saves those polls. It is slept, not waited in the event loop: a blocking pass costs
    // several times a sleep, and the queue was served right before the arm. Only short records
    // are waited for, so a control moved meanwhile still takes effect at once to the eye.
    const double seconds = samplingSeconds();
    if (seconds <= 0 || seconds > kLongestSamplingWaitSeconds) return;
    const auto samplingNs = static_cast<std::int64_t>(seconds * 1e9);
    if (samplingNs <= 0) return;
    const std::int64_t until = armedNs + samplingNs;
    // Equal slices: a sampling time a little over one slice would otherwise take a long sleep,
    // an event-loop pass and a sleep of a few microseconds.
    const std::int64_t longest = m_prog.Events.LongestUnserved(kLongestSamplingSliceNanoseconds);
    const std::int64_t slices = (samplingNs + longest - 1) / longest;
    const std::int64_t slice = (samplingNs + slices - 1) / slices;
    std::int64_t wake = armedNs + slice;
    Clock& clock = m_prog.SystemClock;
    if (replyPending) {
        // Until the arm's reply is taken nothing else may go out (a handler's frame would empty the
        // buffer of it and leave this read waiting), so the queue is not served before it.
        SleepUntil(clock, std::min(until, wake));
        m_prog.Link.ReadByte();
        wake += slice;
    }
    m_atSafePoint = true;
    while (m_panel.ScanRunning && clock.NowNanoseconds() < until) {
        m_prog.Events.YieldIfUnservedFor(slice);
        SleepUntil(clock, std::min(until, wake));
        wake += slice;
    }
    m_atSafePoint = false;
}

bool ScopeAcquisition::spectrumOn() const { return m_loop.displayed && m_loop.displayed->spectrum; }

void ScopeAcquisition::UpdateDisplayMode() {
    LoopState& s = m_loop;
    const bool xy = m_panel.ModeXY.Value() == 1;
    const RecordMode asSet{m_prog.TimeBaseIndex, xy, m_panel.DoFFT.Value() == 1};
    if (s.displayed == asSet) return;
    RedrawPending = true;
    ClearData_Click();
    if (!s.displayed || xy != s.displayed->xy) applyDisplayModeControls(xy);
    // Entering X/Y may just have switched the spectrum off.
    s.displayed = RecordMode{m_prog.TimeBaseIndex, m_panel.ModeXY.Value() == 1, m_panel.DoFFT.Value() == 1};

    if (spectrumOn()) {
        s.spectrumChannel = 1;
        m_prog.XAxisMax = 25;
        m_panel.scale_x_axis(m_prog.XAxisMin, m_prog.XAxisMax);
        m_panel.scale_y_axis();
    } else {
        if (s.displayed->xy) {
            m_panel.scale_x_axis_for_xy_mode();
            m_prog.XAxisMax = 20;
        } else {
            m_prog.XAxisMax = 20;
            m_panel.scale_x_axis(m_prog.XAxisMin, m_prog.XAxisMax);
            m_panel.scale_y_axis();
        }
        for (int r = 1; r <= 2 * m_prog.RecordPoints; ++r) {
            for (int column : TraceColumn::AllX) m_prog.TraceData(r, column) = r - 1;
        }
    }
}

void ScopeAcquisition::applyDisplayModeControls(bool enteringXY) {
    MainPanel& p = m_panel;
    if (enteringXY) {
        p.DoFFT.setChecked(false);
        p.DoFFT.setEnabled(false);
        p.ShowChan[1].setChecked(true);
        p.ShowChan[2].setChecked(true);
        p.ShowRef[1].setChecked(false);
        p.ShowRef[2].setChecked(false);
        p.ShowChan[1].setEnabled(false);
        p.ShowChan[2].setEnabled(false);
        p.ShowRef[2].setEnabled(false);
        p.SaveToRef[2].setEnabled(false);
        p.Cursors.setChecked(false);
        p.Cursors.setEnabled(false);
    } else {
        if (!p.PreTriggerMode.Checked()) p.DoFFT.setEnabled(true);
        p.ShowChan[1].setEnabled(true);
        p.ShowChan[2].setEnabled(true);
        p.ShowRef[2].setEnabled(true);
        p.SaveToRef[2].setEnabled(true);
        p.Cursors.setEnabled(true);
    }
}

// ---- One record ----

bool ScopeAcquisition::ReadRecord() {
    CommandLink& link = m_prog.Link;
    SerialPort& port = m_prog.Port;
    Clock& clock = m_prog.SystemClock;
    const int blockLength = m_prog.BlockLength;
    const int blockBytes = 2 * blockLength;
    const bool spectrum = spectrumOn();
    OverRange limits[3];
    m_loop.recordCorrupt = false;
    // A block whose bytes stopped coming part way has lost some on the line: the rest would only
    // come from the next request, which waits for this block. Given up on after a quiet spell
    // well beyond the bridge's latency timer, instead of being taken for a lost link.
    std::size_t seen = 0;
    std::int64_t seenSinceNs = clock.NowNanoseconds();
    bool cutShort = false;
    const auto stopped = [&] {
        if (!m_panel.ScanRunning) return true;
        const std::size_t waiting = port.BytesBuffered();
        const std::int64_t now = clock.NowNanoseconds();
        if (waiting != seen) {
            seen = waiting;
            seenSinceNs = now;
        } else if (waiting > 0 && now - seenSinceNs >= kCutShortNanoseconds) {
            cutShort = true;
        }
        return cutShort;
    };
    for (int i = 0; i < kBlocks; ++i) {
        // The first block goes on the poll's reply; each later one comes after the reply byte to
        // its request.
        if (i == 0) {
            link.WaitForReply(kPollReplyBytes + kPositionWordBytes + static_cast<std::size_t>(blockBytes),
                              kPollReplyBytes + kPositionWordBytes, stopped);
        } else if (link.ReadReplyWithBlock(static_cast<std::size_t>(blockBytes), stopped) != kNextBlock + i - 1) {
            m_loop.recordCorrupt = true;
        }
        seen = 0;
        seenSinceNs = clock.NowNanoseconds();
        // Bytes beyond the block at once are bytes the instrument never sent.
        const std::vector<std::uint8_t> block = link.ReadString(blockBytes, stopped);
        if (!m_panel.ScanRunning) return false;
        if (cutShort || link.LastReadHadSurplus()) m_loop.recordCorrupt = true;
        if (m_loop.recordCorrupt) return !link.LinkLost();
        // The instrument sends the next block while this one is decoded.
        if (i < kBlocks - 1) link.SendCommand(kNextBlock + i, blockLength, 0, 0, 0, false);
        seen = 0;
        seenSinceNs = clock.NowNanoseconds();
        if (spectrum) {
            for (int m = 1; m <= blockBytes; ++m) {
                m_panel.Spectrum.FFTRecord[i * blockBytes + m] = block[m - 1];
                limits[m_loop.spectrumChannel].Take(block[m - 1]);
            }
        } else {
            for (int k = 1; k <= blockLength; ++k) {
                m_prog.RawRecord(i * blockLength + k, TraceColumn::Ch1Y) = block[2 * k - 2];
                m_prog.RawRecord(i * blockLength + k, TraceColumn::Ch2Y) = block[2 * k - 1];
                limits[1].Take(block[2 * k - 2]);
                limits[2].Take(block[2 * k - 1]);
            }
        }
    }
    // A spectrum record holds one channel; the other keeps what its own last record showed.
    for (int ch = 1; ch <= 2; ++ch)
        if (!spectrum || ch == m_loop.spectrumChannel) m_prog.ChannelOverRange[ch] = limits[ch];
    return m_panel.ScanRunning;
}

void ScopeAcquisition::dropCorruptRecord() {
    m_loop.recordCorrupt = false;
    m_loop.armPending = true;
    // Whatever the instrument still sends of it is waited for and thrown away.
    m_prog.Link.StopInstrument();
    ++m_corruptRecords;
    m_corruptUnreported = true;
    const std::int64_t now = m_prog.SystemClock.NowNanoseconds();
    if (m_corruptReportedNs != 0 && now - m_corruptReportedNs < kCorruptReportNanoseconds) return;
    reportCorruptRecords();
}

void ScopeAcquisition::reportCorruptRecords() {
    m_corruptReportedNs = m_prog.SystemClock.NowNanoseconds();
    m_corruptUnreported = false;
    const std::string text = DroppedRecordsText(m_corruptRecords);
    std::cerr << "quarnix: " << text << std::endl;
    m_panel.StatusBar.setNotice(text);
}

std::string ScopeAcquisition::DroppedRecordsText(std::int64_t dropped) {
    return std::to_string(dropped) + (dropped == 1 ? " record" : " records") + " dropped (line errors)";
}

void ScopeAcquisition::ScaleRecord() {
    const LoopState& s = m_loop;
    const FrontEnd& fe = m_panel.FrontEnd;
    double zero[3], factor[3];
    for (int ch = 1; ch <= 2; ++ch) {
        const std::optional<int>& gain = s.sent.channel(ch).gain;
        zero[ch] = m_prog.ADCZeroTable(ch, std::clamp(gain.value_or(0), 0, 6), fe.CouplingIndex[ch]);
        factor[ch] = gain ? fe.ScaleFactorY() : 0.0;
    }
    const double f1 = factor[1], f2 = factor[2];
    // The modes the record was taken in, not what the controls say now.
    const bool rotate = s.sent.preTriggerOn == true && (s.sent.source == 1 || s.sent.source == 2);
    if (rotate) {
        // A circular record: the sample after the reported position goes to row (position setting + 3).
        const int points = m_prog.RecordPoints;
        int p = (s.triggerPosition % points) + 1;
        int q = std::clamp(points - s.sent.postTriggerCount.value_or(0), 1, points);
        for (int i = 0; i < points; ++i) {
            m_prog.ScaledRecord(q, TraceColumn::Ch1Y) = (m_prog.RawRecord(p, TraceColumn::Ch1Y) - zero[1]) * f1 + 50;
            m_prog.ScaledRecord(q, TraceColumn::Ch2Y) = (m_prog.RawRecord(p, TraceColumn::Ch2Y) - zero[2]) * f2 + 50;
            p = p % points + 1;
            q = q % points + 1;
        }
    } else {
        for (int k = 1; k <= m_prog.ValidPoints; ++k) {
            m_prog.ScaledRecord(k, TraceColumn::Ch1Y) = (m_prog.RawRecord(k, TraceColumn::Ch1Y) - zero[1]) * f1 + 50;
            m_prog.ScaledRecord(k, TraceColumn::Ch2Y) = (m_prog.RawRecord(k, TraceColumn::Ch2Y) - zero[2]) * f2 + 50;
        }
    }
}

void ScopeAcquisition::averageRecord() {
    m_prog.ScopeRecordHeld = true;
    for (int column : TraceColumn::ChannelsY) {
        const int shift = m_panel.SampleShift[column];
        for (int k = 1; k <= kClearedRows - shift; ++k)
            m_prog.ScaledRecord(k, column) = m_prog.ScaledRecord(k + shift, column);
    }
    const double n = m_acquisitionCount;
    const double weightOld = n > 0 ? (n - 1) / n : 0.0;
    const double weightNew = n > 0 ? 1 / n : 1.0;
    ++FrameCount;
    OneBasedTable<double>& trace = m_prog.TraceData;
    const OneBasedTable<double>& scaled = m_prog.ScaledRecord;
    if (m_loop.displayed && m_loop.displayed->xy) {
        // The X/Y figure lives in CH1's pair: CH1 across, CH2 up.
        constexpr int x = TraceColumn::Ch1X, y = TraceColumn::Ch1Y;
        for (int k = 1; k <= m_prog.ValidPoints; ++k) {
            trace(k, x) = weightNew * scaled(k, TraceColumn::Ch1Y) + weightOld * trace(k, x);
            trace(k, y) = weightNew * scaled(k, TraceColumn::Ch2Y) + weightOld * trace(k, y);
        }
    } else {
        for (int column : TraceColumn::ChannelsY) {
            for (int k = 1; k <= m_prog.ValidPoints; ++k)
                trace(k, column) = weightNew * scaled(k, column) + weightOld * trace(k, column);
        }
    }
}

void ScopeAcquisition::processSpectrumRecord() {
    Spectrum& spectrum = m_panel.Spectrum;
    // The CH1 alignment serves either channel.
    const int shift = m_panel.SampleShift[2];
    for (int j = 1; j <= Spectrum::kPoints; ++j) spectrum.FFTRecord[j] = spectrum.FFTRecord[j + shift];
    spectrum.RealFFT(spectrum.FFTRecord, spectrum.FFT_Re, spectrum.FFT_Im, Spectrum::kPoints, m_prog.FFTFilterVal);

    SpectrumSettings settings;
    settings.AcqCount = m_acquisitionCount;
    settings.FFTDisplayVal = m_prog.FFTDisplayVal;
    settings.FFTScaleVal = m_prog.FFTScaleVal;
    settings.VectorAverage = m_prog.FFTSetupPanel.VectorAverage.Checked();
    double weightOld = 0, weightNew = 0;
    const int column = TraceColumn::ChannelY(m_loop.spectrumChannel == 2 ? 2 : 1);
    spectrum.ProcessSpectrum(column, weightOld, weightNew, spectrum.FFT_Mag, spectrum.FFT_Re, spectrum.FFT_Im, settings,
                             m_prog.TraceData);
    ++FrameCount;
    if (m_prog.FFT_Measurements.Visible() || m_prog.DMM_Display.Visible()) m_prog.FFT_Measurements.UpdateValues();
}

void ScopeAcquisition::finishRecord() {
    LoopState& s = m_loop;
    MainPanel& p = m_panel;
    s.recordPending = true;
    if (RedrawPending || m_prog.SecondsPerSample >= kDrawAtOnceSecondsPerSample) {
        RedrawPending = false;
        p.UpdatePlot();
    }
    const int count = std::min(m_acquisitionCount + 1, s.recordsAveraged);
    setAcquisitionCount(count);

    if (p.ShowChan[2].Checked() && s.spectrumChannel == 1) {
        s.spectrumChannel = 2;
    } else if (p.ShowChan[1].Checked() && s.spectrumChannel == 2) {
        s.spectrumChannel = 1;
    }
    const bool moreToAverage = s.recordsAveraged > count;
    const bool secondChannelDue = p.ShowChan[2].Checked() && spectrumOn() && s.spectrumChannel == 2;
    if (RecordFinished && !secondChannelDue) RecordFinished();
    if (!moreToAverage && !secondChannelDue && !p.RunCont.Value()) p.ScanRunning = false;
}

}  // namespace quarnix
