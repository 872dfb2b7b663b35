#include "platform/qt/qt_surface.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gui_test_app.h"

namespace quarnix {
namespace {

constexpr Color kInk = Rgb(255, 0, 0);
constexpr Color kPaper = kWindowBackground;

// The plot's surface: 8175 × 7575 twips, 545 × 505 pixels at 96 dpi.
class QtSurfaceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::guiTestApp(); }

    bool inked(int x, int y) { return surface.image().pixel(x, y) == qRgb(kInk.r, kInk.g, kInk.b); }
    // The inked rows of column x between y0 and y1.
    std::vector<int> inkedRows(int x, int y0, int y1) {
        std::vector<int> rows;
        for (int y = y0; y <= y1; ++y)
            if (inked(x, y)) rows.push_back(y);
        return rows;
    }
    // Pixel by pixel, the inked pattern of row y from x0 to x1 ("#" inked, "." not).
    std::string rowPattern(int y, int x0, int x1) {
        std::string pattern;
        for (int x = x0; x <= x1; ++x) pattern += inked(x, y) ? '#' : '.';
        return pattern;
    }

    QtSurface surface{8175, 7575};
};

TEST_F(QtSurfaceTest, ImageHasTheLogicalSizeInPixels) {
    surface.Clear(kPaper);
    EXPECT_EQ(surface.image().size(), QSize(545, 505));
    EXPECT_DOUBLE_EQ(surface.Width(), 8175);
}

TEST_F(QtSurfaceTest, SolidThreePixelLineCoversThreeRows) {
    // Both drawing paths: a line through QPainter and a polyline through the pixel writer.
    const std::vector<std::function<void()>> draws = {
        [&] { surface.Line(150, 300, 1500, 300, kInk); },
        [&] {
            surface.Polyline({{150, 300}, {900, 300}, {1500, 300}}, kInk);
        },
    };
    for (std::size_t i = 0; i < draws.size(); ++i) {
        SCOPED_TRACE(i);
        surface.Clear(kPaper);
        surface.SetPen(3, PenStyle::Solid);
        draws[i]();
        surface.Commit();
        EXPECT_EQ(inkedRows(50, 10, 30), (std::vector<int>{19, 20, 21}));
        EXPECT_TRUE(inked(12, 20));
        EXPECT_TRUE(inked(98, 20));
        EXPECT_FALSE(inked(5, 20));
        EXPECT_FALSE(inked(105, 20));
    }
}

TEST_F(QtSurfaceTest, SteepThickPolylineSpreadsAcrossColumns) {
    surface.Clear(kPaper);
    surface.SetPen(3, PenStyle::Solid);
    surface.Polyline({{1500, 150}, {1500, 1500}}, kInk);
    std::string row = rowPattern(50, 96, 104);
    EXPECT_EQ(row, "...###...");
}

TEST_F(QtSurfaceTest, DottedLineIsSinglePixelDotsOnItsRow) {
    surface.Clear(kPaper);
    surface.SetPen(1, PenStyle::Dot);
    surface.Line(150, 300, 3150, 300, kInk);
    const std::string row = rowPattern(20, 10, 209);
    const auto dots = std::count(row.begin(), row.end(), '#');
    EXPECT_GT(dots, 40) << row;
    EXPECT_LT(dots, 110) << row;
    EXPECT_EQ(row.find("##"), std::string::npos) << "dots, not dashes: " << row;
    EXPECT_EQ(rowPattern(19, 10, 209).find('#'), std::string::npos);
    EXPECT_EQ(rowPattern(21, 10, 209).find('#'), std::string::npos);
}

TEST_F(QtSurfaceTest, DashDotDotLineHasDashesAndDots) {
    surface.Clear(kPaper);
    surface.SetPen(1, PenStyle::DashDotDot);
    surface.Line(150, 300, 3150, 300, kInk);
    const std::string row = rowPattern(20, 10, 209);
    EXPECT_NE(row.find("###"), std::string::npos) << row;
    EXPECT_NE(row.find(".#."), std::string::npos) << row;
}

