// CXListBox: the owner-drawn list box of the job log. Each item is a stored log line
// (app/jobs/LogLine.h), drawn in its own text and background colours with tabs expanded;
// the horizontal extent grows to the widest line drawn so far. Copy, Clear and Select
// All are commands of the list box itself, reached through its context menu when one
// is set (the job windows set none). Every operation does nothing when the window does
// not exist.
#pragma once

#include "framework/base/Collections.h"
#include "framework/ListBox.h"

class CXListBox : public CListBox {
public:
    static constexpr int kTabStopCount = 100;
    // The longest line Printf adds, in characters.
    static constexpr int kMaxLineLength = 1023;

    CXListBox();

    // Appends a line and scrolls it to the top; the selection is cleared. When the list
    // box is out of space, up to 20 of the oldest lines make room (a list of fewer than
    // 2 lines drops the new one instead).
    void AddLine(int textColour, int backColour, LPCWSTR text);
    // Appends a line formatted from `format` (or, with a string id, from that string
    // resource) and its arguments, both cut to kMaxLineLength. Only the program's own
    // texts are formats; a text from outside is passed as an argument of "%s".
    void Printf(int textColour, int backColour, UINT nStringId, LPCWSTR format, ...);
    // Tab stops every nTabWidth characters (measured with "9" in the list's font).
    void SetTabStops(int nTabWidth);
    // Lines added while drawing is deferred are stored at once, but the list neither
    // draws nor scrolls to each: ResumeDrawing shows the newest line at the top, clears
    // the selection and repaints once.
    void DeferDrawing();
    void ResumeDrawing();
    bool IsDrawingDeferred() const { return m_bDeferred; }

    // The stored line with its colour characters and its length; -1 without a window.
    int GetLineText(int nIndex, CString& rText) const;
    // The line without its colour characters; empty for a line of fewer than 3 characters.
    CString GetPlainLineText(int nIndex) const;
    // Replaces the lines by the other list's stored lines.
    void CopyFrom(const CXListBox& other);
    // Appends every stored line.
    void GetLines(CStringArray& lines) const;
    // Appends the stored lines whose colours match: filters are colour index + 1 as
    // stored, a negative one matches any colour, and with both below 1 every line
    // matches. Empty lines are always added.
    void AddLinesFiltered(const CStringArray& lines, int textFilter, int backFilter);

    virtual void ResetContent();
    virtual void SetFont(HFONT hFont, BOOL bRedraw = TRUE);
    // The menu resource whose first submenu the context menu shows; -1: none.
    void SetContextMenuId(int nMenuId) { m_nContextMenuId = nMenuId; }

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;

    // Copies the plain text of the selected lines, one a line, tabs as blanks.
    void OnEditCopy();
    void OnEditClear();
    void OnEditSelectAll();

protected:
    void OnContextMenu(CWnd* pWnd, CPoint point);
    void ClearSelection();
    // Switches drawing on again (unless it is deferred) and repaints the whole list.
    void EndUpdate();

    COLORREF m_crHighlight;
    COLORREF m_crHighlightText;
    int m_nWidestLine = 0;          // pixels, tabs not expanded, with a scroll bar's width
    int m_nTabWidth = 8;            // characters
    int m_tabStops[kTabStopCount];  // pixels
    int m_nCharWidth = 7;
    int m_nContextMenuId = -1;
    bool m_bDeferred = false;

    DECLARE_MESSAGE_MAP()
};
