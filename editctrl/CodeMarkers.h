// Markers of the edit control: information attached to lines (bookmarks, coloured line
// ranges) or to offset ranges (highlights). Window-free; CCodeEditCtrl keeps them in one
// list sorted by priority (highest first), then line, then type, and moves their lines
// with inserted and deleted lines.
//
// Type bits: CODE_MARKER_BOOKMARK (the only type the control draws in its sidebar),
// CODE_MARKER_LINE_COLOR, CODE_MARKER_HILITE; bits from 0x10000 up are free for the
// program's own markers; the bits of CODE_MARKER_RESERVED are refused by the control.
//
// Archive layout (32-bit little-endian values): line, type bits, priority, data value;
// a highlight adds its start and end offsets. Line-colour markers store only the common
// part: their colours and row count come back as the defaults.
#pragma once

#include "framework/base/Object.h"

class CArchive;

enum : UINT {
    CODE_MARKER_BOOKMARK = 0x1,
    CODE_MARKER_LINE_COLOR = 0x4,
    CODE_MARKER_HILITE = 0x8,
    CODE_MARKER_RESERVED = 0xFFE0,
};

class CCodeEditMarker : public CObject {
    DECLARE_DYNCREATE(CCodeEditMarker)
public:
    CCodeEditMarker() = default;
    CCodeEditMarker(const CCodeEditMarker&) = delete;
    CCodeEditMarker& operator=(const CCodeEditMarker&) = delete;

    virtual void Serialize(CArchive& ar);
    virtual void Assign(const CCodeEditMarker& other) { CopyMarker(other); }
    // Line, type and priority; the data value is offered to SetMarkerData.
    virtual void CopyMarker(const CCodeEditMarker& other);
    // 0 when the marker lies outside the lines nFirst..nLast, 1 inside, 2 partly inside.
    virtual int IsInLineRange(int nFirst, int nLast) const;
    // The same for offsets; only highlights cover offsets.
    virtual int IsInOffsetRange(int /*nFirst*/, int /*nLast*/) const { return 0; }
    // The lines nFirst..nLast, which overlap the marker partly, are about to be deleted.
    virtual void OnLinesRemoved(int /*nFirst*/, int /*nLast*/) {}
    virtual void MergeOffsetRange(int /*nFirst*/, int /*nLast*/) {}
    virtual BOOL HasData(UINT value) const { return m_unData == value; }
    virtual void SetMarkerData(UINT /*value*/) {}
    virtual void MarkerVirtualEmpty() {}
    virtual void SerializeData(CArchive& ar);

    int m_nLine = -1;                        // row, from 0
    UINT m_unType = static_cast<UINT>(-1);
    int m_nPriority = 0;
    UINT m_unData = 0;                       // the owner's; the control never reads it
};

// Colours its line and m_nFurtherRows rows after it (COLORREF, -1 = the control's colour);
// with m_bFillRow the back colour reaches the right edge of the rows.
class CCodeLineColorMarker : public CCodeEditMarker {
    DECLARE_DYNCREATE(CCodeLineColorMarker)
public:
    CCodeLineColorMarker() { m_unType = CODE_MARKER_LINE_COLOR; }
    virtual void CopyAll(const CCodeLineColorMarker& other);
    int IsInLineRange(int nFirst, int nLast) const override;
    void OnLinesRemoved(int nFirst, int nLast) override;

    COLORREF m_clrText = static_cast<COLORREF>(-1);
    COLORREF m_clrBack = static_cast<COLORREF>(-1);
    int m_nFurtherRows = 0;
    BOOL m_bFillRow = FALSE;
};

// Colours the offsets m_nStart..m_nEnd - 1. The offsets stay as they are while the text
// changes.
class CCodeHiliteMarker : public CCodeEditMarker {
    DECLARE_DYNCREATE(CCodeHiliteMarker)
public:
    CCodeHiliteMarker() { m_unType = CODE_MARKER_HILITE; }
    virtual void CopyAll(const CCodeHiliteMarker& other);
    void Serialize(CArchive& ar) override;
    int IsInLineRange(int, int) const override { return 0; }
    int IsInOffsetRange(int nFirst, int nLast) const override;
    // Grows the marker over a range that starts inside it or ends inside it.
    void MergeOffsetRange(int nFirst, int nLast) override;

    int m_nStart = -1;
    int m_nEnd = -1;                         // exclusive
    COLORREF m_clrText = static_cast<COLORREF>(-1);
    COLORREF m_clrBack = static_cast<COLORREF>(-1);
};