TEST_F(QtSurfaceTest, CircleOutlineLandsOnItsRadius) {
    // Centre (200, 200), radius 40 pixels.
    surface.Clear(kPaper);
    surface.SetPen(1, PenStyle::Solid);
    surface.Circle(3000, 3000, 600, kInk);
    for (auto [x, y] : {std::pair{240, 200}, {160, 200}, {200, 160}, {200, 240}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_TRUE(inked(x, y) || inked(x - 1, y) || inked(x, y - 1));
    }
    EXPECT_FALSE(inked(200, 200));
    EXPECT_FALSE(inked(230, 200));
    EXPECT_FALSE(inked(245, 200));
}

TEST_F(QtSurfaceTest, DotsAreSmallCircleOutlines) {
    surface.Clear(kPaper);
    surface.SetPen(1, PenStyle::Solid);
    // Radius 45 twips = 3 pixels, around (100, 100) and (300, 50).
    surface.Dots({{1500, 1500}, {4500, 750}}, 45, kInk);
    for (auto [cx, cy] : {std::pair{100, 100}, {300, 50}}) {
        EXPECT_FALSE(inked(cx, cy));
        EXPECT_TRUE(inked(cx + 3, cy) || inked(cx + 2, cy));
        EXPECT_TRUE(inked(cx, cy - 3) || inked(cx, cy - 2));
        EXPECT_FALSE(inked(cx + 6, cy));
    }
}

TEST_F(QtSurfaceTest, DrawingOffTheEdgeIsClipped) {
    surface.Clear(kPaper);
    surface.SetPen(3, PenStyle::Solid);
    surface.Polyline({{-1e7, 300}, {1e7, 300}}, kInk);
    surface.Dots({{-100, -100}, {8175, 7575}}, 45, kInk);
    EXPECT_TRUE(inked(0, 20));
    EXPECT_TRUE(inked(544, 20));
}

TEST_F(QtSurfaceTest, HiDpiImageKeepsLogicalPenWidths) {
    surface.setDeviceGeometry(QSize(545, 505), 2);
    surface.Clear(kPaper);
    EXPECT_EQ(surface.image().size(), QSize(1090, 1010));
    surface.SetPen(3, PenStyle::Solid);
    surface.Polyline({{150, 300}, {1500, 300}}, kInk);
    // y = 20 logical pixels is 40 device pixels; 3 logical pixels are 6 device ones.
    const std::vector<int> rows = inkedRows(100, 30, 50);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_LE(rows.front(), 40);
    EXPECT_GE(rows.back(), 40);
}

TEST_F(QtSurfaceTest, HiDpiDotsAndCirclesKeepTheirLogicalSize) {
    surface.setDeviceGeometry(QSize(545, 505), 2);
    surface.Clear(kPaper);
    surface.SetPen(1, PenStyle::Dot);
    surface.Line(150, 300, 3150, 300, kInk);
    // A logical pixel is a 2 x 2 block: the dots are pairs on rows 40 and 41, nothing around them.
    for (int y : {40, 41}) {
        const std::string row = rowPattern(y, 20, 419);
        EXPECT_NE(row.find(".##."), std::string::npos) << row;
        EXPECT_EQ(row.find("###"), std::string::npos) << "dots, not dashes: " << row;
    }
    EXPECT_EQ(rowPattern(39, 20, 419).find('#'), std::string::npos);
    EXPECT_EQ(rowPattern(42, 20, 419).find('#'), std::string::npos);

    // Centre (200, 200) and radius 40 logical pixels: (400, 400) and 80 device pixels.
    surface.Clear(kPaper);
    surface.SetPen(1, PenStyle::Solid);
    surface.Circle(3000, 3000, 600, kInk);
    for (auto [x, y] : {std::pair{480, 400}, {320, 400}, {400, 320}, {400, 480}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_TRUE(inked(x, y) || inked(x - 1, y) || inked(x, y - 1));
    }
    EXPECT_FALSE(inked(400, 400));
    EXPECT_FALSE(inked(470, 400));
    EXPECT_FALSE(inked(484, 400));

    // Both drawing paths put a line on the same device rows.
    surface.Clear(kPaper);
    surface.SetPen(3, PenStyle::Solid);
    surface.Line(150, 300, 1500, 300, kInk);
    surface.Polyline({{150, 1500}, {1500, 1500}}, kInk);
    EXPECT_EQ(inkedRows(100, 30, 50), (std::vector<int>{38, 39, 40, 41, 42, 43}));
    EXPECT_EQ(inkedRows(100, 190, 210), (std::vector<int>{198, 199, 200, 201, 202, 203}));
}

TEST_F(QtSurfaceTest, CommitAsksForARepaintAndClearStartsOver) {
    int repaints = 0;
    surface.setRepaint([&] { ++repaints; });
    surface.SetPen(1, PenStyle::Solid);
    surface.Point(150, 150, kInk);
    surface.Commit();
    EXPECT_EQ(repaints, 1);
    EXPECT_TRUE(inked(10, 10));
    surface.Clear(kPaper);
    EXPECT_FALSE(inked(10, 10));
}

}  // namespace
}  // namespace quarnix
