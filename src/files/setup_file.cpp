/*
 * Turns the main panel's settings into text and back. groups() is the single table behind both
 * directions: its entries pair a key with getters, setters and checks bound to the live controls,
 * so SetupText writes by walking it and ApplySetupText reads by walking it in the same order. A
 * load makes three passes over that table: convert and check, take a snapshot through the getters,
 * then set. The menu handlers add the dialogs and messages around this, and both stop a running
 * acquisition before they read or write the file's contents.
 */
#include "files/setup_file.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "files/file_access.h"
#include "files/file_reason.h"
#include "files/setup_items.h"
#include "program.h"

namespace quarnix {

namespace {

// The size limit handed to ReadFileText on a load: 1,048,576 bytes, far more than SetupText
// produces.
constexpr std::size_t kMaxSetupBytes = 1 << 20;

// to_chars ignores the locale, so no digit grouping can get into the file. The longest value,
// -2147483648, takes 11 characters and fits the buffer, which is why the result's error code is
// not looked at.
std::string integerText(std::int32_t value) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Takes the bar's ends in either order, so a bar whose Min is larger than its Max accepts the
// values between them too.
bool inScrollRange(const ui::ScrollBar& bar, int value) {
    return value >= std::min(bar.Min(), bar.Max()) && value <= std::max(bar.Min(), bar.Max());
}

}  // namespace

// Builds the table afresh on each call. The closures hold references to the program's controls and
// variables, not copies: a getter reads the state at the moment it is called, and the table must
// not outlive the program object.
std::vector<SetupFile::Group> SetupFile::groups() const {
    MainPanel& mp = m_prog.MainPanel;
    using T = ValueType;
    auto enabled = [](ui::Control& c) {
        return Value{T::Boolean, [&c] { return c.Enabled() ? 1 : 0; },
                     [&c](std::int32_t v) {
                         c.setEnabled(v != 0);
                         return true;
                     }};
    };
    auto option = [&](const char* key, ui::OptionButton& b) {
        return Group{key,
                     {Value{T::Boolean, [&b] { return b.Value() ? 1 : 0; },
                            [&b](std::int32_t v) {
                                b.setValue(v != 0);
                                return true;
                            }},
                      enabled(b)}};
    };
    // A check box is stored as a number, not as #TRUE# or #FALSE#. Only 0 and 1 pass, both in the
    // check before anything is applied and again in the setter.
    auto checkValue = [](ui::CheckBox& c) {
        return Value{T::Integer, [&c] { return c.Value(); },
                     [&c](std::int32_t v) {
                         if (v != 0 && v != 1) return false;
                         c.setValue(v);
                         return true;
                     },
                     [](std::int32_t v) { return v == 0 || v == 1; }};
    };
    auto check = [&](const char* key, ui::CheckBox& c) { return Group{key, {checkValue(c), enabled(c)}}; };
    // The saver never writes -1 (no entry): a blank list would leave the setting unnamed. A list
    // that earlier groups refill (the time base) is checked against its new entries when applied.
    auto list = [&](const char* key, ui::ComboBox& c, bool fixedEntries = true) {
        // The index is tested twice. The early check stops a bad index before anything changes;
        // with fixedEntries false it only demands 0 or more, as the present entry count says
        // nothing about the count at the time of setting. The setter then tests against the list
        // as it is at that moment.
        return Group{
            key,
            {Value{T::Integer, [&c] { return c.ListIndex(); },
                   [&c](std::int32_t v) {
                       if (v < 0 || v >= c.ListCount()) return false;
                       c.setListIndex(v);
                       return true;
                   },
                   [&c, fixedEntries](std::int32_t v) { return v >= 0 && (!fixedEntries || v < c.ListCount()); }},
             enabled(c)}};
    };
    auto barValue = [](ui::ScrollBar& s) {
        // There is no early check here: groups applied before this one may change the bar's range,
        // so only the setter, which runs after them, can judge the value.
        return Value{T::Integer, [&s] { return s.Value(); },
                     [&s](std::int32_t v) {
                         if (!inScrollRange(s, v)) return false;
                         s.setValue(v);
                         return true;
                     }};
    };
    auto bar = [&](const char* key, ui::ScrollBar& s) { return Group{key, {barValue(s), enabled(s)}}; };
    auto step = [](std::function<int()> get, std::function<void(int)> set) {
        return Value{T::Integer, std::move(get),
                     [set = std::move(set)](std::int32_t v) {
                         if (v < 1) return false;
                         set(v);
                         return true;
                     },
                     [](std::int32_t v) { return v >= 1; }};
    };
    auto fullBar = [&](const char* key, ui::ScrollBar& s) {
        // The order of the values matters: the group check reads v[0] as Max and v[3] as the
        // position, and Max is set first. With Min 0, a file's Max of 200 and position of 150 pass
        // even if the bar's present Max is 100, because the bar has been widened by the time
        // barValue tests it.
        return Group{
            key,
            {Value{T::Integer, [&s] { return s.Max(); },
                   [&s](std::int32_t v) {
                       s.setMax(v);
                       return true;
                   },
                   [&s](std::int32_t v) { return v > s.Min(); }},
             step([&s] { return s.SmallChange(); }, [&s](int v) { s.setSmallChange(v); }),
             step([&s] { return s.LargeChange(); }, [&s](int v) { s.setLargeChange(v); }), barValue(s), enabled(s)},
            // The value must fit the range the group's own Max gives.
            [&s](const std::vector<std::int32_t>& v) { return v[3] >= s.Min() && v[3] <= v[0]; }};
    };
    // The spectrum options: 1 linear / 2 logarithmic, 1 magnitude / 2 power, windows 1..4.
    auto shared = [&](const char* key, int& variable, int highest) {
        // These settings are plain variables, so setting one triggers no control's reaction. Being
        // Long they convert with the 32-bit range, and the check then narrows them to 1..highest.
        return Group{key,
                     {Value{T::Long, [&variable] { return variable; },
                            [&variable](std::int32_t v) {
                                variable = v;
                                return true;
                            },
                            [highest](std::int32_t v) { return v >= 1 && v <= highest; }}}};
    };
    ui::Form& fftSetup = m_prog.FFTSetupPanel;
    // The form is hidden first in either case, so a stored true calls Show on a hidden form even
    // when it was already open.
    const Value fftVisible{T::Boolean, [&fftSetup] { return fftSetup.Visible() ? 1 : 0; },
                           [&fftSetup](std::int32_t v) {
                               fftSetup.Hide();
                               if (v != 0) fftSetup.Show();
                               return true;
                           }};

    // This order is the file format. Values find their control by position alone, so moving,
    // adding or removing a group changes how existing files are read. A group listed twice is also
    // written twice and must appear twice in the file.
    return {option("RunCont", mp.RunCont), option("RunSingle", mp.RunSingle), list("AcqAvg.ListIndex", mp.AcqAvg),
            check("ShowCH1", mp.ShowChan[1]), check("ShowCH2", mp.ShowChan[2]), check("ShowRef1", mp.ShowRef[1]),
            check("ShowRef2", mp.ShowRef[2]), check("ModeXY", mp.ModeXY), check("DoFFT", mp.DoFFT),
            check("DisplayVectors", mp.DisplayVectors), check("DisplayDots", mp.DisplayDots),
            check("Persistence", mp.Persistence), check("DisplayLevels", mp.DisplayLevels),
            check("Cursors", mp.Cursors), option("CursorCH1", mp.Cursor[1]), option("CursorCH2", mp.Cursor[2]),
            bar("HorCursorScrollbar1", mp.HorCursorScrollbar1), bar("HorCursorScrollbar2", mp.HorCursorScrollbar2),
            bar("VertCursorScrollbar1", mp.VertCursorScrollbar1), bar("VertCursorScrollbar2", mp.VertCursorScrollbar2),
            list("AmpGainCH1.ListIndex", mp.AmpGain[1]), list("AmpGainCH2.ListIndex", mp.AmpGain[2]),
            option("ScopeMode", mp.ScopeMode), option("RollMode", mp.RollMode),
            list("TimeBase.ListIndex", mp.TimeBase, false), check("PreTriggerMode", mp.PreTriggerMode),
            Group{"DelayLabelText", {enabled(mp.DelayLabelText)}},
            Group{"PretrigLabelText", {enabled(mp.PretrigLabelText)}}, bar("Delay", mp.Delay),
            option("TriggerCH1", mp.TriggerCH1), option("TriggerCH2", mp.TriggerCH2),
            option("TriggerAuto", mp.TriggerAuto), option("TriggerRising", mp.TriggerRising),
            option("TriggerFalling", mp.TriggerFalling), check("NoiseReject", mp.NoiseReject),
            // The delay again: the trigger settings above may have moved it.
            bar("Delay", mp.Delay),
            // Each Max before its Value, so that the value fits the range it is checked against.
            fullBar("Offset(1)", mp.Offset[1]), fullBar("Offset(2)", mp.Offset[2]),
            fullBar("TriggerLevel", mp.TriggerLevel), shared("FFTScaleVal", m_prog.FFTScaleVal, 2),
            shared("FFTDisplayVal", m_prog.FFTDisplayVal, 2), shared("FFTFilterVal", m_prog.FFTFilterVal, 4),
            Group{"FFTSetupPanel.Visible", {fftVisible}}, Group{"LinesBold", {checkValue(mp.LinesBold)}}};
}

// A ticked and enabled ShowCH1 box, for example, becomes three lines: "ShowCH1" in quotes, then 1,
// then #TRUE#.
std::string SetupFile::SetupText() const {
    std::string text;
    for (const Group& group : groups()) {
        text += '"' + group.key + "\"\r\n";
        for (const Value& value : group.values) {
            const std::int32_t v = value.get();
            if (value.type == ValueType::Boolean)
                text += v != 0 ? "#TRUE#" : "#FALSE#";
            else
                text += integerText(v);
            text += "\r\n";
        }
    }
    return text;
}

// Gives nothing when the item does not fit the type: 70000 is refused as Integer, whose range ends
// at 32767, but accepted as Long.
std::optional<std::int32_t> SetupFile::convert(const SetupItem& item, ValueType type) {
    switch (type) {
        case ValueType::Boolean:
            // The condition tests whether there is a result, not whether it is true; a stored
            // false must come back as 0 and not as a failure.
            if (const auto b = ItemToBoolean(item)) return *b ? 1 : 0;
            return std::nullopt;
        case ValueType::Integer:
            return ItemToInteger(item, std::numeric_limits<std::int16_t>::min(),
                                 std::numeric_limits<std::int16_t>::max());
        case ValueType::Long:
            break;
    }
    return ItemToInteger(item, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
}

SetupFile::LoadResult SetupFile::ApplySetupText(const std::string& text) {
    const std::vector<SetupItem> items = ReadSetupItems(text);
    const std::vector<Group> all = groups();
    // The whole file first: a file that breaks off or holds a bad value changes nothing.
    std::vector<std::vector<std::int32_t>> values;
    std::vector<std::string> keys;
    // Counts through the items across all groups: one for the key, then one for each value of the
    // group.
    std::size_t next = 0;
    std::string lastKey;
    for (const Group& group : all) {
        // The file ended between two groups, so lastKey still names the last complete group.
        if (next >= items.size()) return {false, lastKey};
        // The key is taken from the file as it stands and serves the messages; it is not what
        // selects the group.
        lastKey = items[next++].text;
        keys.push_back(lastKey);
        std::vector<std::int32_t> groupValues;
        for (const Value& value : group.values) {
            if (next >= items.size()) return {false, lastKey};
            const std::optional<std::int32_t> converted = convert(items[next++], value.type);
            if (!converted || (value.valid && !value.valid(*converted))) return {false, lastKey};
            groupValues.push_back(*converted);
        }
        if (group.valid && !group.valid(groupValues)) return {false, lastKey};
        values.push_back(std::move(groupValues));
    }

    // The snapshot must be complete before the first setter runs, since one control's reaction may
    // alter others.
    std::vector<std::vector<std::int32_t>> before;
    for (const Group& group : all) {
        before.emplace_back();
        for (const Value& value : group.values) before.back().push_back(value.get());
    }
    // Each value goes in through its setter, so that a later group sees the reactions of the
    // earlier ones (scope mode rebuilding the time-base list before the time base is set).
    if (const std::optional<std::size_t> refused = applyValues(all, values)) {
        // All groups are put back, not just those up to the refused one, because reactions may
        // have moved later controls as well. The same file order applies, so modes and maxima
        // again come before the values that depend on them.
        applyValues(all, before);
        return {false, keys[*refused]};
    }
    return {true, lastKey};
}

// Expects values to have the same shape as groups, one number for each Value. Groups before the
// returned index have already been set; undoing them is the caller's task.
std::optional<std::size_t> SetupFile::applyValues(const std::vector<Group>& groups,
                                                  const std::vector<std::vector<std::int32_t>>& values) {
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (std::size_t v = 0; v < groups[g].values.size(); ++v)
            if (!groups[g].values[v].set(values[g][v])) return g;
    }
    return std::nullopt;
}

std::string SetupFile::ShownKey(const std::string& key) {
    constexpr std::size_t kShownCharacters = 60;
    std::string shown;
    for (const char c : key) {
        if (shown.size() == kShownCharacters) break;
        shown += c >= 0x20 && c < 0x7F ? c : '?';
    }
    // The cut keeps the limit: a key of 75 characters shows its first 57 and three dots, 60 in
    // all.
    if (key.size() > kShownCharacters) shown.replace(kShownCharacters - 3, 3, "...");
    return shown;
}

void SetupFile::stopAcquisition() {
    MainPanel& mp = m_prog.MainPanel;
    if (!mp.ScanRunning) return;
    mp.StopScan.Click();
    // If the click leaves the flag set, the scan is ended here directly: flag cleared first, then
    // the command sent over the link.
    if (mp.ScanRunning) {
        mp.ScanRunning = false;
        m_prog.Link.SendCommand(6);
    }
}

void SetupFile::MenuSaveSetup_Click() {
    const auto choice = m_prog.Dlg.SaveFile("Save Setup As", kFilter, 1, "");
    if (!choice || choice->fileName.empty()) return;
    // The extension is settled before the existence test, so the overwrite question concerns the
    // very file that will be written.
    const std::string name = WithExtension(choice->fileName, ".qrx");
    if (FileExists(name) && m_prog.Dlg.MessageBox("File " + name + " already exists! Overwrite?", MessageButtons::YesNo,
                                                  "Warning", MessageIcon::Warning) != MessageResult::Yes)
        return;
    // Comes after the last question, so that cancelling leaves the acquisition running, and before
    // SetupText reads the panel.
    stopAcquisition();
    if (std::string reason; !ReplaceFileContents(name, SetupText(), &reason))
        m_prog.Dlg.MessageBox(WithReason("Setup " + name + " could not be saved!", reason), MessageButtons::Ok,
                              "Cannot save setup file", MessageIcon::Critical);
}

void SetupFile::MenuLoadSetup_Click() {
    const auto choice = m_prog.Dlg.OpenFile("Load Setup", kFilter, 1, "");
    if (!choice || choice->fileName.empty()) return;
    const std::string name = WithExtension(choice->fileName, ".qrx");
    if (!FileExists(name)) {
        m_prog.Dlg.MessageBox("File " + name + " does not exists!", MessageButtons::Ok, "Cannot load setup file",
                              MessageIcon::Critical);
        return;
    }
    stopAcquisition();
    const std::optional<std::string> text = ReadFileText(name, kMaxSetupBytes);
    // An unreadable file yields the default result, not ok and with an empty key, and so ends in
    // the same message as a bad setting.
    const LoadResult result = text ? ApplySetupText(*text) : LoadResult{};
    if (!result.ok) {
        m_prog.Dlg.MessageBox("Problem encountered at or after setting " + ShownKey(result.lastKey) + "!",
                              MessageButtons::Ok, "Cannot load setup file", MessageIcon::Critical);
        return;
    }
    m_prog.Dlg.MessageBox("Setup " + name + " successfully loaded!", MessageButtons::Ok, "Load Setup",
                          MessageIcon::Information);
}

}  // namespace quarnix
