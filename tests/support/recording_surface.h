/*
 * Turns drawing calls into a list of records, in the order they were made, without drawing
 * anything. SetPen() adds no record; it changes the pen state that record() copies into each later
 * entry, whatever its kind. Tests read the list whole or through Filter(), and Reset() empties it
 * but leaves the pen as last set.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/surface.h"

namespace quarnix::test {

// A surface that keeps its draw calls, so tests can check what the plot drew.
class RecordingSurface : public Surface {
public:
    enum class Op { Clear, Point, Line, Polyline, Circle, Dots, Commit };
    struct Call {
        Op op;
        Color color;
        int penWidth;
        PenStyle penStyle;
        std::vector<PointF> points;  // Line: two; Point, Circle: one (centre); Polyline, Dots: all
        // Stays 0 except for Circle and Dots, where one radius serves all the centres.
        double radius = 0;
    };

    explicit RecordingSurface(double width = 8175, double height = 7575) : m_width(width), m_height(height) {}

    double Width() const override { return m_width; }
    double Height() const override { return m_height; }
    void Clear(Color background) override { record(Op::Clear, background, {}); }
    void SetPen(int widthPixels, PenStyle style) override {
        m_penWidth = widthPixels;
        m_penStyle = style;
    }
    void Point(double x, double y, Color color) override { record(Op::Point, color, {{x, y}}); }
    void Line(double x1, double y1, double x2, double y2, Color color) override {
        record(Op::Line, color, {{x1, y1}, {x2, y2}});
    }
    void Polyline(const std::vector<PointF>& points, Color color) override { record(Op::Polyline, color, points); }
    void Circle(double x, double y, double radius, Color color) override {
        record(Op::Circle, color, {{x, y}}, radius);
    }
    void Dots(const std::vector<PointF>& centres, double radius, Color color) override {
        record(Op::Dots, color, centres, radius);
    }
    // Only the position of this entry in the list carries meaning: its colour is a default value
    // and its points are empty.
    void Commit() override { record(Op::Commit, {}, {}); }

    const std::vector<Call>& Calls() const { return m_calls; }
    void Reset() { m_calls.clear(); }
    // Returns copies in drawing order, so the result outlives a Reset() or further drawing, while
    // the reference from Calls() follows the live list.
    std::vector<Call> Filter(Op op) const {
        std::vector<Call> out;
        for (const auto& call : m_calls)
            if (call.op == op) out.push_back(call);
        return out;
    }
    std::vector<Call> Filter(Op op, Color color) const {
        std::vector<Call> out;
        for (const auto& call : m_calls)
            if (call.op == op && call.color == color) out.push_back(call);
        return out;
    }

private:
    // The points come in by value and are moved into the record, so a caller may change its own
    // vector afterwards without altering what was recorded.
    void record(Op op, Color color, std::vector<PointF> points, double radius = 0) {
        m_calls.push_back({op, color, m_penWidth, m_penStyle, std::move(points), radius});
    }

    double m_width;
    double m_height;
    int m_penWidth = 1;
    PenStyle m_penStyle = PenStyle::Solid;
    std::vector<Call> m_calls;
};

}  // namespace quarnix::test
