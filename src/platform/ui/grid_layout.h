#pragma once

#include <functional>
#include <vector>

#include "platform/ui/control.h"

namespace quarnix::ui {

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// Places controls in rows and columns, in twips, so that a window can grow without code that
// recomputes coordinates. A track (row or column) without stretch is as large as its largest cell;
// the room left over goes to the stretching tracks in proportion to their factors, never below
// their minimum. A control keeps its own size (the size it had when it was added) along a fixed
// track and fills its cell along a stretching one. A block keeps several controls where they were
// relative to each other (a column of groups). A cell whose controls are all hidden takes no space,
// and a track of such cells none either (nor spacing): a hidden banner row leaves no gap.
// Cells that span tracks size nothing along those tracks; they only fill them.
class GridLayout {
public:
    GridLayout() = default;
    GridLayout(const GridLayout&) = delete;
    GridLayout& operator=(const GridLayout&) = delete;

    void setSpacing(int twips) { m_spacing = twips; }
    void setMargins(int twips) { m_margins = twips; }
    void setColumnStretch(int column, int stretch, int minimumTwips = 0);
    void setRowStretch(int row, int stretch, int minimumTwips = 0);

    void addControl(Control& control, int row, int column, int rowSpan = 1, int columnSpan = 1);
    // A container that fills its cell like a control and lays out its own children with children
    // (in the container's coordinates); it is never smaller than their minimum.
    void addContainer(Control& container, GridLayout& children, int row, int column, int rowSpan = 1,
                      int columnSpan = 1);
    void addBlock(const std::vector<Control*>& controls, int row, int column, int rowSpan = 1, int columnSpan = 1);
    void addLayout(GridLayout& inner, int row, int column, int rowSpan = 1, int columnSpan = 1);

    // The least room the controls need: fixed tracks at their size, stretching ones at their minimum.
    Size MinimumSize() const;
    // Places every control inside this area (twips, relative to the container the controls sit in).
    void Apply(const Geometry& area);
    // Runs when a control of the layout (or of an inner one) is shown or hidden: the owner lays out again.
    void setChangeHandler(std::function<void()> handler);

private:
    struct Placed {
        Control* control;
        Geometry offset;  // relative to its cell (a block's member: to the block's corner)
    };
    struct Cell {
        std::vector<Placed> controls;
        GridLayout* inner = nullptr;
        GridLayout* children = nullptr;
        Size natural;
        int row = 0;
        int column = 0;
        int rowSpan = 1;
        int columnSpan = 1;
        bool block = false;
    };
    struct Track {
        int stretch = 0;
        int minimum = 0;
    };

    Cell& addCell(int row, int column, int rowSpan, int columnSpan);
    void watch(Control& control);
    bool visible(const Cell& cell) const;
    Size cellMinimum(const Cell& cell) const;
    // The size of each track along one axis, given the room there is (or none: the minimum).
    std::vector<int> trackSizes(bool columns, int room, bool minimumOnly) const;
    void applyCell(const Cell& cell, const Geometry& area, bool fillWidth, bool fillHeight);
    static Track& track(std::vector<Track>& tracks, int index);
    static int trackStretch(const std::vector<Track>& tracks, int first, int span);

    std::vector<Cell> m_cells;
    std::vector<Track> m_columns;
    std::vector<Track> m_rows;
    int m_spacing = 0;
    int m_margins = 0;
    std::function<void()> m_changed;
};

}  // namespace quarnix::ui
