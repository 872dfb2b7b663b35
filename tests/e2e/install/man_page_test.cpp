// The manual pages in packaging/linux/man document the options each program's --help lists (and
// each subcommand's, such as quarnix capture), no more and no fewer, and format without a warning
// from man (as the package's lintian check requires). A failure names the option, the page and
// the section to change.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string buildDir() {
    const std::string path = QUARNIX_EMULATOR_PATH;
    return path.substr(0, path.rfind("/emulator/"));
}

struct Output {
    int exitCode = -1;
    std::string text;
};

// Standard output (and error, with "2>&1" in the command) of a shell command.
Output capture(const std::string& command) {
    Output out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.text.append(buffer, n);
    const int status = pclose(pipe);
    out.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every -x or --name that starts a word, as in "-h, --help", "[--seed N]" or "(--link PATH)".
std::set<std::string> optionsIn(const std::string& text) {
    static const std::regex option(R"((?:^|[\s\[(|,])(--?[A-Za-z][A-Za-z0-9-]*))");
    std::set<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it) found.insert((*it)[1]);
    return found;
}

// A roff line as a reader sees its words: "\-" is a dash, font changes and quotes vanish.
std::string plainRoff(std::string line) {
    line = std::regex_replace(line, std::regex(R"(\\f[BIRP])"), "");
    line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
    line = std::regex_replace(line, std::regex(R"(")"), " ");
    return line;
}

// The options the page documents: the tag lines (after .TP or .TQ) of the section with this title.
std::set<std::string> documentedOptions(const std::string& page, const std::string& section) {
    std::istringstream lines(page);
    std::set<std::string> found;
    bool inSection = false;
    bool tagNext = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(".SH", 0) == 0) {
            inSection = std::regex_replace(line.substr(3), std::regex(R"(^\s+|"|\s+$)"), "") == section;
            continue;
        }
        if (!inSection) continue;
        if (line == ".TP" || line == ".TQ") {
            tagNext = true;
            continue;
        }
        if (tagNext) {
            const std::set<std::string> tag = optionsIn(plainRoff(line));
            found.insert(tag.begin(), tag.end());
        }
        tagNext = false;
    }
    return found;
}

bool hasSection(const std::string& page, const std::string& section) {
    return std::regex_search(page, std::regex("(^|\n)\\.SH \"?" + section + "\"?\n"));
}

// The subcommands a help text points to, as in "quarnix capture --help".
std::vector<std::string> subcommandsIn(const std::string& program, const std::string& help) {
    const std::regex pointer(std::regex_replace(program, std::regex("-"), "\\-") + " ([a-z][a-z0-9-]*) --help");
    std::vector<std::string> found;
    for (std::sregex_iterator it(help.begin(), help.end(), pointer), end; it != end; ++it) found.push_back((*it)[1]);
    return found;
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

struct ManualPage {
    std::string program;
    std::string binary;
};

const ManualPage kPages[] = {{"quarnix", buildDir() + "/app/quarnix"}, {"quarnix-emulator", QUARNIX_EMULATOR_PATH}};

// The options a help text lists as its own: "quarnix-emulator --replay" in quarnix's help names
// the other program's option, not one of quarnix's.
std::set<std::string> listedOptions(const ManualPage& page, const std::string& help) {
    std::string own = help;
    for (const ManualPage& other : kPages) {
        if (other.program == page.program) continue;
        const std::string name = std::regex_replace(other.program, std::regex("-"), "\\-");
        own = std::regex_replace(own, std::regex("(^|[^A-Za-z0-9_-])" + name + "( --?[A-Za-z][A-Za-z0-9-]*)+"), "$1");
    }
    return optionsIn(own);
}

std::string pageName(const ManualPage& page) { return "packaging/linux/man/" + page.program + ".1"; }

fs::path pagePath(const ManualPage& page) { return fs::path(QUARNIX_SOURCE_DIR) / pageName(page); }

// One command line's --help against one section of the page, both ways.
void expectSameOptions(const ManualPage& page, const std::string& command, const std::string& section) {
    SCOPED_TRACE(command);
    const Output help = capture("env -u DISPLAY -u WAYLAND_DISPLAY " + page.binary +
                                command.substr(page.program.size()) + " --help 2>&1");
    ASSERT_EQ(help.exitCode, 0) << help.text;
    const std::set<std::string> listed = listedOptions(page, help.text);
    ASSERT_FALSE(listed.empty()) << help.text;
    const std::string pageText = readFile(pagePath(page));
    ASSERT_TRUE(hasSection(pageText, section)) << pageName(page) << " has no section .SH " << section << " for "
                                               << command << " --help: add one, a .TP entry per option";
    const std::set<std::string> documented = documentedOptions(pageText, section);
    for (const std::string& option : listed)
        EXPECT_TRUE(documented.count(option)) << command << " --help lists " << option << ", which " << pageName(page)
                                              << " does not document: add a .TP entry for it under .SH " << section;
    for (const std::string& option : documented)
        EXPECT_TRUE(listed.count(option))
            << pageName(page) << " documents " << option << " under .SH " << section << ", which " << command
            << " --help does not list: remove its entry, or list the option in --help";
}

// Each program's options under OPTIONS; a subcommand its --help points to ("quarnix capture
// --help") has its own under "CAPTURE OPTIONS".
TEST(ManPage, ListsTheOptionsOfHelp) {
    for (const ManualPage& page : kPages) {
        expectSameOptions(page, page.program, "OPTIONS");
        const Output help = capture("env -u DISPLAY -u WAYLAND_DISPLAY " + page.binary + " --help");
        for (const std::string& subcommand : subcommandsIn(page.program, help.text))
            expectSameOptions(page, page.program + " " + subcommand, upper(subcommand) + " OPTIONS");
    }
}

TEST(ManPage, FormatsWithoutAWarning) {
    for (const ManualPage& page : kPages) {
        ASSERT_TRUE(fs::is_regular_file(pagePath(page))) << pagePath(page);
        const Output man = capture("LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z '" +
                                   pagePath(page).string() + "' 2>&1 >/dev/null");
        EXPECT_EQ(man.exitCode, 0) << pageName(page);
        EXPECT_EQ(man.text, "") << pageName(page);
    }
}

}  // namespace
