#include "viewers/BrowserGrid.h"

#include <algorithm>
#include <cstdint>

void CBrowserGrid::RecalcColumns(int clientWidth)
{
    const int columns = m_requestedWidth > 0 ? (clientWidth - kScrollBarWidth) / m_requestedWidth : 1;
    m_columns = std::clamp(columns, 1, kMaxColumns);
}

int CBrowserGrid::CellWidth(int clientWidth) const
{
    return m_columns > 0 ? (clientWidth - kScrollBarWidth) / m_columns : 0;
}

int CBrowserGrid::CellHeight(int clientWidth) const
{
    return static_cast<int>(CellWidth(clientWidth) * kCellAspect);
}

CRect CBrowserGrid::CellRect(int clientWidth, int row, int column) const
{
    const int width = CellWidth(clientWidth), height = CellHeight(clientWidth);
    const int left = column * width, top = row * height + m_offset;
    return CRect(left, top, left + width + 1, top + height + 1);
}

int CBrowserGrid::HitTest(int clientWidth, CPoint point) const
{
    const int width = CellWidth(clientWidth), height = CellHeight(clientWidth);
    // Above the first row (while the grid bounces down) or left of it there is no cell.
    if (width <= 0 || height <= 0 || point.x < 0 || point.y - m_offset < 0)
        return -1;
    const int x = std::min(static_cast<int>(point.x), width * m_columns - 1);
    return x / width + (point.y - m_offset) / height * m_columns;
}

int CBrowserGrid::RowCount(int entries) const
{
    return m_columns > 0 && entries > 0 ? (entries - 1) / m_columns + 1 : 0;
}

void CBrowserGrid::UpdateExtent(int clientWidth, int clientHeight, int entries)
{
    m_rowHeight = CellHeight(clientWidth);
    m_minOffset = clientHeight - RowCount(entries) * m_rowHeight;
}

bool CBrowserGrid::IsOutOfRange() const
{
    return m_offset > 0 || (m_offset < 0 && m_offset < m_minOffset);
}

void CBrowserGrid::Clamp()
{
    if (m_minOffset > 0)
        m_offset = 0;
    else
        m_offset = std::clamp(m_offset, m_minOffset, 0);
}

bool CBrowserGrid::BounceStep()
{
    const int minimum = std::min(m_minOffset, 0);
    if (m_offset < 0 && m_offset < minimum) {
        const int distance = minimum - m_offset;
        m_offset = distance > 4 ? m_offset + distance / 5 : minimum;
    } else if (m_offset > 0) {
        m_offset = static_cast<int>(m_offset / 1.4);
        if (m_offset >= 1 && m_offset <= 4)
            m_offset = 0;
    }
    return IsOutOfRange();
}

void CBrowserGrid::ScrollByWheel(int delta)
{
    if (delta > 0)
        m_offset += m_rowHeight;
    else if (delta < 0)
        m_offset -= m_rowHeight;
    Clamp();
}

void CBrowserGrid::ScrollLine(int clientWidth, bool up)
{
    const int step = std::max(2, CellHeight(clientWidth));
    m_offset += up ? step : -step;
    Clamp();
}

void CBrowserGrid::PageUp(int clientHeight)
{
    if (m_rowHeight <= 0)
        return;
    const int page = std::max(1, clientHeight / m_rowHeight);
    m_offset = m_rowHeight * (page + m_offset / m_rowHeight);
    Clamp();
}

void CBrowserGrid::PageDown(int clientHeight)
{
    if (m_rowHeight <= 0)
        return;
    const int page = std::max(1, clientHeight / m_rowHeight);
    m_offset = m_offset / m_rowHeight * m_rowHeight - page * m_rowHeight;
    Clamp();
}

void CBrowserGrid::ScrollHome()
{
    m_offset = m_rowHeight;
}

void CBrowserGrid::ScrollEnd()
{
    m_offset = m_minOffset - m_rowHeight;
}

int CBrowserGrid::ThumbHeight(int trackHeight) const
{
    return std::max(kMinThumbHeight, trackHeight + m_minOffset);
}

int CBrowserGrid::ThumbTop(int trackHeight) const
{
    if (m_minOffset >= 0)
        return 0;
    return static_cast<int>(static_cast<int64_t>(trackHeight - ThumbHeight(trackHeight)) * -m_offset / -m_minOffset);
}

void CBrowserGrid::ScrollThumbTo(int trackHeight, int y)
{
    const int thumb = ThumbHeight(trackHeight);
    const int travel = trackHeight - thumb;
    if (m_minOffset >= 0 || travel <= 0)
        return;
    m_offset = -static_cast<int>(static_cast<int64_t>(-m_minOffset) * (y - thumb / 2) / travel);
    Clamp();
}
