#pragma once

#include <string>
#include <vector>

#include "diagnostics/serial_device_facts.h"

namespace quarnix {

class Program;

// What the report's caller knows and the core does not: the toolkit, where this installation's
// udev rule would be, and the system's folders.
struct ReportContext {
    std::string programVersion;
    std::string toolkitVersion;
    // The places the udev rule may be installed, most specific first.
    std::vector<std::string> ruleLocations;
    std::string osRelease = "/etc/os-release";
    SystemFolders folders;
};

// Help > "Save Diagnostic Report..." and `quarnix --diagnose`: a plain-text report a user can
// attach to a problem: versions, system, the serial devices and whether this user may open them,
// the udev rule, the user's groups, the connection doctor's verdict, the instrument and its
// compensation record when connected, and the recent event log. It names no user and no home
// folder.
std::string BuildDiagnosticReport(Program& prog, const ReportContext& context);

}  // namespace quarnix
