// CCodeEditCtrl drag and drop: the selection dragged to another place or window (moved,
// or copied with Ctrl), and text dropped into the control from anywhere. The selection
// goes as the file holds it (a long line whole, GetSelectedText), and is broken into
// rows again where it lands.
#include "editctrl/CodeEditCtrlInternal.h"

#include "editctrl/CodeEditCtrlDropTarget.h"
#include "editctrl/CodeEditUndo.h"
#include "framework/OleDragDrop.h"
#include "framework/WinApp.h"

#include <algorithm>
#include <cwchar>

namespace {

BOOL OffersText(COleDataObject* pData)
{
    return pData && (pData->IsDataAvailable(CF_UNICODETEXT) ||
                     (g_editCodeTextFormat && pData->IsDataAvailable(static_cast<CLIPFORMAT>(g_editCodeTextFormat))));
}

}  // namespace

// --- The drop target ---

BOOL CCodeEditCtrlDropTarget::RegisterControl(CCodeEditCtrl* pCtrl)
{
    m_pCtrl = pCtrl;
    return Register(pCtrl);
}

DROPEFFECT CCodeEditCtrlDropTarget::OnDragEnter(CWnd*, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    return OffersText(pDataObject) ? m_pCtrl->HandleDragEnter(pDataObject, dwKeyState, point) : DROPEFFECT_NONE;
}

DROPEFFECT CCodeEditCtrlDropTarget::OnDragOver(CWnd*, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    return OffersText(pDataObject) ? m_pCtrl->HandleDragOver(pDataObject, dwKeyState, point) : DROPEFFECT_NONE;
}

void CCodeEditCtrlDropTarget::OnDragLeave(CWnd*)
{
    m_pCtrl->HandleDragLeave();
}

DROPEFFECT CCodeEditCtrlDropTarget::OnDropEx(CWnd*, COleDataObject* pDataObject, DROPEFFECT dropDefault, DROPEFFECT,
                                             CPoint point)
{
    return OffersText(pDataObject) && m_pCtrl->HandleDrop(pDataObject, dropDefault, point) ? dropDefault
                                                                                          : DROPEFFECT_NONE;
}

// --- The control as a drop target ---

DROPEFFECT CCodeEditCtrl::HandleDragEnter(COleDataObject* pData, DWORD dwKeyState, CPoint point)
{
    if (m_bReadOnly)
        return DROPEFFECT_NONE;
    // A thin caret shows where the text would go.
    CreateSolidCaret(2, m_nRowHeight);
    ShowCaret();
    return HandleDragOver(pData, dwKeyState, point);
}

