/*
 * Arranges controls in rows and columns and works out the least room they need. The add methods
 * record cells, with the sizes the controls have at that moment as their natural sizes, so
 * controls must be sized before they are added. MinimumSize and Apply both get their track sizes
 * from trackSizes; Apply then turns them into positions and hands each cell its area, descending
 * into nested layouts. A change of visibility travels up through the nested layouts' change
 * handlers to whoever set the outermost one.
 */
#include "platform/ui/grid_layout.h"

#include <algorithm>
#include <climits>

namespace quarnix::ui {

// Grows the list on demand, with new tracks at their defaults. The reference holds only until the
// list grows again.
GridLayout::Track& GridLayout::track(std::vector<Track>& tracks, int index) {
    if (static_cast<int>(tracks.size()) <= index) tracks.resize(static_cast<std::size_t>(index) + 1);
    return tracks[static_cast<std::size_t>(index)];
}

int GridLayout::trackStretch(const std::vector<Track>& tracks, int first, int span) {
    int stretch = 0;
    for (int i = first; i < first + span && i < static_cast<int>(tracks.size()); ++i)
        stretch += tracks[static_cast<std::size_t>(i)].stretch;
    return stretch;
}

// Replaces both values of the track. The minimum counts only when the stretch is above 0;
// trackSizes ignores it on a fixed track.
void GridLayout::setColumnStretch(int column, int stretch, int minimumTwips) {
    track(m_columns, column) = {stretch, minimumTwips};
}

void GridLayout::setRowStretch(int row, int stretch, int minimumTwips) { track(m_rows, row) = {stretch, minimumTwips}; }

GridLayout::Cell& GridLayout::addCell(int row, int column, int rowSpan, int columnSpan) {
    // Touching the last row and column makes the track lists cover the whole span, which
    // trackSizes and Apply rely on when they index without a check. Spans must be at least 1.
    track(m_rows, row + rowSpan - 1);
    track(m_columns, column + columnSpan - 1);
    Cell cell;
    cell.row = row;
    cell.column = column;
    cell.rowSpan = rowSpan;
    cell.columnSpan = columnSpan;
    m_cells.push_back(cell);
    return m_cells.back();
}

void GridLayout::watch(Control& control) {
    // The observer keeps a pointer to this layout and Control offers no way to remove it, so the
    // layout must stay alive as long as the control can notify.
    control.AddObserver([this](Control&, Property property) {
        // Reacting to Visible alone matters: Apply itself raises Geometry on the controls it
        // moves, and answering that would start another layout pass from within this one.
        if (property == Property::Visible && m_changed) m_changed();
    });
}

void GridLayout::addControl(Control& control, int row, int column, int rowSpan, int columnSpan) {
    Cell& cell = addCell(row, column, rowSpan, columnSpan);
    cell.controls.push_back({&control, {0, 0, control.Width(), control.Height()}});
    cell.natural = {control.Width(), control.Height()};
    watch(control);
}

void GridLayout::addContainer(Control& container, GridLayout& children, int row, int column, int rowSpan,
                              int columnSpan) {
    addControl(container, row, column, rowSpan, columnSpan);
    m_cells.back().children = &children;
    // A layout holds one change handler, so this replaces any set on the children before; setting
    // another later would cut the chain upwards.
    children.setChangeHandler([this] {
        if (m_changed) m_changed();
    });
}

void GridLayout::addBlock(const std::vector<Control*>& controls, int row, int column, int rowSpan, int columnSpan) {
    Cell& cell = addCell(row, column, rowSpan, columnSpan);
    cell.block = true;
    // The block's bounding box. Controls at left 100, width 50 and left 200, width 80 give left
    // 100 and right 280: a natural width of 180, with offsets 0 and 100.
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (const Control* control : controls) {
        left = std::min(left, control->Left());
        top = std::min(top, control->Top());
        right = std::max(right, control->Left() + control->Width());
        bottom = std::max(bottom, control->Top() + control->Height());
    }
    for (Control* control : controls) {
        cell.controls.push_back(
            {control, {control->Left() - left, control->Top() - top, control->Width(), control->Height()}});
        watch(*control);
    }
    // For an empty list the box still holds its INT_MAX and INT_MIN starting values, and
    // subtracting them would overflow.
    if (!controls.empty()) cell.natural = {right - left, bottom - top};
}

void GridLayout::addLayout(GridLayout& inner, int row, int column, int rowSpan, int columnSpan) {
    addCell(row, column, rowSpan, columnSpan).inner = &inner;
    inner.setChangeHandler([this] {
        if (m_changed) m_changed();
    });
}

void GridLayout::setChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }

