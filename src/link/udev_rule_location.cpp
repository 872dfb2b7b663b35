/*
 * Works out where the program's udev rule file can be found and turns that into the instruction
 * shown to the user. The search takes the executable's install prefix first, then the source tree,
 * then the packaged path, and the first existing file wins. The kind it returns picks the wording:
 * reload only, copy and reload, or save the printed rule lines by hand.
 */
#include "link/udev_rule_location.h"

#include <filesystem>
#include <sstream>

#include "link/udev_rule_text.h"

namespace quarnix {

namespace {

constexpr char kRuleName[] = "70-quarnix.rules";
constexpr char kPackagedRule[] = "/usr/lib/udev/rules.d/70-quarnix.rules";
constexpr char kReload[] = "sudo udevadm control --reload";

// Prefixes whose lib/udev/rules.d udev reads.
bool udevReads(const std::filesystem::path& prefix) { return prefix == "/usr" || prefix == "/"; }

}  // namespace

UdevRuleFix LocateUdevRule(const std::string& executablePath, const std::string& sourceRule,
                           const std::function<bool(const std::string&)>& fileExists) {
    namespace fs = std::filesystem;
    // Purely textual: "/opt/q/bin/../bin/app" becomes "/opt/q/bin/app", but symbolic links are not
    // resolved.
    const fs::path binary = fs::path(executablePath).lexically_normal();
    if (binary.parent_path().filename() == "bin") {
        // "/usr/bin/app" gives prefix "/usr" and kind Installed; "/opt/q/bin/app" gives "/opt/q",
        // whose rule still has to be copied.
        const fs::path prefix = binary.parent_path().parent_path();
        const std::string rule = (prefix / "lib/udev/rules.d" / kRuleName).string();
        if (fileExists(rule))
            return {udevReads(prefix) ? UdevRuleFix::Kind::Installed : UdevRuleFix::Kind::Prefix, rule};
    }
    if (!sourceRule.empty() && fileExists(sourceRule)) return {UdevRuleFix::Kind::SourceTree, sourceRule};
    if (fileExists(kPackagedRule)) return {UdevRuleFix::Kind::Installed, kPackagedRule};
    return {};
}

UdevRuleFix LocateUdevRule(const std::string& executablePath) {
    return LocateUdevRule(executablePath, generated::kSourceTreeRule, [](const std::string& path) {
        std::error_code ec;
        // With the error code, a path that cannot be examined counts as absent instead of
        // throwing.
        return std::filesystem::is_regular_file(path, ec);
    });
}

std::string UdevRuleLines() {
    std::istringstream text(generated::kUdevRuleText);
    std::string lines;
    for (std::string line; std::getline(text, line);) {
        // Only a '#' in the first column marks a comment; an indented one is kept.
        if (!line.empty() && line[0] != '#') lines += "    " + line + "\n";
    }
    return lines;
}

std::string UdevRuleInstruction(const UdevRuleFix& fix) {
    switch (fix.kind) {
        case UdevRuleFix::Kind::Installed:
            return "It is installed as " + fix.rulePath +
                   "; if the oscilloscope was plugged in before that, reload the rules with\n    " + kReload +
                   " && sudo udevadm trigger --action=add --subsystem-match=tty\nor plug the oscilloscope in again.";
        case UdevRuleFix::Kind::Prefix:
        case UdevRuleFix::Kind::SourceTree:
            return "Install it with\n    sudo cp " + fix.rulePath + " /etc/udev/rules.d/ && " + kReload +
                   "\nand plug the oscilloscope in again.";
        // With no file to copy from, the text below carries the rule itself.
        case UdevRuleFix::Kind::Unknown:
            break;
    }
    return std::string("Save these lines as /etc/udev/rules.d/") + kRuleName + ":\n" + UdevRuleLines() + "then run " +
           kReload + " and plug the oscilloscope in again.";
}

}  // namespace quarnix
