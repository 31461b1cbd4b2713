// CCodeEditCtrl::DrawText: the characters of the visible rows (or of a printed page),
// row by row, in runs of equally coloured characters.
#include "editctrl/CodeEditCtrlInternal.h"

#include <algorithm>

namespace {

const CString kTokenBlanks(L" \n\t");

} // namespace

CBlockColorWalk::CBlockColorWalk(CCodeEditCtrl& ctrl, int nOpenFrom, int nFirst, int nLast) : m_ctrl(ctrl)
{
    if (ctrl.FindOpenWholeTextBlock(nOpenFrom, m_openBlock))
        m_nOpenBlockEnd = ctrl.FindWholeTextBlockEnd(nOpenFrom, m_openBlock);
    ctrl.BuildColorAreas(m_areas, m_nOpenBlockEnd >= 0 && m_nOpenBlockEnd <= nLast ? m_nOpenBlockEnd : nFirst, nLast,
                         nullptr, FALSE);
}

BOOL CBlockColorWalk::At(int nOffset, COLORREF& clrText, COLORREF& clrBack)
{
    const BOOL dark = m_ctrl.IsDarkBack();
    if (nOffset < m_nOpenBlockEnd) {
        clrText = OrDefault(m_openBlock.GetTextColor(dark), m_ctrl.GetEffectiveTextColor());
        clrBack = OrDefault(m_openBlock.m_clrBack, m_ctrl.GetEffectiveBackColor());
        return TRUE;
    }
    while (m_nNextArea < m_areas.size() && m_areas[m_nNextArea].m_nEnd < nOffset)
        ++m_nNextArea;
    if (m_nNextArea == m_areas.size() || m_areas[m_nNextArea].m_nStart > nOffset)
        return FALSE;
    clrText = OrDefault(m_areas[m_nNextArea].GetTextColor(dark), m_ctrl.GetEffectiveTextColor());
    clrBack = OrDefault(m_areas[m_nNextArea].m_clrBack, m_ctrl.GetEffectiveBackColor());
    return TRUE;
}

int CCodeEditCtrl::GetWordColorsFrom(int nOffset, int nLast, COLORREF& clrText, COLORREF& clrBack)
{
    int end = CCodeTextModel::FindNextCharOfSet(m_strText, nOffset, m_strWordDelimiters);
    if (end < 0 || end > nLast + 1)
        end = nLast + 1;
    if (!GetWordColors(m_strText.Mid(nOffset, end - nOffset), clrText, clrBack, nOffset)) {
        clrText = GetEffectiveTextColor();
        clrBack = GetEffectiveBackColor();
    }
    return std::max(end, nOffset + 1);
}

