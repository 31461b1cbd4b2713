#include "app/jobs/XListBox.h"

#include "app/jobs/Clipboard.h"
#include "app/jobs/LogLine.h"
#include "framework/FrameworkIds.h"
#include "framework/gdi/ClientDC.h"

#include <algorithm>
#include <cstdarg>

BEGIN_MESSAGE_MAP(CXListBox, CListBox)
    ON_WM_CONTEXTMENU()
    ON_COMMAND(ID_EDIT_COPY, &CXListBox::OnEditCopy)
    ON_COMMAND(ID_EDIT_CLEAR, &CXListBox::OnEditClear)
    ON_COMMAND(ID_EDIT_SELECT_ALL, &CXListBox::OnEditSelectAll)
END_MESSAGE_MAP()

CXListBox::CXListBox()
    : m_crHighlight(::GetSysColor(COLOR_HIGHLIGHT)), m_crHighlightText(::GetSysColor(COLOR_HIGHLIGHTTEXT))
{
    for (int i = 0; i < kTabStopCount; ++i)
        m_tabStops[i] = (i + 1) * m_nTabWidth * m_nCharWidth;
}

void CXListBox::AddLine(int textColour, int backColour, LPCWSTR text)
{
    if (!m_hWnd)
        return;
    const CString line = EncodeLogLine(textColour, backColour, text);
    int index = AddString(line);
    if (index == LB_ERRSPACE) {
        int count = GetCount();
        if (count >= 2) {
            const int oldest = std::max(1, std::min(20, count - 1));
            SetRedraw(FALSE);
            for (int i = 0; i < oldest; ++i)
                DeleteString(0);
            index = AddString(line);
            EndUpdate();
        }
    }
    if (m_bDeferred)
        return;
    if (index >= 0)
        SetTopIndex(index);
    ClearSelection();
}

void CXListBox::Printf(int textColour, int backColour, UINT nStringId, LPCWSTR format, ...)
{
    CString pattern;
    if (nStringId) {
        if (!pattern.LoadString(nStringId))
            pattern.Format(L"Failed to load string resource %u", nStringId);
    } else {
        pattern = format;
    }
    pattern.Truncate(kMaxLineLength);
    CString text;
    va_list args;
    va_start(args, format);
    text.FormatV(pattern, args);
    va_end(args);
    text.Truncate(kMaxLineLength);
    AddLine(textColour, backColour, text);
}

void CXListBox::SetTabStops(int nTabWidth)
{
    m_nTabWidth = nTabWidth;
    if (!m_hWnd)
        return;
    CClientDC dc(this);
    HGDIOBJ oldFont = dc.SelectObject(GetFont());
    m_nCharWidth = dc.GetTextExtent(L"9").cx;
    dc.SelectObject(oldFont);
    for (int i = 0; i < kTabStopCount; ++i)
        m_tabStops[i] = (i + 1) * m_nTabWidth * m_nCharWidth;
}

void CXListBox::DeferDrawing()
{
    if (!m_hWnd || m_bDeferred)
        return;
    m_bDeferred = true;
    SetRedraw(FALSE);
}

void CXListBox::ResumeDrawing()
{
    if (!m_bDeferred)
        return;
    m_bDeferred = false;
    if (!m_hWnd)
        return;
    // Scrolling costs about as much as drawing under a slow display: once per batch.
    const int count = GetCount();
    if (count > 0)
        SetTopIndex(count - 1);
    ClearSelection();
    EndUpdate();
}

int CXListBox::GetLineText(int nIndex, CString& rText) const
{
    rText.Empty();
    if (!m_hWnd)
        return -1;
    return GetText(nIndex, rText);
}

CString CXListBox::GetPlainLineText(int nIndex) const
{
    CString line;
    GetLineText(nIndex, line);
    return LogLinePlainText(line);
}

void CXListBox::CopyFrom(const CXListBox& other)
{
    if (!m_hWnd)
        return;
    SetRedraw(FALSE);
    ResetContent();
    CString line;
    const int count = other.m_hWnd ? other.GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        other.GetText(i, line);
        AddString(line);
    }
    EndUpdate();
}

void CXListBox::GetLines(CStringArray& lines) const
{
    if (!m_hWnd)
        return;
    CString line;
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        GetText(i, line);
        lines.Add(line);
    }
}