DROPEFFECT CCodeEditCtrl::HandleDragOver(COleDataObject* pData, DWORD dwKeyState, CPoint point)
{
    if (m_bReadOnly || !OffersText(pData))
        return DROPEFFECT_NONE;
    CRect area = m_rectTextArea;
    area.left = 0;
    if (!area.PtInRect(point))
        return DROPEFFECT_NONE;
    CPoint unchanged = point;
    int unchangedOffset = PointToOffset(unchanged, FALSE, TRUE);

    // Near an edge the point moves past it, so that placing the caret scrolls the view.
    BOOL nearRight = FALSE;
    if (point.y >= area.bottom - m_nRowHeight)
        point.y += m_nRowHeight;
    else if (point.y < area.top + m_nRowHeight)
        point.y -= m_nRowHeight;
    else if (point.x >= area.right - m_nMaxCharWidth) {
        point.x += m_nMaxCharWidth;
        nearRight = TRUE;
    } else if (point.x < m_rectTextArea.left + 1 + m_nMaxCharWidth)
        point.x -= m_nMaxCharWidth;
    int offset = PointToOffset(point, TRUE, TRUE);
    BOOL move = offset >= 0;
    if (move && nearRight && unchangedOffset >= 0)
        move = GetColumnOfOffset(offset, TRUE) > GetColumnOfOffset(unchangedOffset, TRUE);
    if (move)
        MoveCaretToOffset(offset, TRUE, TRUE);
    return (dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

void CCodeEditCtrl::HandleDragLeave()
{
    if (m_bReadOnly)
        return;
    CSize size;
    GetCaretSize(size);
    CreateSolidCaret(size.cx, size.cy);
    MoveCaretToOffset(m_nCaret, FALSE, FALSE);
    if (::GetFocus() == m_hWnd)
        ShowCaret();
}

BOOL CCodeEditCtrl::HandleDrop(COleDataObject* pData, DROPEFFECT dropEffect, CPoint point)
{
    HandleDragLeave();
    if (m_bReadOnly || !OffersText(pData))
        return FALSE;
    const BOOL columnData = g_editCodeTextFormat && pData->IsDataAvailable(static_cast<CLIPFORMAT>(g_editCodeTextFormat));
    int offset = PointToOffset(point, FALSE, TRUE);
    int low = std::min(m_nSelStart, m_nSelEnd), high = std::max(m_nSelStart, m_nSelEnd);
    BOOL hasSelection = m_nSelStart >= 0 && m_nSelEnd >= 0;
    if ((hasSelection && !columnData && low <= offset && offset <= high) ||
        (columnData && m_bColumnMode && GetColumnBlockRect().PtInRect(point)) || offset < 0) {
        NotifyOperationFailed(EDIT_FAIL_DROP);
        return FALSE;
    }
    SetCurrentOperation(EDIT_OP_DROP);
    const int before = m_strText.GetLength();
    InsertFromDataObject(pData, offset, !m_bDragSource, FALSE, TRUE, dropEffect == DROPEFFECT_MOVE);
    // Not always the length of the selection dragged: a long line leaves whole and is
    // broken again into rows where it lands.
    m_nDropLength = m_strText.GetLength() - before;
    if (!m_bDragSource) {
        if (CWnd* pMain = AfxGetMainWnd())
            ::SetForegroundWindow(pMain->m_hWnd);
    }
    m_nDropPosition = std::max(offset, 0);
    return TRUE;
}

// --- The selection dragged ---

BOOL CCodeEditCtrl::DragSelection(CPoint point)
{
    CString text;
    GetSelectedText(text);
    HGLOBAL block = nullptr;
    if (::OpenClipboard(m_hWnd)) {
        const size_t bytes = (static_cast<size_t>(text.GetLength()) + 1) * sizeof(wchar_t);
        block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes);
        if (auto target = block ? static_cast<wchar_t*>(::GlobalLock(block)) : nullptr) {
            std::wmemcpy(target, text.GetString(), static_cast<size_t>(text.GetLength()) + 1);
            ::GlobalUnlock(block);
        }
        ::CloseClipboard();
    }
    WipeEditString(text);
    if (!block)
        return FALSE;

    m_bDragSource = TRUE;
    DROPEFFECT effect;
    {
        // Reference counted: a drop target may hold the data a while after the drop.
        auto* source = new COleDataSource;
        source->CacheGlobalData(CF_UNICODETEXT, block);
        effect = source->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE);
        source->InternalRelease();
    }
    CPoint cursor;
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    m_bDragSource = FALSE;
    if (!m_bReadOnly)
        ShowCaret();

    if (effect != DROPEFFECT_NONE) {
        int low = std::min(m_nSelStart, m_nSelEnd), high = std::max(m_nSelStart, m_nSelEnd);
        int n = high - low;
        if (effect == DROPEFFECT_MOVE) {
            // Text dropped into this control before the selection pushed it on; the
            // selection removed before the drop position pulls that back.
            if (m_nDropPosition != -1) {
                if (m_nDropPosition <= low) {
                    m_nSelStart += m_nDropLength;
                    m_nSelEnd += m_nDropLength;
                } else {
                    m_nDropPosition -= n;
                }
            }
            if (!m_bReadOnly)
                DeleteSelection(FALSE, FALSE, FALSE);
        }
        if (m_nDropPosition != -1 && !m_bColumnMode) {
            // The dropped text is selected.
            m_nSelStart = m_nDropPosition;
            m_nSelEnd = m_nDropPosition + m_nDropLength;
            MoveCaretToOffset(m_nSelEnd, TRUE, TRUE);
        }
        RedrawWindow(nullptr, nullptr, kRedrawNow);
        m_nDropPosition = -1;
    }
    if (cursor == point) {
        // A click without a drag: the caret goes where it was.
        m_nSelStart = m_nSelEnd = -1;
        RedrawWindow(nullptr, nullptr, kRedrawNow);
        int offset = PointToOffset(point, TRUE, FALSE);
        if (offset >= 0)
            MoveCaretToOffset(offset, TRUE, TRUE);
    }
    return TRUE;
}
