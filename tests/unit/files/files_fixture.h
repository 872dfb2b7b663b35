/*
 * Gives file tests a Program on test doubles, a folder of their own and helpers to write, read and
 * list files in it; a second class changes the decimal sign for a scope. The constructor makes the
 * folder before the test body runs. The destructor removes it and fails the test if a scripted
 * dialog is left over, so a test queues exactly the dialogs it expects.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "program.h"
#include "support/program_rig.h"
#include "support/recording_surface.h"

namespace quarnix::test {

// A fresh Program on test doubles with the main window initialised (no instrument), and an
// empty folder for the files a test writes.
class FilesTest : public ::testing::Test {
protected:
    FilesTest() {
        mp.Plot_Display.AttachSurface(&surface);
        mp.Init();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Process id, suite and test name keep tests that run at the same time apart. What an
        // earlier run left under the same name is removed next.
        dir = std::filesystem::temp_directory_path() /
              ("quarnix-files-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~FilesTest() override {
        std::error_code ec;
        // The error_code overload reports failure without throwing, as a destructor must not
        // throw.
        std::filesystem::remove_all(dir, ec);
        EXPECT_TRUE(rig.dialogs.AllUsed()) << "a scripted dialog was not shown";
    }

    std::string path(const std::string& name) const { return (dir / name).string(); }

    // A file that cannot be opened reads as an empty string.
    static std::string readFile(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void writeFile(const std::string& name, const std::string& text) {
        std::ofstream(name, std::ios::binary) << text;
    }
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> result;
        std::size_t start = 0;
        // A final CR LF adds no empty line: "a\r\nb\r\n" gives "a" and "b". A last line without an
        // ending is kept.
        while (start < text.size()) {
            std::size_t end = text.find("\r\n", start);
            if (end == std::string::npos) end = text.size();
            result.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        return result;
    }
    std::vector<std::string> folderContents() const {
        std::vector<std::string> names;
        // The order is unspecified, so sort before comparing several names.
        for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
        return names;
    }

    // Must stay ahead of prog and mp, which are bound through it in order of declaration.
    ProgramRig rig;
    Program& prog = rig.prog();
    MainPanel& mp = prog.MainPanel;
    RecordingSurface surface;
    std::filesystem::path dir;
};

// Switches LC_NUMERIC to a locale with a decimal comma for the lifetime of the object (building
// one in a temporary folder when none is installed); ok() is false when that is impossible.
class CommaLocale {
public:
    // Copies the name, because later setlocale calls may overwrite the string returned.
    CommaLocale() : m_saved(std::setlocale(LC_NUMERIC, nullptr)) {
        if (tryLocale()) return;
        const std::string folder = std::filesystem::temp_directory_path() / "quarnix-locales";
        std::filesystem::create_directories(folder);
        const std::string command = "localedef -i de_DE -f UTF-8 " + folder + "/de_DE.UTF-8 >/dev/null 2>&1";
        // A locale built earlier is reused. If localedef fails, m_ok is still false from the first
        // try.
        if (!std::filesystem::exists(folder + "/de_DE.UTF-8") && std::system(command.c_str()) != 0) return;
        ::setenv("LOCPATH", folder.c_str(), 1);
        tryLocale();
    }
    ~CommaLocale() { std::setlocale(LC_NUMERIC, m_saved.c_str()); }
    bool ok() const { return m_ok; }

private:
    bool tryLocale() {
        // The decimal sign is looked at after a successful switch; a locale without a comma counts
        // as failure.
        m_ok = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr && std::localeconv()->decimal_point[0] == ',';
        return m_ok;
    }
    std::string m_saved;
    bool m_ok = false;
};

}  // namespace quarnix::test
