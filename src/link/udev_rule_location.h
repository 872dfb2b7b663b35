#pragma once

#include <functional>
#include <string>

namespace quarnix {

// Where this installation keeps its udev rule, which decides what a user types to put it to work.
struct UdevRuleFix {
    enum class Kind {
        Unknown,     // no rule file found: the text gives the rule's lines to paste
        Installed,   // where udev reads it already (a package in /usr)
        Prefix,      // installed below another prefix (cmake --install), which udev does not read
        SourceTree,  // the program runs from its build, beside the source tree
    };
    Kind kind = Kind::Unknown;
    std::string rulePath;
};

// The rule of the program at executablePath: beside it in PREFIX/lib/udev/rules.d when it runs
// from PREFIX/bin, else the source tree's copy (sourceRule, empty for none), else the package's.
UdevRuleFix LocateUdevRule(const std::string& executablePath, const std::string& sourceRule,
                           const std::function<bool(const std::string&)>& fileExists);
// The same with the source tree this program was built from and the real file system.
UdevRuleFix LocateUdevRule(const std::string& executablePath);

// What to do with the rule: the command that installs or reloads it, or its lines to save.
std::string UdevRuleInstruction(const UdevRuleFix& fix);
// The rule's lines without its comments.
std::string UdevRuleLines();

}  // namespace quarnix
