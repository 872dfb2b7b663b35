#include "platform/qt/window_position.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "gui_test_app.h"
#include "support/memory_settings.h"

namespace quarnix {
namespace {

// The main window comes back where the user left it, but never off every screen.
TEST(WindowPosition, ComesBackWhereItWasLeftUnlessNoScreenShowsIt) {
    test::guiTestApp();
    test::MemorySettings settings;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint left = screen.topLeft() + QPoint(123, 45);
    {
        QWidget window;
        window.setObjectName(QStringLiteral("MainPanel"));
        window.move(left);
        SaveWindowPosition(window, settings);
    }
    struct Case {
        const char* name;
        std::optional<std::string> saved;  // nothing: as saved above
        QPoint expected;
    };
    // Differs from the saved point, so a restore that does nothing can be told from one that
    // worked.
    const QPoint untouched = screen.topLeft() + QPoint(7, 9);
    // Well-formed text for a point off the primary screen: a right edge of 1919 gives "6919,10".
    // Here the place is refused, not the format.
    const std::string farAway = std::to_string(screen.right() + 5000) + ",10";
    const Case cases[] = {
        {"as left", std::nullopt, left},
        {"monitor gone", farAway, untouched},
        {"garbage", std::string("12;x"), untouched},
        {"one number", std::string("12"), untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::MemorySettings store = settings;
        if (c.saved) store.Set("Window", "MainPanel.Position", *c.saved);
        QWidget window;
        window.setObjectName(QStringLiteral("MainPanel"));
        window.move(untouched);
        RestoreWindowPosition(window, store);
        EXPECT_EQ(window.pos(), c.expected);
    }
}

// A window that can be resized comes back at its size, within the screen, and maximised when it
// was left maximised, at the size it had before.
TEST(WindowPosition, KeepsTheSizeAndTheMaximisedState) {
    test::guiTestApp();
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    const QSize normal(screen.width() / 2, screen.height() / 2);
    for (const bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "normal");
        test::MemorySettings settings;
        {
            QWidget window;
            window.setObjectName(QStringLiteral("MainPanel"));
            window.resize(normal);
            window.show();
            if (maximised) window.showMaximized();
            QApplication::processEvents();
            SaveWindowPosition(window, settings);
        }
        EXPECT_EQ(settings.Get("Window", "MainPanel.Size"),
                  std::to_string(normal.width()) + "," + std::to_string(normal.height()));
        QWidget window;
        window.setObjectName(QStringLiteral("MainPanel"));
        window.show();
        RestoreWindowPosition(window, settings);
        QApplication::processEvents();
        EXPECT_EQ(window.isMaximized(), maximised);
        if (!maximised) EXPECT_EQ(window.size(), normal);
    }
    // Larger than any screen now (a smaller monitor): fitted to the screen.
    test::MemorySettings settings;
    settings.Set("Window", "MainPanel.Size", "20000,20000");
    QWidget window;
    window.setObjectName(QStringLiteral("MainPanel"));
    window.show();
    RestoreWindowPosition(window, settings);
    EXPECT_LE(window.width(), screen.width());
    EXPECT_LE(window.height(), screen.height());
}

}  // namespace
}  // namespace quarnix
