/*
 * Builds the diagnostic report as one string, each section helper appending its own headed block.
 * The system and device parts read the operating system's files and calls, the instrument part
 * reads the values the program holds, and the event log closes the text. Facts that cannot be
 * found mostly become a placeholder such as "unknown" or "(none)", so the report still gets made
 * without an instrument or a readable system file.
 */
#include "diagnostics/diagnostic_report.h"

#include <grp.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "link/quarnix_startup.h"
#include "program.h"

namespace quarnix {

namespace {

void section(std::string& text, const std::string& title) { text += "\n[" + title + "]\n"; }

// Takes the value after "PRETTY_NAME=", which is 12 characters long, and drops the surrounding
// quotes: PRETTY_NAME="Debian" gives Debian. A file that cannot be opened yields no lines and so
// "unknown".
std::string osName(const std::string& osRelease) {
    std::ifstream in(osRelease);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
        std::string value = line.substr(12);
        if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
        return value;
    }
    return "unknown";
}

std::string groupsText() {
    // A size of 0 makes getgroups return the number of groups without writing any; the second call
    // fills the vector. A failure returns -1, which leaves the list empty.
    const int count = getgroups(0, nullptr);
    std::vector<gid_t> ids(static_cast<std::size_t>(std::max(count, 0)));
    if (count > 0) getgroups(count, ids.data());
    std::string text;
    for (gid_t id : ids) {
        // A group id with no entry in the group database gives null and is printed as its number.
        const group* g = getgrgid(id);
        text += (text.empty() ? "" : " ") + (g ? std::string(g->gr_name) : std::to_string(id));
    }
    return text.empty() ? "(none)" : text;
}

void systemSection(std::string& text, const ReportContext& context) {
    section(text, "system");
    utsname name{};
    uname(&name);
    text += "os: " + osName(context.osRelease) + "\n";
    text +=
        std::string("kernel: ") + name.sysname + " " + name.release + " " + name.version + " " + name.machine + "\n";
    text += "groups of this user: " + groupsText() + (geteuid() == 0 ? " (running as root)" : "") + "\n";
}

// Lists each device with its access and lock facts and a verdict, then whether the udev rule is in
// place.
void devicesSection(std::string& text, Program& prog, const ReportContext& context) {
    section(text, "serial devices");
    const auto devices = SerialDevicesPresent(context.folders);
    if (devices.empty()) text += "(none)\n";
    for (const SerialDeviceFacts& d : devices) {
        text += DescribeDevice(d) + "\n";
        text += "  product: " + (d.product.empty() ? std::string("-") : d.product) + "; owner " +
                (d.owner.empty() ? std::string("(no device node)") : d.owner) +
                "; this user may open it: " + (d.userMayOpen ? "yes" : "no") + "\n";
        if (!d.lockHolder.empty()) text += "  lock: " + d.lockHolder + "\n";
        const SerialDevice device{d.path, 0, !d.usbId.empty()};
        // The connected device skips the diagnosis, which is meant for devices not in use by this
        // program. While nothing is connected the empty optional equals no path.
        if (prog.Journal.Device() == d.path) {
            text += "  doctor: the instrument is connected here\n";
        } else if (const auto diagnosis =
                       ConnectionDoctor::Diagnosis(device, prog.Devices.CheckAccess(device),
                                                   prog.Devices.LockHolder(device), prog.Doctor.RuleFix())) {
            text += "  doctor: " + *diagnosis + "\n";
        }
    }
    section(text, "udev rule");
    bool found = false;
    for (const std::string& location : context.ruleLocations) {
        // With an error code exists does not throw; a place that cannot be examined is reported as
        // not there.
        std::error_code error;
        const bool here = std::filesystem::exists(location, error);
        found = found || here;
        text += location + ": " + (here ? "installed" : "not there") + "\n";
    }
    if (!found) text += "the rule is not installed: the device may need root to open\n";
}

void instrumentSection(std::string& text, Program& prog) {
    section(text, "instrument");
    // Both conditions are needed: the link must be up, and the journal must hold a path because it
    // is dereferenced below.
    if (!prog.Link.Connected() || !prog.Journal.Device()) {
        text += "not connected\n";
        return;
    }
    text += "device: " + *prog.Journal.Device() + "\nidentification: " + Quarnix_Startup::kIdentity + "\n";
    text += prog.FirmwareLabel + "\nrecord geometry: block " + std::to_string(prog.BlockLength) + ", record " +
            std::to_string(prog.RecordPoints) + ", valid " + std::to_string(prog.ValidPoints) + "\n";
    const auto& record = prog.LevelCompensation.CompRecord;
    // Word 127, the last of the record, holds the marker. The words are dumped below whether or
    // not it matches.
    const bool marked = record[127] == LevelCompensation::kRecordMarker;
    text += std::string("compensation record (128 words, hex): ") +
            (marked ? "valid marker" : "no valid marker (word 127 is " + std::to_string(record[127]) + ")") + "\n";
    char word[8];
    for (int i = 0; i <= 127; ++i) {
        // The mask keeps the low 16 bits, so a word of -1 prints as ffff. Four digits and the
        // terminator fit the buffer.
        std::snprintf(word, sizeof word, "%04x", static_cast<unsigned>(record[i]) & 0xFFFF);
        text += word;
        // Breaks the line after indexes 15, 31 and so on up to 127, giving 8 rows of 16 words.
        text += (i % 16 == 15) ? "\n" : " ";
    }
}

}  // namespace

// The sections only append, so the order of these calls is the order in the report.
std::string BuildDiagnosticReport(Program& prog, const ReportContext& context) {
    std::string text = "Quarnix II diagnostic report\nmade " + EventLog::UtcNow() + "\n";
    section(text, "program");
    text += "quarnix " + context.programVersion + "\ntoolkit: Qt " + context.toolkitVersion + "\n";
    if (prog.Wire.Recording()) text += "wire recording: on\n";
    systemSection(text, context);
    devicesSection(text, prog, context);
    instrumentSection(text, prog);
    section(text, "events (latest last)");
    if (prog.DiagnosticLog.Entries().empty()) text += "(none)\n";
    for (const EventLog::Entry& entry : prog.DiagnosticLog.Entries()) text += entry.time + " " + entry.text + "\n";
    return text;
}

}  // namespace quarnix
