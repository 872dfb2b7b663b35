#include "platform/qt/qt_surface.h"

#include <gtest/gtest.h>

#include <QRegion>
#include <QScreen>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "gui_test_app.h"
#include "platform/qt/picture_widget.h"
#include "platform/ui/form.h"
#include "platform/ui/picture_box.h"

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

    // Points no pixel can hold (an empty sample, an overflowed scale) lose only their segments.
    surface.Clear(kPaper);
    surface.SetPen(1, PenStyle::Solid);
    surface.Polyline({{600, 3000}, {std::nan(""), 3000}, {1500, 1e300}, {3000, 3000}, {4500, 3000}}, kInk);
    EXPECT_TRUE(inked(250, 200));
    EXPECT_FALSE(inked(50, 200));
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

TEST_F(QtSurfaceTest, ChangesAFewTilesApartAreRepaintedTogetherFarOnesApart) {
    surface.Clear(kPaper);
    surface.Commit();
    static_cast<void>(surface.takeDamage());
    surface.SetPen(1, PenStyle::Solid);
    // 16-pixel tiles: row 100 is changed in tiles 0 and 3, row 300 in tiles 0 and 10.
    for (const auto& [x, y] : {std::pair{8, 100}, {56, 100}, {8, 300}, {168, 300}}) surface.Point(x * 15, y * 15, kInk);
    surface.Commit();
    const QRegion damage = surface.takeDamage();
    EXPECT_TRUE(damage.contains(QPoint(56, 100)));
    EXPECT_TRUE(damage.contains(QPoint(30, 100))) << "two unchanged tiles between: one rectangle";
    EXPECT_TRUE(damage.contains(QPoint(168, 300)));
    EXPECT_FALSE(damage.contains(QPoint(100, 300))) << "nine unchanged tiles between: two rectangles";
}

// One frame of a plot-like picture: optionally a Clear, a kept layer (a grid) or none, and traces.
struct Frame {
    const char* name;
    bool clear;
    Color background;
    int layer;  // 0: none, 1 or 2: one of two grids
    double traceY;
    // The marker drawn last, over the trace; at the trace's height unless given.
    std::optional<double> markerY = std::nullopt;
    bool dots = true;
    // A dotted line, which goes through a painter.
    bool dotted = false;
};

void drawGrid(QtSurface& s, int grid) {
    const std::uint64_t key = static_cast<std::uint64_t>(grid);
    if (s.DrawLayer(key)) return;
    s.BeginLayer(key);
    s.SetPen(1, PenStyle::Dot);
    for (double x = 0; x < s.Width(); x += grid == 1 ? 800 : 1200) s.Line(x, 0, x, s.Height(), Rgb(90, 90, 90));
    s.SetPen(1, PenStyle::Solid);
    s.Line(0, 3000, s.Width(), 3000, Rgb(120, 120, 120));
    s.EndLayer();
}

void drawFrame(QtSurface& s, const Frame& f) {
    if (f.clear) s.Clear(f.background);
    if (f.layer) drawGrid(s, f.layer);
    s.SetPen(2, PenStyle::Solid);
    s.Polyline({{0, f.traceY}, {3000, f.traceY + 150}, {6000, f.traceY - 300}, {8175, f.traceY}}, kInk);
    if (f.dots) s.Dots({{1000, f.traceY + 900}, {5000, f.traceY + 900}}, 40, Rgb(0, 0, 255));
    if (f.dotted) {
        s.SetPen(1, PenStyle::Dot);
        s.Line(0, f.traceY + 450, 8175, f.traceY + 450, Rgb(0, 0, 0));
    }
    s.SetPen(1, PenStyle::Solid);
    const double markerY = f.markerY.value_or(f.traceY);
    // Across the trace, so it lies over some of its pixels.
    s.Line(15, markerY, 3000, markerY + 150, Rgb(0, 160, 0));
    s.Commit();
}

