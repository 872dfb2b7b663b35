/*
 * Checks that text settings stored by section and key come back from the file. Each test works on
 * a file in its own temporary directory, so no stored values carry over between tests.
 */
#include "platform/qt/qt_settings.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "support/qt/qt_test_app.h"

namespace quarnix {
namespace {

TEST(QtSettings, ValuesSurviveANewStoreOnTheSameFile) {
    test::QtTestApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("quarnix.ini").toStdString();

    {
        QtSettings settings(path);
        EXPECT_EQ(settings.Get("ComPort", "PortNo"), std::nullopt);
        settings.Set("ComPort", "PortNo", "3");
        // Writing the same key twice must replace the value, so "12" is expected below, not "3".
        settings.Set("ComPort", "PortNo", "12");
        settings.Set("Other", "Text", "a, b = c");
    }
    // The first store was destroyed at the end of the block above, so these values can only come
    // from the file.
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

}  // namespace
}  // namespace quarnix
