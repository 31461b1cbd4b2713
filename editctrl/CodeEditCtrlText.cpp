// CCodeEditCtrl text area: the characters of the visible rows drawn in runs of equally
// coloured text, each character's colours chosen from the selection, the coloured
// blocks, the keywords, a per-character hook and hyperlinks; symbols drawn as images;
// the measuring of text with tab stops and symbols.
#include "editctrl/CodeEditCtrlInternal.h"

#include <algorithm>


int CCodeEditCtrl::CachedCharWidth(CDC* pDC, wchar_t ch)
{
    auto it = m_mapCharWidths.find(ch);
    if (it != m_mapCharWidths.end())
        return it->second;
    int width = GetTextExtent(pDC, &ch, 1).cx;
    m_mapCharWidths.emplace(ch, width);
    return width;
}

int CCodeEditCtrl::MeasureTabbedRun(CDC* pDC, LPCWSTR lpszText, int nCount, int x, int nTabOrigin)
{
    // As the tabbed text functions place it: a tab goes to the next multiple of the tab
    // width from the origin.
    int end = x;
    for (int start = 0; start < nCount;) {
        int stop = start;
        while (stop < nCount && lpszText[stop] != L'\t')
            ++stop;
        if (stop > start)
            end += pDC->GetTextExtent(lpszText + start, stop - start).cx;
        if (stop < nCount && m_nTabWidth > 0)
            end = nTabOrigin + ((end - nTabOrigin) / m_nTabWidth + 1) * m_nTabWidth;
        start = stop + 1;
    }
    return end - x;
}

CSize CCodeEditCtrl::GetTabbedExtent(CDC* pDC, LPCWSTR lpszText, int nCount)
{
    int height = pDC->GetTextExtent(L" ", 1).cy;
    return CSize(MeasureTabbedRun(pDC, lpszText, nCount, 0, 0), height);
}

CSize CCodeEditCtrl::GetTextExtent(CDC* pDC, LPCWSTR lpszText, int nCount)
{
    if (!m_bSymbolSubstitution)
        return GetTabbedExtent(pDC, lpszText, nCount);
    CString text(lpszText, nCount);
    CString gathered;
    int imageWidth = 0;
    for (int i = 0; i < nCount; ++i) {
        CODE_EDIT_SYM_DEF symbol;
        int extra = 0;
        if (FindSymbolAt(text, i, nCount, text[i], symbol, extra, TRUE)) {
            IMAGEINFO info{};
            if (ImageList_GetImageInfo(m_hSymbolImages, symbol.m_nImage, &info))
                imageWidth += info.rcImage.right - info.rcImage.left;
            i += extra;
        } else {
            gathered.AppendChar(text[i]);
        }
    }
    CSize size = GetTabbedExtent(pDC, gathered, gathered.GetLength());
    size.cx += imageWidth;
    return size;
}

int CCodeEditCtrl::DrawTextRun(CDC* pDC, const CString& text, const CRect& rect, int nTabOrigin, COLORREF)
{
    COLORREF back = pDC->GetBkColor();
    int width = MeasureTabbedRun(pDC, text, text.GetLength(), rect.left, nTabOrigin);
    CRect fill(rect.left, rect.top, rect.left + width, rect.top + m_nRowHeight);
    if (text.Find(L'\t') < 0) {
        // The same fill and text in one call.
        ::ExtTextOutW(pDC->GetSafeHdc(), rect.left, rect.top + m_nLineSpacing / 2, ETO_OPAQUE, &fill, text,
                      static_cast<UINT>(text.GetLength()), nullptr);
        return width;
    }
    pDC->FillSolidRect(fill, back);
    int oldMode = pDC->SetBkMode(TRANSPARENT);
    int tabWidth = m_nTabWidth;
    pDC->TabbedTextOut(rect.left, rect.top + m_nLineSpacing / 2, text, text.GetLength(), 1, &tabWidth, nTabOrigin);
    pDC->SetBkMode(oldMode);
    return width;
}