// Whatever was drawn before, a frame on a kept surface ends as the very pixels the same frames give
// on a fresh one: across moved traces, grid switches, frames without a grid, kept (persistent)
// frames, a new background and a new pixel size, and frames that repeat the last one in full, up to
// their last call, with a call fewer or more, or after a painter's drawing.
TEST(QtSurfaceFrames, AKeptSurfaceShowsWhatAFreshOneShows) {
    test::guiTestApp();
    const Color dark = Rgb(20, 20, 40);
    const std::vector<Frame> frames = {
        {"first", true, kPaper, 1, 2000},
        {"moved", true, kPaper, 1, 2600},
        {"moved again", true, kPaper, 1, 900},
        {"other grid", true, kPaper, 2, 900},
        {"no grid", true, kPaper, 0, 4000},
        {"grid back", true, kPaper, 1, 4100},
        {"kept", false, kPaper, 1, 5000},
        {"kept again", false, kPaper, 1, 5600},
        {"cleared", true, kPaper, 1, 5600},
        {"dark", true, dark, 1, 3000},
        {"light", true, kPaper, 1, 3100},
        {"repeated", true, kPaper, 1, 3100},
        {"marker moved", true, kPaper, 1, 3100, 3500},
        {"marker back", true, kPaper, 1, 3100},
        {"no dots", true, kPaper, 1, 3100, std::nullopt, false},
        {"dots again", true, kPaper, 1, 3100},
        {"dotted", true, kPaper, 1, 3100, std::nullopt, true, true},
        {"after dotted", true, kPaper, 1, 3100, 3300},
        {"trace moved", true, kPaper, 1, 3700, 3300},
    };
    QtSurface kept(8175, 7575);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        drawFrame(kept, frames[i]);
        // The fresh surface draws the same frames from the last Clear on.
        QtSurface fresh(8175, 7575);
        std::size_t from = i;
        while (from > 0 && !frames[from].clear) --from;
        for (std::size_t j = from; j <= i; ++j) drawFrame(fresh, frames[j]);
        EXPECT_TRUE(kept.image() == fresh.image()) << frames[i].name;
    }
    kept.setDeviceGeometry(QSize(700, 640), 1);
    QtSurface fresh(8175, 7575);
    fresh.setDeviceGeometry(QSize(700, 640), 1);
    drawFrame(kept, frames[0]);
    drawFrame(fresh, frames[0]);
    EXPECT_TRUE(kept.image() == fresh.image()) << "new pixel size";
}

// Persistence: hundreds of frames without a Clear, more pixels than the surface keeps a note of;
// the next cleared frame still shows only itself.
TEST(QtSurfaceFrames, AClearAfterALongPersistenceLeavesNothingOfIt) {
    test::guiTestApp();
    QtSurface kept(8175, 7575);
    drawFrame(kept, {"first", true, kPaper, 1, 500});
    for (int i = 0; i < 400; ++i) drawFrame(kept, {"kept", false, kPaper, 1, 500.0 + 15 * i});
    const Frame cleared{"cleared", true, kPaper, 1, 3000};
    drawFrame(kept, cleared);
    QtSurface fresh(8175, 7575);
    drawFrame(fresh, cleared);
    EXPECT_TRUE(kept.image() == fresh.image());
}

// A plot-sized picture shown in a window of its own, as the main window shows the plot.
struct ShownPlot {
    ui::Form form{"Scope"};
    ui::PictureBox picture{&form, "Plot"};
    std::unique_ptr<PictureWidget> widget;
    ShownPlot() {
        picture.setGeometry(0, 0, 8175, 7575);
        widget = std::make_unique<PictureWidget>(picture, nullptr);
        widget->resize(545, 505);
        widget->show();
    }
    QtSurface& surface() { return *widget->surface(); }
    // The window's pixels against the surface's.
    bool showsThePicture() {
        const QImage shown = widget->screen()->grabWindow(widget->winId()).toImage();
        return shown.copy(0, 0, 545, 505).convertToFormat(QImage::Format_RGB32) ==
               surface().image().convertToFormat(QImage::Format_RGB32);
    }
};

