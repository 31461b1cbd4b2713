// CCodeEditCtrl: the search engine (find, replace next, replace all) and go-to-line.
//
// A backward search is a forward search on the reversed text, so one scanner serves
// both directions. A search that reaches the end wraps to the text start and looks in the
// part before its start point, far enough to find a match that overlaps that point.
#include "editctrl/CodeEditCtrlInternal.h"

#include "editctrl/CodeEditUndo.h"
#include "framework/CmdTarget.h"

#include <algorithm>

namespace {

// Wipes the working copies of the text when the search is done.
struct CWipedStrings {
    CString text, pattern;
    ~CWipedStrings()
    {
        WipeEditString(text);
        WipeEditString(pattern);
    }
};

}  // namespace

BOOL CCodeEditCtrl::IsWholeWordAt(int nOffset, int nLength) const
{
    int end = nOffset + nLength;
    if (nOffset > 0 && !IsInSet(m_strWordDelimiters, m_strText[nOffset - 1]))
        return FALSE;
    return end >= m_strText.GetLength() || IsInSet(m_strWordDelimiters, m_strText[end]);
}

BOOL CCodeEditCtrl::FindText(int& nOffset, int& nLength, LPCWSTR lpszText, BOOL bForward, BOOL bMatchCase,
                             BOOL bWholeWord)
{
    if (!lpszText || !*lpszText)
        return FALSE;
    const int length = m_strText.GetLength();
    if (length == 0)
        return FALSE;

    int low = std::min(m_nSelStart, m_nSelEnd), high = std::max(m_nSelStart, m_nSelEnd);
    int start = low >= 0 && low < high ? (bForward ? high : low) : m_nCaret;
    start = std::clamp(start, 0, length - 1);

    CWipedStrings work;
    work.text = m_strText;
    work.pattern = lpszText;
    const int m = work.pattern.GetLength();
    if (!bMatchCase) {
        work.text.MakeLower();
        work.pattern.MakeLower();
    }
    if (!bForward) {
        work.text.MakeReverse();
        work.pattern.MakeReverse();
        start = length - start;
    }

    // The match's offset in the control's text, from its position in the working copy.
    auto original = [&](int pos) { return bForward ? pos : length - pos - m; };
    // The first match at or after `from` that ends by `limit` and passes the whole-word
    // rule (checked on the real neighbours, also at the end of the wrapped part).
    auto scan = [&](int from, int limit) {
        for (int pos = work.text.Find(work.pattern, from); pos >= 0 && pos + m <= limit;
             pos = work.text.Find(work.pattern, pos + m)) {
            if (!bWholeWord || IsWholeWordAt(original(pos), m))
                return pos;
        }
        return -1;
    };

    int found = scan(start, length);
    if (found < 0)
        found = scan(0, std::min(length, start + m - 1));
    if (found < 0)
        return FALSE;
    nOffset = original(found);
    nLength = m;
    return TRUE;
}

BOOL CCodeEditCtrl::SearchAndSelect(LPCWSTR lpszText, BOOL bForward, BOOL bMatchCase, BOOL bWholeWord)
{
    int offset, length;
    if (!FindText(offset, length, lpszText, bForward, bMatchCase, bWholeWord))
        return FALSE;
    SetSelectionAndRedraw(offset, offset + length, FALSE);
    return TRUE;
}

BOOL CCodeEditCtrl::ReplaceMatch(LPCWSTR lpszReplacement)
{
    // The deletion is linked to the insertion, so one undo step takes back both; an
    // empty replacement inserts nothing and leaves the deletion on its own.
    BOOL empty = *lpszReplacement == 0;
    if (!DeleteSelection(FALSE, FALSE, !empty))
        return FALSE;
    SetCurrentOperation(EDIT_OP_REPLACE);
    int at = m_nCaret;
    SetModified(TRUE);
    if (empty)
        return TRUE;
    if (!InsertText(lpszReplacement, at, FALSE, FALSE, TRUE, FALSE, TRUE))
        return FALSE;
    SetSelection(at, m_nCaret, FALSE, FALSE);
    return TRUE;
}

BOOL CCodeEditCtrl::ReplaceNextMatch(LPCWSTR lpszFind, LPCWSTR lpszReplacement, BOOL bForward, BOOL bMatchCase,
                                     BOOL bWholeWord)
{
    if (!lpszReplacement || m_bReadOnly || !lpszFind)
        return FALSE;
    BOOL replaced = FALSE;
    int low = std::min(m_nSelStart, m_nSelEnd), high = std::max(m_nSelStart, m_nSelEnd);
    if (low >= 0 && low < high) {
        CString selected = m_strText.Mid(low, high - low);
        BOOL same = bMatchCase ? selected.Compare(lpszFind) == 0 : selected.CompareNoCase(lpszFind) == 0;
        WipeEditString(selected);
        if (same && (!bWholeWord || IsWholeWordAt(low, high - low))) {
            replaced = ReplaceMatch(lpszReplacement);
            RedrawWindow(nullptr, nullptr, kRedrawNow);
        }
    }
    BOOL found = SearchAndSelect(lpszFind, bForward, bMatchCase, bWholeWord);
    return replaced || found;
}

int CCodeEditCtrl::ReplaceAllMatches(LPCWSTR lpszFind, LPCWSTR lpszReplacement, BOOL bForward, BOOL bMatchCase,
                                     BOOL bWholeWord)
{
    if (!lpszReplacement || m_bReadOnly)
        return 0;
    CWaitCursor wait;
    SendMessage(WM_SETREDRAW, FALSE, 0);
    const int replacementLength = static_cast<int>(wcslen(lpszReplacement));
    auto overlaps = [&](int a, int b, int at) { return a < at + replacementLength && at < b; };
    int count = 0;
    int first = -1;       // where the first replacement went
    int last = -1;        // where the latest one went
    BOOL wrapped = FALSE;
    int offset, length;
    while (FindText(offset, length, lpszFind, bForward, bMatchCase, bWholeWord)) {
        if (first >= 0) {
            // A match made of text just inserted is not replaced. It turns up only when
            // nothing follows that text in the search direction (the search start is kept
            // inside the text, or the search wrapped), so the search goes on from the far
            // end of the text, once.
            if (overlaps(offset, offset + length, last)) {
                if (wrapped)
                    break;
                wrapped = TRUE;
                m_nSelStart = m_nSelEnd = -1;
                MoveCaretToOffset(bForward ? 0 : m_strText.GetLength(), FALSE, FALSE);
                continue;
            }
            // Back at the first replacement: every match has been seen.
            if (offset == first || overlaps(offset, offset + length, first))
                break;
            if (offset < first)
                first += replacementLength - length;
        } else {
            first = offset;
        }
        SetSelection(offset, offset + length, FALSE, FALSE);
        if (!ReplaceMatch(lpszReplacement))
            break;
        last = offset;
        ++count;
    }
    SendMessage(WM_SETREDRAW, TRUE, 0);
    RedrawWindow(nullptr, nullptr, kRedrawNow | RDW_ALLCHILDREN);
    return count;
}

BOOL CCodeEditCtrl::GoToLine(int nLine, BOOL /*bExpand*/, BOOL bRedraw)
{
    if (nLine < 1)
        return FALSE;
    int offset = GetRowStartOffset(nLine - 1, FALSE);
    if (offset < 0)
        return FALSE;
    return MoveCaretToOffset(offset, TRUE, bRedraw);
}
