/*
 * Turns a capture's options into list choices, radio selections and a trigger pointer position on
 * the main panel. Apply runs the steps in a fixed order, because a mode or probe choice decides
 * which entries the later lookups find. Numeric settings are found by parsing the lists' own
 * texts, so a value counts as valid only if the panel currently shows it. The first step that
 * fails ends the run with a Problem, and the controls already set stay as they are.
 */
#include "capture/capture_settings.h"

#include <cmath>

#include "display/panel_scales.h"
#include "files/file_access.h"
#include "files/setup_file.h"
#include "program.h"
#include "util/number_format.h"

namespace quarnix {

namespace {

// Upper limit in bytes handed to the setup file read: 1 << 20 is 1,048,576.
constexpr std::size_t kMaxSetupBytes = 1 << 20;

// The tolerance is relative, so it suits microseconds and volts alike: near 0.005 it allows a
// difference of about 5e-12. Zero matches only zero.
bool nearlyEqual(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b)); }

// The list entry whose value, read with the parser, is the wanted one; -1 for none.
template <typename Parse>
int entryFor(const ui::ComboBox& list, double wanted, Parse parse) {
    // Entries the parser cannot read are passed over, and the first match wins.
    for (int i = 0; i < list.ListCount(); ++i) {
        const auto value = parse(list.List(i));
        if (value && nearlyEqual(*value, wanted)) return i;
    }
    return -1;
}

// Joins the list's entries for an error message, leaving out those without a digit since they name
// no value.
std::string choices(const ui::ComboBox& list) {
    std::string text;
    for (const std::string& item : list.Items()) {
        if (item.find_first_of("0123456789") == std::string::npos) continue;
        text += (text.empty() ? "" : ", ") + item;
    }
    return text;
}

}  // namespace

// Returns nullopt once everything asked for is set. Options left unset keep what the setup file or
// the panel already had.
std::optional<CaptureSettings::Problem> CaptureSettings::Apply(const CaptureOptions& options) {
    MainPanel& mp = m_prog.MainPanel;
    if (!options.setupFile.empty())
        if (auto problem = applySetupFile(options.setupFile)) return problem;
    if (options.roll) {
        mp.RollMode.Select();
    } else if (!options.setupFile.empty() && mp.RollMode.Value()) {
        // A setup file may leave the panel in roll mode; a capture that did not ask for roll then
        // goes back to scope mode. Without a setup file the mode is not touched here.
        mp.ScopeMode.Select();
    }
    // Records and spectra need the time-domain list to name a time per division.
    if (!options.roll && (options.spectrum || options.secondsPerDiv)) mp.DoFFT.setChecked(false);
    for (int ch = 1; ch <= 2; ++ch)
        if (options.channel[ch])
            if (auto problem = applyChannel(ch, *options.channel[ch])) return problem;
    if (options.secondsPerDiv)
        if (auto problem = applyTimeBase(*options.secondsPerDiv)) return problem;
    // Turned on only now, after the time base has been looked up in the time-domain list.
    if (options.spectrum) mp.DoFFT.setChecked(true);
    if (options.average)
        if (auto problem = applyAverage(*options.average)) return problem;
    if (options.trigger)
        if (auto problem = applyTrigger(*options.trigger)) return problem;
    return std::nullopt;
}

// Both failures carry usage = false, which marks them as file trouble and not as a wrong option.
std::optional<CaptureSettings::Problem> CaptureSettings::applySetupFile(const std::string& path) {
    const std::optional<std::string> text = ReadFileText(path, kMaxSetupBytes);
    if (!text) return Problem{false, "quarnix capture: cannot read the setup file " + path};
    const SetupFile::LoadResult result = SetupFile(m_prog).ApplySetupText(*text);
    if (!result.ok)
        return Problem{false, "quarnix capture: the setup file " + path + " could not be loaded (problem at or after " +
                                  (result.lastKey.empty() ? std::string("its start") : result.lastKey) + ")"};
    return std::nullopt;
}

