#include "files/file_access.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "files/file_reason.h"
#include "files/files_fixture.h"

namespace quarnix::test {
namespace {

namespace fs = std::filesystem;

// Makes a listening-free Unix socket file at the path; false when the path is too long for one.
bool makeSocketFile(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.string().size() >= sizeof address.sun_path) return false;
    path.string().copy(address.sun_path, sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) ::close(fd);
    return bound;
}

class ReplaceFileTest : public FilesTest {};

// What the safe write does with each kind of target: replaces regular files (keeping their
// permissions), creates missing ones, and refuses everything that is not a regular file, leaving
// it as it was and no temporary file behind.
TEST_F(ReplaceFileTest, EachKindOfTarget) {
    struct Case {
        const char* name;
        std::function<std::string()> make;  // makes the target, returns the name to write to
        bool written;
        const char* reason;  // what the refusal says
        std::function<void(const std::string&)> check;
    };
    const Case cases[] = {
        {"regular file keeps its permissions",
         [&] {
             writeFile(path("old.csv"), "precious");
             fs::permissions(path("old.csv"), fs::perms(0640));
             return path("old.csv");
         },
         true, "", [&](const std::string& target) { EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640)); }},
        {"missing file is created", [&] { return path("new.csv"); }, true, "", nullptr},
        {"odd characters", [&] { return path("-ä ü 'x' \"y\" $HOME;*?%20.csv"); }, true, "", nullptr},
        {"dangling link creates what it names",
         [&] {
             fs::create_symlink(path("linked.csv"), path("link.csv"));
             return path("link.csv");
         },
         true, "",
         [&](const std::string& target) {
             EXPECT_TRUE(fs::is_symlink(target));
             EXPECT_EQ(readFile(path("linked.csv")), "new contents");
         }},
        {"directory",
         [&] {
             fs::create_directory(path("folder.csv"));
             return path("folder.csv");
         },
         false, "it is a folder", [&](const std::string& target) { EXPECT_TRUE(fs::is_empty(target)); }},
        {"FIFO",
         [&] {
             EXPECT_EQ(::mkfifo(path("pipe.csv").c_str(), 0600), 0);
             return path("pipe.csv");
         },
         false, "it is a FIFO", [&](const std::string& target) { EXPECT_TRUE(fs::is_fifo(target)); }},
        {"link to a FIFO",
         [&] {
             EXPECT_EQ(::mkfifo(path("pipe2").c_str(), 0600), 0);
             fs::create_symlink(path("pipe2"), path("pipelink.csv"));
             return path("pipelink.csv");
         },
         false, "it is a FIFO",
         [&](const std::string& target) {
             EXPECT_TRUE(fs::is_symlink(target));
             EXPECT_TRUE(fs::is_fifo(path("pipe2")));
         }},
        {"socket",
         [&] {
             EXPECT_TRUE(makeSocketFile(path("sock")));
             return path("sock");
         },
         false, "it is a socket", [&](const std::string& target) { EXPECT_TRUE(fs::is_socket(target)); }},
        {"missing folder", [&] { return path("nowhere/x.csv"); }, false, "the folder does not exist", nullptr},
        {"name too long", [&] { return path(std::string(300, 'n') + ".csv"); }, false, "the name is too long", nullptr},
        {"a file where a folder should be",
         [&] {
             writeFile(path("plain"), "x");
             return path("plain/x.csv");
         },
         false, "a part of the path is not a folder", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string target = c.make();
        const auto before = folderContents();
        std::string reason = "not set";
        EXPECT_EQ(ReplaceFileContents(target, "new contents", &reason), c.written);
        EXPECT_EQ(reason, c.reason);
        if (c.written) {
            EXPECT_EQ(readFile(target), "new contents");
        } else {
            EXPECT_EQ(folderContents().size(), before.size()) << "a temporary file was left behind";
        }
        if (c.check) c.check(target);
    }
}

// Folder permissions do not bind root, so as root the write is tried as the nobody user.
TEST_F(ReplaceFileTest, AReadOnlyFolderKeepsItsFile) {
    writeFile(path("old.csv"), "precious");
    fs::permissions(dir, fs::perms(0555));
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(::seteuid(65534), 0);
    }
    std::string reason;
    const bool written = ReplaceFileContents(path("old.csv"), "new contents", &reason);
    if (asRoot) {
        ASSERT_EQ(::seteuid(0), 0);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(reason, "permission denied");
    fs::permissions(dir, fs::perms(0700));
    EXPECT_EQ(readFile(path("old.csv")), "precious");
    EXPECT_EQ(folderContents().size(), 1u);
}

// Through the menu: saving a setup onto a FIFO says it could not be saved and leaves the FIFO.
TEST_F(ReplaceFileTest, SavingASetupOntoAFifoIsRefused) {
    ASSERT_EQ(::mkfifo(path("pipe.qrx").c_str(), 0600), 0);
    rig.dialogs.ExpectSaveFile(FileChoice{path("pipe.qrx")});
    rig.dialogs.ExpectMessage("Setup " + path("pipe.qrx") + " could not be saved!\nReason: it is a FIFO.",
                              MessageResult::Ok, "Cannot save setup file");
    mp.MenuSaveSetup->Invoke();
    EXPECT_TRUE(fs::is_fifo(path("pipe.qrx")));
    EXPECT_EQ(folderContents(), std::vector<std::string>{"pipe.qrx"});
}

// The system's reasons that a test cannot bring on (a full disk, a read-only disk) in plain words.
TEST(FileReason, ErrorsInPlainWords) {
    const std::pair<int, const char*> cases[] = {
        {ENOSPC, "no space left on the disk"},
        {EDQUOT, "no space left on the disk"},
        {EROFS, "the disk is read-only"},
        {EACCES, "permission denied"},
        {EPERM, "permission denied"},
        {EIO, "the disk reported an input/output error"},
        {EISDIR, "it is a folder"},
        {ENXIO, "it is a device"},
        {0, ""},
    };
    for (const auto& [error, text] : cases) EXPECT_EQ(ReasonForError(error, "/x"), text) << error;
    EXPECT_EQ(ReasonForKind(fs::file_type::character), "it is a device");
    EXPECT_EQ(WithReason("Setup x could not be saved!", "it is a FIFO"),
              "Setup x could not be saved!\nReason: it is a FIFO.");
    EXPECT_EQ(WithReason("Setup x could not be saved!", ""), "Setup x could not be saved!");
}

// Reading: a FIFO is refused at once instead of waiting for a writer.
TEST_F(ReplaceFileTest, ReadingSaysWhyItCouldNot) {
    ASSERT_EQ(::mkfifo(path("pipe.qrx").c_str(), 0600), 0);
    fs::create_directory(path("folder.qrx"));
    const std::pair<std::string, const char*> cases[] = {
        {path("pipe.qrx"), "it is a FIFO"},
        {path("folder.qrx"), "it is a folder"},
        {path("nowhere/x.qrx"), "the folder does not exist"},
        {path("missing.qrx"), "no such file or folder"},
    };
    for (const auto& [name, text] : cases) {
        std::string reason;
        EXPECT_FALSE(ReadFileText(name, 100, &reason)) << name;
        EXPECT_EQ(reason, text) << name;
    }
}

}  // namespace
}  // namespace quarnix::test