BOOL CCodeEditCtrl::IsOffsetSelected(int nOffset, CPoint position, const CRect& rectColumn, int nWidth) const
{
    if (m_bColumnMode) {
        CRect cell(position, CSize(nWidth, m_nRowHeight)), common;
        return common.IntersectRect(cell, rectColumn);
    }
    if (m_nSelStart < 0 || m_nSelEnd < 0)
        return FALSE;
    return nOffset >= std::min(m_nSelStart, m_nSelEnd) && nOffset < std::max(m_nSelStart, m_nSelEnd);
}

BOOL CCodeEditCtrl::GetWordColors(const CString& word, COLORREF& clrText, COLORREF& clrBack, int)
{
    const CODE_EDIT_SYNTAX_COLOR* entry = m_syntax.FindWordColor(word);
    if (!entry)
        return FALSE;
    clrText = OrDefault(entry->GetTextColor(m_bDarkBack), GetEffectiveTextColor());
    clrBack = OrDefault(entry->m_clrBack, GetEffectiveBackColor());
    return TRUE;
}

void CCodeEditCtrl::BuildColorAreas(CCodeColorAreas& areas, int a, int b, const CODE_EDIT_COLOR_BLOCK* pSkip,
                                    BOOL bRedraw)
{
    m_syntax.BuildColorAreas(*this, areas, a, b, pSkip);
    if (bRedraw)
        RedrawWindow(nullptr, nullptr, kRedrawNow);
}

BOOL CCodeEditCtrl::FindSymbolAt(const CString& text, int nOffset, int nEnd, wchar_t ch, CODE_EDIT_SYM_DEF& symbol,
                                 int& nExtraLength, BOOL bForward)
{
    for (const CODE_EDIT_SYM_DEF& entry : m_lstSymbols) {
        if (entry.m_chKey != 0 && entry.m_chKey == ch) {
            symbol = entry;
            nExtraLength = 0;
            return TRUE;
        }
        int n = entry.m_strSequence.GetLength();
        if (n == 0)
            continue;
        int first = bForward ? nOffset : nOffset - n + 1;
        bool fits = bForward ? nEnd - nOffset >= n : first >= 0;
        if (fits && first + n <= text.GetLength() && text.Mid(first, n) == entry.m_strSequence) {
            symbol = entry;
            nExtraLength = n - 1;
            return TRUE;
        }
    }
    return FALSE;
}

int CCodeEditCtrl::GetSymbolLengthAt(const CString& text, int nOffset, BOOL bForward)
{
    int at = bForward ? nOffset : std::max(nOffset - 1, 0);
    if (at < 0 || at >= text.GetLength())
        return 0;
    CODE_EDIT_SYM_DEF symbol;
    int extra = 0;
    return FindSymbolAt(text, at, text.GetLength(), text[at], symbol, extra, bForward) ? extra : 0;
}

BOOL CCodeEditCtrl::FindHyperlinkInRange(int nStart, int nEnd, CString& strURL, int& nURLOffset)
{
    const CString token = m_strText.Mid(nStart, nEnd - nStart);
    int best = -1;
    const CString* prefix = nullptr;
    for (const CString& candidate : m_arrURLPrefixes) {
        int pos = token.Find(candidate);
        if (pos < 0 || (pos > 0 && !IsInSet(m_strWordDelimiters, token[pos - 1])))
            continue;
        if (best < 0 || pos < best) {
            best = pos;
            prefix = &candidate;
        }
    }
    if (!prefix)
        return FALSE;
    // Trailing delimiters (a closing parenthesis, a full stop) are not part of the URL.
    int last = token.GetLength() - 1;
    while (last >= best + prefix->GetLength() && IsInSet(m_strWordDelimiters, token[last]))
        --last;
    strURL = token.Mid(best, last - best + 1);
    nURLOffset = nStart + best;
    return TRUE;
}

void CCodeEditCtrl::AddHyperlink(const CString& strURL, int nOffset)
{
    m_arrHyperlinks.push_back(CODE_EDIT_HYPERLINK_DEF{strURL, nOffset});
}

int CCodeEditCtrl::FindHyperlinkAt(int nOffset) const
{
    for (size_t i = 0; i < m_arrHyperlinks.size(); ++i) {
        const CODE_EDIT_HYPERLINK_DEF& link = m_arrHyperlinks[i];
        if (link.m_nOffset <= nOffset && nOffset <= link.m_nOffset + link.m_strURL.GetLength())
            return static_cast<int>(i);
    }
    return -1;
}