// A moved trace repaints the strips it left and entered, not the picture; the window still shows
// the whole picture.
TEST(QtSurfaceFrames, OnlyTheChangedStripsAreRepaintedAndTheWindowShowsThePicture) {
    test::guiTestApp();
    QtSurface alone(8175, 7575);
    drawFrame(alone, {"first", true, kPaper, 1, 2000});
    static_cast<void>(alone.takeDamage());
    drawFrame(alone, {"moved", true, kPaper, 1, 2600});
    const QRegion changed = alone.takeDamage();
    // 15 twips a pixel: the old trace ran along row 133, the new one along row 173.
    EXPECT_TRUE(changed.contains(QPoint(2, 133)));
    EXPECT_TRUE(changed.contains(QPoint(2, 173)));
    EXPECT_FALSE(changed.contains(QPoint(2, 400)));
    long area = 0;
    for (const QRect& rect : changed) area += static_cast<long>(rect.width()) * rect.height();
    EXPECT_LT(area, 545L * 505 / 3);

    ShownPlot plot;
    QtSurface& surface = plot.surface();
    for (double y : {2000.0, 2600.0, 900.0}) {
        drawFrame(surface, {"frame", true, kPaper, 1, y});
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(plot.showsThePicture());

    // A spectrum changes the picture from top to bottom: the window is given it in strips.
    surface.Clear(kPaper);
    drawGrid(surface, 1);
    surface.SetPen(1, PenStyle::Solid);
    surface.Polyline({{0, 7500}, {2000, 100}, {2100, 7500}, {6000, 3000}, {8175, 7400}}, kInk);
    surface.Commit();
    QCoreApplication::processEvents();
    EXPECT_TRUE(plot.showsThePicture());
}

// A frame that draws what the last one drew repaints nothing; one whose last call moved repaints
// that call's strips, not the trace beneath it, and the window shows the picture.
TEST(QtSurfaceFrames, AFrameLikeTheLastRepaintsOnlyWhereItDiffers) {
    test::guiTestApp();
    ShownPlot plot;
    QtSurface& surface = plot.surface();
    // What each Commit hands the window, as the widget does.
    QRegion changed;
    surface.setRepaint([&] {
        changed = surface.takeDamage();
        plot.widget->update(changed);
    });
    // 15 twips a pixel: the trace runs along row 133, the marker starts at row 333.
    const Frame first{"first", true, kPaper, 1, 2000, 5000};
    drawFrame(surface, first);
    QCoreApplication::processEvents();
    drawFrame(surface, first);
    EXPECT_TRUE(changed.isEmpty());
    drawFrame(surface, {"marker moved", true, kPaper, 1, 2000, 6000});
    EXPECT_TRUE(changed.contains(QPoint(2, 333)));
    EXPECT_TRUE(changed.contains(QPoint(2, 400)));
    EXPECT_FALSE(changed.contains(QPoint(2, 133)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(plot.showsThePicture());
}

// The picture is copied into the window's own image where the widget lies in it, and a widget
// rendered into an image or grabbed into a pixmap shows the same picture.
TEST(QtSurfaceFrames, APictureInsideAWindowIsCopiedToItsPlace) {
    test::guiTestApp();
    ui::Form form("Scope");
    ui::PictureBox picture(&form, "Plot");
    picture.setGeometry(0, 0, 8175, 7575);
    QWidget window;
    window.resize(620, 560);
    PictureWidget widget(picture, &window);
    widget.setGeometry(37, 21, 545, 505);
    window.show();
    QtSurface& surface = *widget.surface();
    for (double y : {2000.0, 2600.0}) {
        drawFrame(surface, {"frame", true, kPaper, 1, y});
        QCoreApplication::processEvents();
    }
    // In device pixels, so it holds on a screen of any whole pixel ratio too.
    const QImage expected = surface.image().convertToFormat(QImage::Format_RGB32);
    const int r = static_cast<int>(widget.devicePixelRatioF());
    // (The offscreen screen grabs a scaled window at its logical size: nothing to compare then.)
    const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
    if (shown.width() == window.width() * r) {
        EXPECT_TRUE(shown.copy(37 * r, 21 * r, 545 * r, 505 * r).convertToFormat(QImage::Format_RGB32) == expected);
    }

    QImage rendered(widget.size() * r, QImage::Format_ARGB32_Premultiplied);
    rendered.setDevicePixelRatio(r);
    rendered.fill(Qt::black);
    widget.render(&rendered);
    EXPECT_TRUE(rendered.convertToFormat(QImage::Format_RGB32) == expected);
    EXPECT_TRUE(widget.grab().toImage().convertToFormat(QImage::Format_RGB32) == expected);
}

}  // namespace
}  // namespace quarnix