void CCodeEditCtrl::DrawText(CDC* pDC)
{
    const int length = m_strText.GetLength();
    if (length == 0)
        return;
    const BOOL printing = pDC->IsPrinting();
    const wchar_t* text = m_strText.GetString();

    // The drawing rectangle: the text area, on screen as far as the clip box reaches.
    CRect draw = m_rectTextArea;
    if (!printing) {
        CRect clip;
        pDC->GetClipBox(&clip);
        draw.IntersectRect(clip, m_rectTextArea);
        draw.left = m_rectTextArea.left + 1;
        draw.right = m_rectTextArea.right;
    }
    if (draw.IsRectEmpty())
        return;
    draw.InflateRect(1, 1);

    // The offsets to draw: whole rows from the first visible one down.
    int first = std::max(m_nFirstVisibleOffset, 0);
    int last;
    if (printing) {
        last = m_nPrintLastOffset;
    } else {
        CPoint corner(draw.right - 1, draw.bottom - 1);
        last = PointToOffset(corner, FALSE, TRUE);
    }
    if (last == -1)
        last = length;
    last = std::min(last, length - 1);
    first = GetLineStart(std::min(first, length), TRUE);
    last = std::min(GetLineEnd(last, TRUE), length - 1);
    if (first > last)
        return;

    // Rows that end above the drawing rectangle are clipped away whole: drawing starts
    // at the first row that reaches into it.
    int drawFirst = first, skippedRows = 0;
    if (!printing && m_nRowHeight > 0) {
        for (int rows = std::max(0, static_cast<int>(draw.top) / m_nRowHeight); rows > 0; --rows) {
            int lineEnd = GetLineEnd(drawFirst, TRUE);
            if (lineEnd >= last)
                break;
            drawFirst = lineEnd + 1;
            ++skippedRows;
        }
    }

    const int x0 = draw.left - m_nHScroll * m_nMaxCharWidth + 1;
    const int tabOrigin = x0;
    int rowTop = printing ? draw.top : skippedRows * m_nRowHeight;
    int runX = x0;   // where the next run is drawn
    int x = x0;      // the current character's position

    int oldMode = pDC->SetBkMode(OPAQUE);
    BOOL focused = m_hWnd && ::GetFocus() == m_hWnd;
    const COLORREF selText = focused ? m_clrSelText : m_clrSelTextInactive;
    const COLORREF selBack = focused ? m_clrSelBack : m_clrSelBackInactive;
    const COLORREF defText = GetEffectiveTextColor();
    const COLORREF defBack = GetEffectiveBackColor();
    const int selLow = m_nSelStart >= 0 && m_nSelEnd >= 0 ? std::min(m_nSelStart, m_nSelEnd) : -1;
    const int selHigh = m_nSelStart >= 0 && m_nSelEnd >= 0 ? std::max(m_nSelStart, m_nSelEnd) : -1;

    // A block spanning lines that opened above the first row colours up to its end.
    CBlockColorWalk blocks(*this, m_nFirstVisibleOffset, first, last);

    // The column block, filled in the selection colour.
    CRect columnRect;
    if (!printing && m_bColumnMode && selLow >= 0) {
        columnRect = GetColumnBlockRect();
        pDC->FillSolidRect(columnRect, selBack);
    }

    int hotOffset = -1;
    if (m_bHyperlinksOn) {
        if (m_nHotHyperlink >= 0 && m_nHotHyperlink < static_cast<int>(m_arrHyperlinks.size()))
            hotOffset = m_arrHyperlinks[m_nHotHyperlink].m_nOffset;
        RemoveAllHyperlinks();
        m_nCaretHyperlink = m_nHotHyperlink = -1;
    }
    // Collapsed blocks are drawn as their labels.
    std::vector<CCodeOutlineNode*> collapsed;
    if (m_bOutliningOn)
        m_outlineRoot.CollectNodesInRangeByState(first, last, collapsed, TRUE, FALSE, TRUE);
    size_t nextCollapsed = 0;

    // The absolute row being drawn, for line-colour markers (none on paper); a row they
    // colour shows no selected line end.
    const BOOL markers = !printing && !m_lstMarkers.empty();
    int row = markers ? GetRowOfOffset(drawFirst, TRUE, FALSE) : 0;
    BOOL wholeLine = FALSE;
    int scannedEnd = -1, linkStart = -1, linkEnd = -1;
    // Hyperlinks are looked for token by token (runs between blanks); whether the
    // offset lies in one.
    auto inHyperlink = [&](int offset) {
        if (offset >= scannedEnd) {
            int start = offset;
            while (start <= last && CCodeTextModel::IsInSet(kTokenBlanks, text[start]))
                ++start;
            int end = start;
            while (end < last + 1 && !CCodeTextModel::IsInSet(kTokenBlanks, text[end]))
                ++end;
            scannedEnd = std::max(end, offset + 1);
            CString url;
            int urlOffset;
            if (end > start && FindHyperlinkInRange(start, end, url, urlOffset)) {
                AddHyperlink(url, urlOffset);
                linkStart = urlOffset;
                linkEnd = urlOffset + url.GetLength();
                scannedEnd = std::max(linkEnd, offset + 1);
            }
        }
        return offset >= linkStart && offset < linkEnd;
    };
    // The rows not drawn still give their hyperlinks, as the drawn ones do: the
    // hyperlink array covers every row from the first visible one.
    for (int offset = first; m_bHyperlinksOn && offset < drawFirst; ++offset) {
        while (nextCollapsed < collapsed.size() && collapsed[nextCollapsed]->m_nEnd < offset)
            ++nextCollapsed;
        if (nextCollapsed < collapsed.size() && collapsed[nextCollapsed]->m_nStart <= offset) {
            offset = collapsed[nextCollapsed]->m_nEnd;
            continue;
        }
        CODE_EDIT_SYM_DEF symbol;
        int symbolExtra = 0;
        BOOL isSymbol =
            m_bSymbolSubstitution && FindSymbolAt(m_strText, offset, last + 1, text[offset], symbol, symbolExtra, TRUE);
        inHyperlink(offset);
        if (isSymbol)
            offset += symbolExtra;
    }
    int wordEnd = -1;
    COLORREF wordText = defText, wordBack = defBack;

    CString run;
    COLORREF runText = defText, runBack = defBack;
    BOOL runLink = FALSE;
    auto flush = [&]() {
        if (run.IsEmpty())
            return;
        pDC->SetTextColor(runText);
        pDC->SetBkColor(runBack);
        HFONT oldFont = runLink ? SelectDrawFont(pDC, TRUE) : nullptr;
        runX += DrawTextRun(pDC, run, CRect(runX, rowTop, draw.right, rowTop + m_nRowHeight), tabOrigin, defBack);
        if (oldFont)
            pDC->SelectObject(oldFont);
        run.Empty();
    };
    auto drawLineEndCell = [&](COLORREF clrText, COLORREF clrBack) {
        pDC->SetTextColor(clrText);
        pDC->SetBkColor(clrBack);
        DrawTextRun(pDC, CString(L' '), CRect(runX, rowTop, draw.right, rowTop + m_nRowHeight), tabOrigin, defBack);
    };

    for (int offset = drawFirst; offset <= last; ++offset) {
        const wchar_t ch = text[offset];
        while (nextCollapsed < collapsed.size() && collapsed[nextCollapsed]->m_nEnd < offset)
            ++nextCollapsed;
        if (nextCollapsed < collapsed.size() && collapsed[nextCollapsed]->m_nStart <= offset) {
            CCodeOutlineNode* pNode = collapsed[nextCollapsed];
            flush();
            BOOL selected = !printing && selLow <= pNode->m_nStart && pNode->m_nEnd < selHigh;
            COLORREF back = selected ? selBack : defBack;
            int width = MeasureCollapsedBlock(pDC, runX, rowTop, pNode).cx;
            if (back != defBack)
                pDC->FillSolidRect(CRect(runX, rowTop, runX + width, rowTop + m_nRowHeight), back);
            DrawCollapsedBlock(pDC, pNode, OrDefault(m_clrCollapsedFrame, kCollapsedFrameColor), back);
            runX += width;
            x = runX;
            offset = pNode->m_nEnd;
            continue;
        }
        COLORREF clrText = defText, clrBack = defBack;
        BOOL colored = FALSE;

        CODE_EDIT_SYM_DEF symbol;
        int symbolExtra = 0;
        BOOL isSymbol = m_bSymbolSubstitution && FindSymbolAt(m_strText, offset, last + 1, ch, symbol, symbolExtra, TRUE);

        const BOOL inLink = m_bHyperlinksOn && inHyperlink(offset);

        int width;
        if (isSymbol) {
            IMAGEINFO info{};
            width = ImageList_GetImageInfo(m_hSymbolImages, symbol.m_nImage, &info) ? info.rcImage.right - info.rcImage.left
                                                                                  : 0;
        } else {
            width = CachedCharWidth(pDC, ch);
            if (ch == L'\n' && width == 0) {
                width = m_nMaxCharWidth;
                m_mapCharWidths[ch] = width;
            }
            if (ch == L'\t' && width > 0)
                width -= (x - tabOrigin) % width;
        }

        // The word that starts here (a delimiter is a word of its own, without colour).
        if (ch != L'\n' && !isSymbol && offset >= wordEnd)
            wordEnd = GetWordColorsFrom(offset, last, wordText, wordBack);

        // Colours, the first that applies: selection, a line-colour marker, an open block,
        // a block's area.
        COLORREF markText, markBack;
        if (!printing && IsOffsetSelected(offset, CPoint(x, rowTop), columnRect, width)) {
            clrText = selText;
            clrBack = selBack;
            colored = TRUE;
        } else if (markers && GetLineColorMarkerColors(row, markText, markBack)) {
            clrText = OrDefault(markText, defText);
            clrBack = OrDefault(markBack, defBack);
            colored = TRUE;
            wholeLine = TRUE;
        } else {
            colored = blocks.At(offset, clrText, clrBack);
        }
        if (GetCustomTextColors(offset, wordEnd, clrText, clrBack, colored))
            colored = TRUE;
        if (!colored && ch != L'\n' && !isSymbol) {
            clrText = wordText;
            clrBack = wordBack;
        }
        x += width;
        if (!colored && !isSymbol)
            AdjustCharColor(ch, offset, clrText, clrBack);
        if (markers && GetHiliteMarkerColors(offset, markText, markBack)) {
            clrText = OrDefault(markText, defText);
            clrBack = OrDefault(markBack, defBack);
        }
        if (inLink) {
            if (m_clrHyperlink == CODE_EDIT_DEFAULT_COLOR) {
                clrText = defText;
            } else if (clrText != selText && m_bHyperlinksColored) {
                if (m_bDarkBack && m_clrHyperlinkPale == CODE_EDIT_DEFAULT_COLOR)
                    m_clrHyperlinkPale = MakePaleColor(m_clrHyperlink);
                clrText = m_bDarkBack ? m_clrHyperlinkPale : m_clrHyperlink;
            }
        }

        if (ch == L'\n') {
            // The row ends; a selected line end shows as one space in its colours.
            flush();
            if (offset < selHigh && !wholeLine)
                drawLineEndCell(clrText, clrBack);
            runText = clrText;
            runBack = clrBack;
            if (markers)
                FillLineColorTail(pDC, row, CRect(runX, rowTop, draw.right, rowTop + m_nRowHeight));
            ++row;
            wholeLine = FALSE;
            rowTop += m_nRowHeight;
            runX = x = x0;
            continue;
        }
        if (clrText != runText || clrBack != runBack || inLink != runLink || isSymbol) {
            flush();
            runText = clrText;
            runBack = clrBack;
            runLink = inLink;
        }
        if (isSymbol) {
            CRect cell(runX, rowTop, runX + width, rowTop + m_nRowHeight);
            if (clrBack != defBack)
                pDC->FillSolidRect(cell, clrBack);
            if (!DrawCustomRun(pDC, cell, symbol))
                ImageList_Draw(m_hSymbolImages, symbol.m_nImage, pDC->GetSafeHdc(), runX, rowTop, ILD_TRANSPARENT);
            runX += width;
            offset += symbolExtra;
            x = runX;
            continue;
        }
        // A run holds at most a line's length; beyond that its last character is replaced.
        if (run.GetLength() < m_nMaxLineLength)
            run.AppendChar(ch);
        else
            run.SetAt(run.GetLength() - 1, ch);
    }
    flush();
    if (last + 1 < length && text[last + 1] == L'\n' && selLow <= last + 1 && last + 1 <= selHigh)
        drawLineEndCell(selText, selBack);
    if (markers)
        FillLineColorTail(pDC, row, CRect(runX, rowTop, draw.right, rowTop + m_nRowHeight));
    pDC->SetBkMode(oldMode);

    if (m_bHyperlinksOn) {
        m_nCaretHyperlink = FindHyperlinkAt(m_nCaret);
        m_nHotHyperlink = hotOffset >= 0 ? FindHyperlinkAt(hotOffset) : -1;
    }
}