void CXListBox::AddLinesFiltered(const CStringArray& lines, int textFilter, int backFilter)
{
    if (!m_hWnd)
        return;
    SetRedraw(FALSE);
    const bool all = textFilter < 1 && backFilter < 1;
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
        const CString& line = lines[i];
        bool add = line.IsEmpty() || all;
        if (!add) {
            const int text = line[0];
            const int back = line.GetLength() > 1 ? line[1] : 0;
            add = (textFilter < 0 || text == textFilter) && (backFilter < 0 || back == backFilter);
        }
        if (add)
            AddString(line);
    }
    EndUpdate();
}

void CXListBox::ResetContent()
{
    if (!m_hWnd)
        return;
    CListBox::ResetContent();
    m_nWidestLine = 0;
    SetHorizontalExtent(0);
}

void CXListBox::SetFont(HFONT hFont, BOOL bRedraw)
{
    if (m_hWnd)
        CListBox::SetFont(hFont, bRedraw);
}

void CXListBox::DrawItem(LPDRAWITEMSTRUCT dis)
{
    HDC hdc = dis->hDC;
    SIZE c{};
    ::GetTextExtentPoint32W(hdc, L"c", 1, &c);
    for (int i = 0; i < kTabStopCount; ++i)
        m_tabStops[i] = (i + 1) * c.cx * m_nTabWidth;

    RECT rect = dis->rcItem;
    if (dis->itemID != static_cast<UINT>(-1) && (dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        CString line;
        GetText(static_cast<int>(dis->itemID), line);
        COLORREF text = LogColour(LogLineTextColour(line));
        const int backIndex = LogLineBackColour(line);
        COLORREF back = LogColour(backIndex < 0 ? LC_WHITE : backIndex);
        if (dis->itemState & ODS_SELECTED) {
            text = m_crHighlightText;
            back = m_crHighlight;
        }
        const CString plain = line.GetLength() > 2 ? line.Mid(2) : CString();
        const int length = plain.GetLength();

        COLORREF oldBack = ::SetBkColor(hdc, back);
        COLORREF oldText = ::SetTextColor(hdc, text);
        ::ExtTextOutW(hdc, 0, 0, ETO_OPAQUE, &rect, L"", 0, nullptr);
        ::TabbedTextOutW(hdc, rect.left + 2, rect.top, plain, length, kTabStopCount, m_tabStops, rect.left);
        ::SetTextColor(hdc, oldText);
        ::SetBkColor(hdc, oldBack);

        SIZE extent{};
        ::GetTextExtentPoint32W(hdc, plain, length, &extent);
        const int width = extent.cx + ::GetSystemMetrics(SM_CXVSCROLL);
        if (width > m_nWidestLine) {
            m_nWidestLine = width;
            SetHorizontalExtent(width + width / 32);
        }
    }
    if ((dis->itemAction & ODA_FOCUS) || ((dis->itemAction & ODA_DRAWENTIRE) && (dis->itemState & ODS_FOCUS)))
        ::DrawFocusRect(hdc, &rect);
}

void CXListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}

void CXListBox::OnEditCopy()
{
    if (!m_hWnd)
        return;
    CString text;
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        const bool selected = IsMultipleSelection() ? GetSel(i) > 0 : GetCurSel() == i;
        if (!selected)
            continue;
        CString line = GetPlainLineText(i);
        if (line.IsEmpty())
            continue;
        line.Trim(L"\r\n");
        if (line.Find(L'\n') < 0)
            line += L'\n';
        line.Replace(L'\t', L' ');
        text += line;
    }
    if (!text.IsEmpty())
        CopyTextToClipboard(text, m_hWnd);
}

void CXListBox::OnEditClear()
{
    ResetContent();
}

void CXListBox::OnEditSelectAll()
{
    if (m_hWnd)
        SetSel(-1, TRUE);
}

void CXListBox::OnContextMenu(CWnd*, CPoint)
{
    if (m_nContextMenuId == -1)
        return;
    CMenu menu;
    if (!menu.LoadMenu(static_cast<UINT>(m_nContextMenuId)))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    POINT cursor{};
    ::GetCursorPos(&cursor);
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, this);
}

void CXListBox::ClearSelection()
{
    if (IsMultipleSelection())
        SetSel(-1, FALSE);
    else
        SetCurSel(-1);
}

void CXListBox::EndUpdate()
{
    if (m_bDeferred)
        return;
    SetRedraw(TRUE);
    // The frame too: the scroll bars were not updated while drawing was off.
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}