std::optional<CaptureSettings::Problem> CaptureSettings::applyChannel(int channel,
                                                                      const CaptureOptions::Channel& wanted) {
    MainPanel& mp = m_prog.MainPanel;
    if (wanted.ac) mp.Coupling[channel].setListIndex(*wanted.ac ? 1 : 0);
    // The probe first: it rebuilds the volts-per-division list.
    if (wanted.probe10) mp.Attenuation[channel].setListIndex(*wanted.probe10 ? 1 : 0);
    ui::ComboBox& gain = mp.AmpGain[channel];
    const int index = entryFor(gain, wanted.voltsPerDiv, ParseVolts);
    // The search runs on the list as the probe choice left it, so the message offers the values
    // valid for that probe.
    if (index < 0)
        return Problem{true, "quarnix capture: --ch" + std::to_string(channel) + " " +
                                 FormatEng(wanted.voltsPerDiv, "V") + "/div is not a setting of this probe (" +
                                 choices(gain) + ")"};
    gain.setListIndex(index);
    return std::nullopt;
}

// Searches the time bases of the mode Apply has already selected, so it must run after the mode
// and FFT steps.
std::optional<CaptureSettings::Problem> CaptureSettings::applyTimeBase(double secondsPerDiv) {
    ui::ComboBox& list = m_prog.MainPanel.TimeBase;
    const int index = entryFor(list, secondsPerDiv, ParseSeconds);
    if (index < 0)
        return Problem{true, "quarnix capture: --timebase " + FormatEng(secondsPerDiv, "s") +
                                 "/div is not a time base of this mode (" + choices(list) + ")"};
    list.setListIndex(index);
    return std::nullopt;
}

// Compares the record count behind each index, not the entry's text, and needs an exact match.
std::optional<CaptureSettings::Problem> CaptureSettings::applyAverage(int records) {
    ui::ComboBox& list = m_prog.MainPanel.AcqAvg;
    for (int i = 0; i < list.ListCount(); ++i) {
        if (ScopeAcquisition::RecordsAveraged(i) == records) {
            list.setListIndex(i);
            return std::nullopt;
        }
    }
    return Problem{
        true, "quarnix capture: --average " + std::to_string(records) + " is not offered (1, 2, 5, 10, 20, 50 or 100)"};
}

// Selects the source, then the edge, then the level; an edge or level that was not given leaves
// its control alone.
std::optional<CaptureSettings::Problem> CaptureSettings::applyTrigger(const CaptureOptions::Trigger& trigger) {
    MainPanel& mp = m_prog.MainPanel;
    using Source = CaptureOptions::TriggerSource;
    (trigger.source == Source::Auto  ? mp.TriggerAuto
     : trigger.source == Source::Ch1 ? mp.TriggerCH1
                                     : mp.TriggerCH2)
        .Select();
    if (trigger.rising) (*trigger.rising ? mp.TriggerRising : mp.TriggerFalling).Select();
    if (!trigger.levelVolts) return std::nullopt;
    // With the automatic source the level is measured on channel 1's scale.
    const int channel = trigger.source == Source::Ch2 ? 2 : 1;
    // The level's pointer stands where the channel's trace would show that voltage: display units
    // 0 (bottom) .. 100 (top), the bar's value counted from the top.
    const double units = *trigger.levelVolts / VoltsPerUnit(m_prog, channel) + (100 - mp.GetGndPos(channel));
    // Flips the bottom-based units into the bar's top-based value. With 0.1 V per unit, ground
    // position 50 and a bar maximum of 200, a level of 2 V gives 20 + 50 = 70 units and the value
    // 200 * 30 / 100 = 60.
    const double value = std::nearbyint(mp.TriggerLevel.Max() * (100 - units) / 100);
    // Tested while still a double, before the cast to int; the negated form also turns away NaN,
    // for which both comparisons are false.
    if (!(value >= mp.TriggerLevel.Min() && value <= mp.TriggerLevel.Max()))
        return Problem{true, "quarnix capture: --trigger level " + FormatEng(*trigger.levelVolts, "V") +
                                 " lies outside the screen of CH" + std::to_string(channel) + " at its setting"};
    mp.TriggerLevel.setValue(static_cast<int>(value));
    return std::nullopt;
}

}  // namespace quarnix
