/*
 * Exercises a settings store that keeps text under a group and a key in a file. Values go in
 * through Set and come back through Get, which yields std::nullopt for a pair that was not stored.
 * Each test works in its own temporary directory, so no test sees another's values. The last one
 * gives the store paths it cannot use as a file and expects it to work from memory.
 */
#include "platform/qt/qt_settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <future>

#include "support/qt/qt_test_app.h"

namespace quarnix {
namespace {

TEST(QtSettings, ValuesSurviveANewStoreOnTheSameFile) {
    test::QtTestApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("quarnix.ini").toStdString();

    {
        // The inner scope destroys this store before the second one opens the same path.
        QtSettings settings(path);
        EXPECT_EQ(settings.Get("ComPort", "PortNo"), std::nullopt);
        settings.Set("ComPort", "PortNo", "3");
        settings.Set("ComPort", "PortNo", "12");
        // In INI text a comma separates list items and = ends a key, so this string comes back
        // whole only if the store quotes or escapes it.
        settings.Set("Other", "Text", "a, b = c");
    }
    QtSettings reopened(path);
    EXPECT_EQ(reopened.Get("ComPort", "PortNo"), "12");
    EXPECT_EQ(reopened.Get("Other", "Text"), "a, b = c");
    EXPECT_EQ(reopened.Get("ComPort", "Missing"), std::nullopt);
    EXPECT_EQ(reopened.Get("Missing", "PortNo"), std::nullopt);
}

TEST(QtSettings, EmptyTextIsAValueNotAnAbsence) {
    test::QtTestApp();
    QTemporaryDir dir;
    QtSettings settings(dir.filePath("quarnix.ini").toStdString());
    settings.Set("ComPort", "PortNo", "");
    EXPECT_EQ(settings.Get("ComPort", "PortNo"), "");
}

TEST(QtSettings, AFileThatIsNotARegularFileIsLeftAloneAndTheValuesLiveInMemory) {
    test::QtTestApp();
    QTemporaryDir dir;
    const std::string fifo = dir.filePath("fifo.ini").toStdString();
    const std::string folder = dir.filePath("folder.ini").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(folder);
    for (const std::string& path : {fifo, folder}) {
        SCOPED_TRACE(path);
        // Bounded: a store that opened the FIFO would wait for a writer for ever.
        auto used = std::async(std::launch::async, [path] {
            QtSettings settings(path);
            const bool startedEmpty = !settings.Get("ComPort", "PortNo");
            settings.Set("ComPort", "PortNo", "4");
            return startedEmpty && settings.Ignored() && settings.Get("ComPort", "PortNo") == "4";
        });
        if (used.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // A writer that comes and goes lets the blocked open return, so the test ends.
            ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
            ADD_FAILURE() << "the store waited in the FIFO's open";
        }
        EXPECT_TRUE(used.get());
    }
    // A save that writes a new file and renames it over the path would replace the FIFO, so its
    // type is checked afterwards.
    struct stat status {};
    ASSERT_EQ(::stat(fifo.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "still the FIFO";
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

}  // namespace
}  // namespace quarnix
