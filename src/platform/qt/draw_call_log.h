#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/surface.h"

namespace quarnix {

// The drawing calls a surface was given since its last Clear, each with how many recorded pixels
// there were after it and the tiles it drew on. A frame that begins with the calls of the last one
// then keeps their pixels instead of putting them back and drawing them again: of a spectrum whose
// records alternate channels, the channel beneath is the same every second frame.
class DrawCallLog {
public:
    enum class Kind : std::uint8_t { Layer, Point, Line, Polyline, Dots };
    // What a call draws with: its kind, colour and the pen of the moment (a layer: its key).
    struct Stroke {
        Kind kind = Kind::Layer;
        Color color;
        int pen = 0;
        PenStyle style = PenStyle::Solid;
        double radius = 0;
        std::uint64_t layer = 0;
        friend bool operator==(const Stroke&, const Stroke&) = default;
    };
    // A call as given.
    struct Key {
        Stroke stroke;
        std::span<const PointF> points;
    };
    struct Call {
        Stroke stroke;
        std::vector<PointF> points;
        std::size_t recordedEnd = 0;
        std::vector<int> tiles;
    };

    // Everything was put back: nothing is logged and the next calls are.
    void reset(std::size_t tileCount);
    // Something was drawn that cannot be put back pixel by pixel (a painter's drawing, pixels no
    // longer recorded, a new geometry): no frame repeats this one.
    void spoil();
    bool usable() const { return m_usable; }

    // A Clear that leaves the logged calls' pixels for now: the next calls are compared with them.
    void beginRepeat();
    bool repeating() const { return m_repeating; }
    // While repeating: true, and one more call kept, when the next logged call is this one.
    bool keep(const Key& key);
    // The recorded pixels of the kept calls, and the logged calls after them.
    std::size_t keptRecordedEnd() const { return m_kept > 0 ? m_calls[m_kept - 1].recordedEnd : 0; }
    std::size_t kept() const { return m_kept; }
    std::size_t count() const { return m_count; }
    std::span<const Call> unkept() const;
    // The repeat ends: the calls not kept are forgotten (their pixels put back by the caller).
    void endRepeat();

    // Logs a call about to be drawn; its tiles and recorded end follow.
    void add(const Key& key);
    bool logging() const { return m_usable && !m_repeating && m_count > 0; }
    void noteTile(int tile) {
        std::uint64_t& stamp = m_stamp[static_cast<std::size_t>(tile)];
        if (stamp == m_serial) return;
        stamp = m_serial;
        m_calls[m_count - 1].tiles.push_back(tile);
    }
    void finish(std::size_t recordedEnd) {
        if (logging()) m_calls[m_count - 1].recordedEnd = recordedEnd;
    }

private:
    // A frame has a dozen calls; one drawn without a Clear (persistence) adds its own each time.
    static constexpr std::size_t kMostCalls = 64;
    // Calls beyond m_count keep their vectors' capacity for the next frame.
    std::vector<Call> m_calls;
    std::size_t m_count = 0;
    std::size_t m_kept = 0;
    bool m_usable = false;
    bool m_repeating = false;
    // Each logged call's number (from 1), and for each tile the number of the call that noted it.
    std::uint64_t m_serial = 0;
    std::vector<std::uint64_t> m_stamp;
};

}  // namespace quarnix