// An inner layout is visible when at least one of its cells is, checked recursively. A container
// cell depends on the container control itself, not on its children.
bool GridLayout::visible(const Cell& cell) const {
    if (cell.inner) {
        return std::any_of(cell.inner->m_cells.begin(), cell.inner->m_cells.end(),
                           [&](const Cell& innerCell) { return cell.inner->visible(innerCell); });
    }
    return std::any_of(cell.controls.begin(), cell.controls.end(),
                       [](const Placed& placed) { return placed.control->Visible(); });
}

// Along a stretching track a control shrinks to nothing (the track's minimum holds it); a block
// never shrinks, an inner layout to its own minimum.
Size GridLayout::cellMinimum(const Cell& cell) const {
    if (cell.inner) return cell.inner->MinimumSize();
    if (cell.block) return cell.natural;
    // A control 1200 wide needs 1200 in a fixed column but 0 once any column it spans stretches.
    Size least{trackStretch(m_columns, cell.column, cell.columnSpan) > 0 ? 0 : cell.natural.width,
               trackStretch(m_rows, cell.row, cell.rowSpan) > 0 ? 0 : cell.natural.height};
    // A container must still hold its children's layout, even along a stretching track.
    if (cell.children) {
        const Size inside = cell.children->MinimumSize();
        least = {std::max(least.width, inside.width), std::max(least.height, inside.height)};
    }
    return least;
}

// Sizes one axis in two passes: first each track's minimum from its visible cells, then the
// leftover room shared out by stretch. Tracks without a visible cell stay at 0 and get no share.
std::vector<int> GridLayout::trackSizes(bool columns, int room, bool minimumOnly) const {
    const std::vector<Track>& tracks = columns ? m_columns : m_rows;
    std::vector<int> sizes(tracks.size(), 0);
    std::vector<bool> used(tracks.size(), false);
    for (const Cell& cell : m_cells) {
        if (!visible(cell)) continue;
        const int first = columns ? cell.column : cell.row;
        const int span = columns ? cell.columnSpan : cell.rowSpan;
        for (int i = first; i < first + span; ++i) used[static_cast<std::size_t>(i)] = true;
        // A spanning cell keeps its tracks in use but adds nothing to their size; that has to come
        // from single-track cells, a track minimum or stretch.
        if (span != 1) continue;
        const Size minimum = cellMinimum(cell);
        int& size = sizes[static_cast<std::size_t>(first)];
        size = std::max(size, columns ? minimum.width : minimum.height);
    }
    int usedCount = 0;
    int totalStretch = 0;
    int taken = 2 * m_margins;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (!used[i]) continue;
        ++usedCount;
        if (tracks[i].stretch > 0) sizes[i] = std::max(sizes[i], tracks[i].minimum);
        totalStretch += tracks[i].stretch;
        taken += sizes[i];
    }
    taken += std::max(0, usedCount - 1) * m_spacing;
    const int extra = room - taken;
    // With too little room the minimum sizes stand, so the content runs past the area instead of
    // shrinking. The zero test also guards the division below.
    if (minimumOnly || extra <= 0 || totalStretch == 0) return sizes;
    // With 100 to share among three tracks of stretch 1, the running totals 33, 66 and 100 give
    // shares of 33, 33 and 34.
    int given = 0;
    int stretchSeen = 0;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (!used[i] || tracks[i].stretch == 0) continue;
        stretchSeen += tracks[i].stretch;
        // Shares by the running total, so the rounding leaves no pixel over.
        const int share = static_cast<int>(static_cast<long long>(extra) * stretchSeen / totalStretch) - given;
        sizes[i] += share;
        given += share;
    }
    return sizes;
}

