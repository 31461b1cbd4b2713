// CBrowserGrid: the thumbnail browser's grid geometry and vertical scrolling, kept apart
// from the window so that it can be checked on its own. Cells are laid out row by row
// in `columns` columns over the client width less the scroll bar; a cell is 3/4 as high
// as it is wide. The scroll offset is 0 at the top and negative when scrolled down; it
// leaves [minimum, 0] only while the grid bounces back after an overshoot or a drag.
#pragma once

#include "framework/base/Geometry.h"

class CBrowserGrid {
public:
    static constexpr int kScrollBarWidth = 10;
    static constexpr int kMaxColumns = 8;
    static constexpr double kCellAspect = 0.75;
    // The height of the scroll bar's thumb is never below this.
    static constexpr int kMinThumbHeight = 20;

    // Columns for the client width and the requested cell width: 1 to 8.
    void RecalcColumns(int clientWidth);
    int CellWidth(int clientWidth) const;
    int CellHeight(int clientWidth) const;
    // The cell of row `row` and column `column` at the current scroll offset, one pixel
    // larger than the cell on the right and at the bottom (frames overlap).
    CRect CellRect(int clientWidth, int row, int column) const;
    // The entry index under the point; -1 outside the grid's cells. The index can lie
    // beyond the last entry: callers check it.
    int HitTest(int clientWidth, CPoint point) const;
    int RowCount(int entries) const;
    // Stores the row height and the minimum offset for a paint of `entries` entries.
    void UpdateExtent(int clientWidth, int clientHeight, int entries);

    // True while the offset lies outside [minimum, 0]: the bounce timer must run.
    bool IsOutOfRange() const;
    // The offset brought into [minimum, 0] (0 when the grid fits).
    void Clamp();
    // One step of the elastic bounce back into range; true while still out of range.
    bool BounceStep();

    // Scrolling. Wheel: one row a message whatever the delta. Lines: the arrow keys.
    void ScrollByWheel(int delta);
    void ScrollLine(int clientWidth, bool up);
    void PageUp(int clientHeight);
    void PageDown(int clientHeight);
    // One row past either end; the bounce brings the grid back.
    void ScrollHome();
    void ScrollEnd();

    // The scroll bar: the thumb's height and top for a track of `trackHeight` pixels,
    // and the offset that puts the thumb's centre at `y` (clamped).
    int ThumbHeight(int trackHeight) const;
    int ThumbTop(int trackHeight) const;
    void ScrollThumbTo(int trackHeight, int y);

    int m_requestedWidth = 170;
    int m_columns = 4;
    int m_offset = 0;
    int m_minOffset = 10;
    int m_rowHeight = 0;
};