Size GridLayout::MinimumSize() const {
    const std::vector<int> columns = trackSizes(true, 0, true);
    const std::vector<int> rows = trackSizes(false, 0, true);
    // Spacing is counted between tracks that have a size: margins 10, spacing 5 and sizes 100, 0,
    // 50 make 20 + 150 + 5 = 175.
    auto total = [this](const std::vector<int>& sizes) {
        int sum = 2 * m_margins;
        int used = 0;
        for (int size : sizes) {
            sum += size;
            if (size > 0) ++used;
        }
        return sum + std::max(0, used - 1) * m_spacing;
    };
    return {total(columns), total(rows)};
}

void GridLayout::Apply(const Geometry& area) {
    const std::vector<int> widths = trackSizes(true, area.width, false);
    const std::vector<int> heights = trackSizes(false, area.height, false);
    // A track's start: the margin, the tracks before it, and one spacing after each that takes room.
    auto starts = [this](const std::vector<int>& sizes, int origin) {
        std::vector<int> at(sizes.size() + 1, origin + m_margins);
        int position = origin + m_margins;
        bool any = false;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            // Spacing goes in front of a track only after an earlier one took room, so collapsed
            // tracks leave no gap. Sizes 0, 100, 0, 50 with margin 10 and spacing 5 start at 10,
            // 10, 110 and 115.
            if (sizes[i] > 0 && any) position += m_spacing;
            at[i] = position;
            if (sizes[i] > 0) any = true;
            position += sizes[i];
            at[i + 1] = position;
        }
        return at;
    };
    const std::vector<int> left = starts(widths, area.left);
    const std::vector<int> top = starts(heights, area.top);
    // Hidden cells are placed too, though their tracks may have collapsed to 0.
    for (const Cell& cell : m_cells) {
        const auto c = static_cast<std::size_t>(cell.column);
        const auto r = static_cast<std::size_t>(cell.row);
        const auto cEnd = static_cast<std::size_t>(cell.column + cell.columnSpan - 1);
        const auto rEnd = static_cast<std::size_t>(cell.row + cell.rowSpan - 1);
        // Measured to the end of the last spanned track, so the spacing in between belongs to the
        // cell: columns of 100 and 50 at 10 and 115 give a width of 155.
        const Geometry cellArea{left[c], top[r], left[cEnd] + widths[cEnd] - left[c],
                                top[rEnd] + heights[rEnd] - top[r]};
        applyCell(cell, cellArea, trackStretch(m_columns, cell.column, cell.columnSpan) > 0,
                  trackStretch(m_rows, cell.row, cell.rowSpan) > 0);
    }
}

void GridLayout::applyCell(const Cell& cell, const Geometry& area, bool fillWidth, bool fillHeight) {
    if (cell.inner) {
        cell.inner->Apply(area);
        return;
    }
    for (const Placed& placed : cell.controls) {
        const Geometry& g = placed.offset;
        // Block members keep their size and relative positions; the fill flags do not apply to
        // them.
        if (cell.block) {
            placed.control->setGeometry(area.left + g.left, area.top + g.top, g.width, g.height);
        } else {
            // Where the track does not stretch, the control keeps its natural size at the cell's
            // top left.
            placed.control->setGeometry(area.left, area.top, fillWidth ? area.width : g.width,
                                        fillHeight ? area.height : g.height);
            // Child geometry is relative to the container, hence the origin 0, 0; the container
            // needs its new size first.
            if (cell.children) cell.children->Apply({0, 0, placed.control->Width(), placed.control->Height()});
        }
    }
}

}  // namespace quarnix::ui
