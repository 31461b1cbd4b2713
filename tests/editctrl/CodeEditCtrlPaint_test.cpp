// Painting read back pixel by pixel: keyword and block colours, the selection with its
// line-end cell, the pale variant on a dark background, tabs, hyperlinks, the margins,
// and the off-screen copy of NewMemDC.
#include "tests/editctrl/EditTestSupport.h"

#include "editctrl/NewMemDC.h"
#include "framework/gdi/ClientDC.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr COLORREF kRed = 0x0000FF, kGreen = 0x00A000, kBlue = 0xFF0000, kYellow = 0x00FFFF;

// The cell of the characters from `from` up to `to` on their row, as drawn.
CRect Cells(CTestEditCtrl& edit, int from, int to)
{
    auto drawnX = [&](int offset) {
        CPoint point;
        edit.OffsetToPoint(offset, point);
        return offset == edit.GetLineStart(offset, FALSE) ? point.x : point.x + 1;
    };
    CPoint top;
    edit.OffsetToPoint(from, top);
    return CRect(drawnX(from), top.y, drawnX(to), top.y + edit.GetRowHeight());
}

TEST(EditPaint, KeywordsTakeTheirColourInTheirCaseOrAnyCase)
{
    EditFixture f;
    f.edit.SetWordColor(L"int", kRed, CODE_EDIT_DEFAULT_COLOR, TRUE);
    f.edit.SetWordColor(L"select", kBlue, CODE_EDIT_DEFAULT_COLOR, FALSE);
    f.SetText(L"int x INT SELECT");
    CPainted painted(f.edit);
    const COLORREF text = f.edit.GetEffectiveTextColor();

    CRect keyword = Cells(f.edit, 0, 3), plain = Cells(f.edit, 4, 5), upper = Cells(f.edit, 6, 9),
          anyCase = Cells(f.edit, 10, 16);
    EXPECT_GT(painted.Count(keyword, kRed), 10);
    EXPECT_EQ(0, painted.Count(keyword, text));
    EXPECT_GT(painted.Count(plain, text), 5);
    EXPECT_EQ(0, painted.Count(plain, kRed));
    EXPECT_EQ(0, painted.Count(upper, kRed));     // "int" is case-sensitive
    EXPECT_GT(painted.Count(upper, text), 10);
    EXPECT_GT(painted.Count(anyCase, kBlue), 10);
    EXPECT_EQ(0, painted.Count(anyCase, text));
}

TEST(EditPaint, BlocksColourStringsAndLineCommentsUpToTheirEnd)
{
    EditFixture f;
    f.edit.AddColorBlock(L"//", L"", FALSE, kGreen, CODE_EDIT_DEFAULT_COLOR, TRUE, FALSE);
    f.edit.AddColorBlock(L"\"", L"\"", FALSE, kRed, CODE_EDIT_DEFAULT_COLOR, TRUE, FALSE);
    f.edit.SetWordColor(L"note", kBlue, CODE_EDIT_DEFAULT_COLOR, TRUE);
    f.SetText(L"a \"s\" // note\nnote");
    CPainted painted(f.edit);
    EXPECT_GT(painted.Count(Cells(f.edit, 2, 5), kRed), 5);
    CRect comment = Cells(f.edit, 6, 13);
    EXPECT_GT(painted.Count(comment, kGreen), 10);
    EXPECT_EQ(0, painted.Count(comment, kBlue));   // a block's colour wins over a keyword's
    EXPECT_GT(painted.Count(Cells(f.edit, 14, 18), kBlue), 10);
    EXPECT_EQ(0, painted.Count(Cells(f.edit, 14, 18), kGreen));
}

TEST(EditPaint, ACommentOpenedAboveTheFirstVisibleRowColoursItUpToItsClose)
{
    EditFixture f(400, 200);
    f.edit.AddColorBlock(L"/*", L"*/", TRUE, kGreen, CODE_EDIT_DEFAULT_COLOR, TRUE, FALSE);
    f.edit.AddColorBlock(L"\"", L"\"", FALSE, kRed, CODE_EDIT_DEFAULT_COLOR, TRUE, FALSE);
    std::wstring text = L"x = \"/*\";\n/* open\n";
    for (int i = 0; i < 10; ++i)
        text += L"comment\n";
    text += L"end */ code\n";
    f.SetText(text);
    ASSERT_TRUE(f.edit.ScrollTo(SB_VERT, SB_THUMBPOSITION, 5));
    CPainted painted(f.edit);
    int row = f.edit.GetRowStartOffset(5, FALSE);
    EXPECT_GT(painted.Count(Cells(f.edit, row, row + 7), kGreen), 10);
    int last = f.edit.GetRowStartOffset(12, FALSE);
    EXPECT_GT(painted.Count(Cells(f.edit, last, last + 6), kGreen), 10);
    CRect code = Cells(f.edit, last + 7, last + 11);
    EXPECT_EQ(0, painted.Count(code, kGreen));
    EXPECT_GT(painted.Count(code, f.edit.GetEffectiveTextColor()), 10);

    // A "/*" inside a string opens nothing: scrolled into the first row's string, the
    // rows before the real opener stay plain.
    ASSERT_TRUE(f.edit.ScrollTo(SB_VERT, SB_THUMBPOSITION, 0));
    CPainted top(f.edit);
    EXPECT_EQ(0, top.Count(Cells(f.edit, 0, 3), kGreen));
    EXPECT_GT(top.Count(Cells(f.edit, 4, 8), kRed), 5);
}

TEST(EditPaint, TheSelectionAndASelectedLineEndShowInTheSelectionColours)
{
    EditFixture f;
    f.SetText(L"ab\ncd");
    f.edit.SetSelectionColors(kYellow, kBlue);
    f.edit.SetSelection(1, 4, TRUE, FALSE);
    CPainted painted(f.edit);
    CRect selectedB = Cells(f.edit, 1, 2), plainA = Cells(f.edit, 0, 1), selectedC = Cells(f.edit, 3, 4);
    EXPECT_GT(painted.Count(selectedB, kBlue), selectedB.Width() * selectedB.Height() / 2);
    EXPECT_GT(painted.Count(selectedB, kYellow), 5);
    EXPECT_EQ(0, painted.Count(plainA, kBlue));
    EXPECT_TRUE(f.edit.IsPointInSelection(selectedB.left + 1, selectedB.top + 1));
    EXPECT_TRUE(f.edit.IsPointInSelection(f.edit.GetTextArea().right - 2, selectedB.top + 1));
    EXPECT_FALSE(f.edit.IsPointInSelection(plainA.left + 1, plainA.top + 1));
    EXPECT_FALSE(f.edit.IsPointInSelection(selectedC.right + 2, selectedC.top + 1));
    EXPECT_GT(painted.Count(selectedC, kBlue), selectedC.Width() * selectedC.Height() / 2);
    // The line end: one space wide after "ab".
    CRect lineEnd = Cells(f.edit, 2, 2);
    CDC* dc = CDC::FromHandle(::GetDC(f.edit));
    HGDIOBJ old = f.edit.SelectDrawFont(dc, FALSE);
    lineEnd.right = lineEnd.left + dc->GetTextExtent(L" ", 1).cx;
    dc->SelectObject(old);
    ::ReleaseDC(f.edit, dc->m_hDC);
    EXPECT_EQ(lineEnd.Width() * lineEnd.Height(), painted.Count(lineEnd, kBlue));
    EXPECT_EQ(f.edit.GetEffectiveBackColor(), painted.At(lineEnd.right + 2, lineEnd.top + 2));
}

TEST(EditPaint, OnADarkBackgroundColoursWithoutTheirOwnBackTurnPale)
{
    EditFixture f;
    f.edit.SetBackColor(0x202020);
    f.edit.SetTextColor(0xE0E0E0);
    f.edit.SetWordColor(L"black", 0x000000, CODE_EDIT_DEFAULT_COLOR, TRUE);
    f.edit.SetWordColor(L"red", kRed, kYellow, TRUE);
    f.SetText(L"black red");
    CPainted painted(f.edit);
    EXPECT_TRUE(f.edit.m_bDarkBack);
    EXPECT_GT(painted.Count(Cells(f.edit, 0, 5), 0x7F7F7F), 10);
    EXPECT_EQ(0, painted.Count(Cells(f.edit, 0, 5), 0x000000));
    CRect red = Cells(f.edit, 6, 9);
    EXPECT_GT(painted.Count(red, kRed), 5);
    EXPECT_GT(painted.Count(red, kYellow), 10);

    // 0xC0C0C0 is light: the same keyword keeps its colour.
    f.edit.SetBackColor(0xC0C0C0);
    CPainted light(f.edit);
    EXPECT_FALSE(f.edit.m_bDarkBack);
    EXPECT_GT(light.Count(Cells(f.edit, 0, 5), 0x000000), 10);
}

TEST(EditPaint, TextAfterATabStartsAtTheNextTabStop)
{
    EditFixture f;
    f.edit.SetWordColor(L"b", kRed, CODE_EDIT_DEFAULT_COLOR, TRUE);
    const std::wstring prefixes[] = {L"a", L"", L"abcdefghij"};
    std::wstring text;
    for (const auto& prefix : prefixes)
        text += prefix + L"\tb\n";
    f.SetText(text);
    CPainted painted(f.edit);
    const int origin = f.edit.GetTextArea().left + 1, tab = f.edit.m_nTabWidth;
    const int rowHeight = f.edit.GetRowHeight();
    ASSERT_GT(tab, 0);
    CClientDC dc(&f.edit);
    HGDIOBJ old = f.edit.SelectDrawFont(&dc, FALSE);
    for (int row = 0; row < 3; ++row) {
        int width = dc.GetTextExtent(prefixes[row].c_str(), static_cast<int>(prefixes[row].size())).cx;
        int stop = origin + (width / tab + 1) * tab;
        CRect before(origin, row * rowHeight, stop, (row + 1) * rowHeight);
        CRect after(stop, row * rowHeight, stop + tab, (row + 1) * rowHeight);
        EXPECT_EQ(0, painted.Count(before, kRed)) << "row " << row;
        EXPECT_GT(painted.Count(after, kRed), 5) << "row " << row;
        int b = f.edit.GetRowStartOffset(row, FALSE) + static_cast<int>(prefixes[row].size()) + 1;
        EXPECT_EQ(stop, Cells(f.edit, b, b + 1).left) << "row " << row;
    }
    dc.SelectObject(old);
}

TEST(EditPaint, ASymbolIsDrawnAsItsImageAndPassedOverAsOneStep)
{
    EditFixture f;
    // One 8 x 8 image, all green.
    HIMAGELIST images = ImageList_Create(8, 8, ILC_COLOR32, 1, 1);
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 8, 8);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    CDC::FromHandle(dc)->FillSolidRect(CRect(0, 0, 8, 8), kGreen);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ASSERT_EQ(0, ImageList_Add(images, bitmap, nullptr));
    ::DeleteObject(bitmap);

    CODE_EDIT_SYM_DEF arrow;
    arrow.m_strSequence = L"->";
    arrow.m_nImage = 0;
    f.edit.SetSymbolImageList(images);
    f.edit.AddSymbol(arrow);
    f.edit.SetSymbolSubstitution(TRUE);
    f.SetText(L"a->b");
    CPoint afterA, afterArrow;
    f.edit.OffsetToPoint(1, afterA);
    f.edit.OffsetToPoint(3, afterArrow);
    EXPECT_EQ(8, afterArrow.x - afterA.x);
    CPainted painted(f.edit);
    EXPECT_EQ(64, painted.Count(CRect(afterA.x + 1, 0, afterA.x + 9, 8), kGreen));
    f.edit.MoveCaretToOffset(1, TRUE, FALSE);
    EXPECT_TRUE(f.edit.MoveCaretRight(FALSE));
    EXPECT_EQ(3, f.edit.GetCaretOffset());
    f.edit.SetSymbolImageList(nullptr);
    ImageList_Destroy(images);
}

TEST(EditPaint, HyperlinksAreFoundAndDrawnInTheirColour)
{
    EditFixture f;
    f.SetText(L"see (http://x.org). and mailto:a@b");
    CPainted painted(f.edit);
    ASSERT_EQ(2u, f.edit.GetHyperlinks().size());
    EXPECT_EQ(L"http://x.org", std::wstring(f.edit.GetHyperlinks()[0].m_strURL.GetString()));
    EXPECT_EQ(5, f.edit.GetHyperlinks()[0].m_nOffset);
    EXPECT_EQ(L"mailto:a@b", std::wstring(f.edit.GetHyperlinks()[1].m_strURL.GetString()));
    EXPECT_EQ(1, f.edit.FindHyperlinkAt(25));
    EXPECT_EQ(-1, f.edit.FindHyperlinkAt(2));
    CRect link = Cells(f.edit, 5, 17);
    EXPECT_GT(painted.Count(link, f.edit.m_clrHyperlink), 20);
    EXPECT_EQ(0, painted.Count(Cells(f.edit, 17, 19), f.edit.m_clrHyperlink));
}

TEST(EditPaint, APaintOfSomeRowsDrawsThemAsTheWholePaintDoesAndKeepsTheLinksAbove)
{
    EditFixture f(400, 200);
    f.edit.SetWordColor(L"int", kBlue, CODE_EDIT_DEFAULT_COLOR, TRUE);
    f.edit.AddColorBlock(L"/*", L"*/", TRUE, kGreen, CODE_EDIT_DEFAULT_COLOR, TRUE, FALSE);
    f.SetText(L"see http://x.org\n/* open\nint a;\nstill */ int b;\tint c; mailto:a@b\nlast int\n");
    CPainted whole(f.edit);
    ASSERT_EQ(2u, f.edit.GetHyperlinks().size());
    const int h = f.edit.GetRowHeight();
    // Rows 3 and 4: the comment opened on row 1 still colours row 3 up to its close.
    const CRect rows(0, 3 * h, whole.Width(), 5 * h);
    CPainted part(f.edit, rows);
    int differ = 0;
    for (int y = rows.top; y < rows.bottom; ++y)
        for (int x = 0; x < whole.Width(); ++x)
            differ += part.At(x, y) != whole.At(x, y);
    EXPECT_EQ(0, differ);
    EXPECT_GT(part.Count(rows, kGreen), 10);
    // The link on row 0, above the rows painted, is still known.
    ASSERT_EQ(2u, f.edit.GetHyperlinks().size());
    EXPECT_EQ(4, f.edit.GetHyperlinks()[0].m_nOffset);
    EXPECT_EQ(L"mailto:a@b", std::wstring(f.edit.GetHyperlinks()[1].m_strURL.GetString()));
}

TEST(EditPaint, MarginsTakeTheirColoursAndNumbersOnlyWhereTheyFit)
{
    EditFixture f;
    f.edit.ShowLineNumberMargin(TRUE, 40);
    f.SetText(L"a\nb\nc");
    CPainted painted(f.edit);
    const int rowHeight = f.edit.GetRowHeight();
    EXPECT_EQ(::GetSysColor(COLOR_3DLIGHT), painted.At(1, 2));
    CRect margin(4, 0, 44, 3 * rowHeight);
    EXPECT_GT(painted.Count(margin, 0xF0F0F0), 40 * rowHeight);
    for (int row = 0; row < 3; ++row)
        EXPECT_GT(painted.Count(CRect(4, row * rowHeight, 44, (row + 1) * rowHeight), 0xA08200), 3) << row;
    EXPECT_EQ(0, painted.Count(CRect(4, 3 * rowHeight, 44, 4 * rowHeight), 0xA08200));

    // A rectangle narrower than the number's text gets no number.
    CPainted before(f.edit);
    HDC dc = ::CreateCompatibleDC(nullptr);
    HBITMAP bitmap = ::CreateCompatibleBitmap(::GetDC(nullptr), 60, 30);
    HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
    CDC* pDC = CDC::FromHandle(dc);
    pDC->FillSolidRect(CRect(0, 0, 60, 30), 0xFFFFFF);
    pDC->SetTextColor(0x000000);
    pDC->SetBkMode(TRANSPARENT);
    f.edit.DrawLineNumber(pDC, CRect(0, 0, 3, rowHeight), 99);
    EXPECT_EQ(0xFFFFFFu, ::GetPixel(dc, 1, rowHeight / 2));
    int dark = 0;
    f.edit.DrawLineNumber(pDC, CRect(0, 0, 50, rowHeight), 99);
    for (int x = 0; x < 50; ++x)
        for (int y = 0; y < rowHeight; ++y)
            dark += ::GetPixel(dc, x, y) == 0;
    EXPECT_GT(dark, 5);
    ::SelectObject(dc, oldBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
}

TEST(EditPaint, MemoryDrawingCopiesTheClipBoxOrAScaledPicture)
{
    EditFixture f(100, 60);
    // A target of the control's size, clipped to a 10 x 10 square.
    HDC target = ::CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 200, -200, 1, 32};
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(target, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(target, bitmap);
    CDC* pTarget = CDC::FromHandle(target);
    auto pixel = [&](int x, int y) { return static_cast<const DWORD*>(bits)[y * 200 + x] & 0xFFFFFF; };

    pTarget->FillSolidRect(CRect(0, 0, 200, 200), 0x000000);
    HRGN clip = ::CreateRectRgn(20, 20, 30, 30);
    ::SelectClipRgn(target, clip);
    {
        NewMemDC memory(pTarget, &f.edit, 0, 1.0);
        ASSERT_NE(pTarget, memory.GetDC());
        memory.GetDC()->FillSolidRect(CRect(0, 0, 100, 60), 0x0000FF);
        EXPECT_EQ(0u, pixel(25, 25));   // nothing reaches the target before the end
    }
    ::GdiFlush();
    EXPECT_EQ(0xFF0000u, pixel(25, 25));   // DIB pixels are 0x00RRGGBB
    EXPECT_EQ(0u, pixel(35, 25));
    ::SelectClipRgn(target, nullptr);

    // Half size: the picture shrinks, the uncovered bands take the window colour. The
    // control scrolled by rows does not make the picture taller.
    f.SetText(Repeat(L'\n', 100));
    ASSERT_TRUE(f.edit.ScrollTo(SB_VERT, SB_THUMBPOSITION, 40));
    pTarget->FillSolidRect(CRect(0, 0, 200, 200), 0x000000);
    {
        NewMemDC memory(pTarget, &f.edit, 0, 0.5);
        memory.GetDC()->FillSolidRect(CRect(0, 0, 100, 60), 0x0000FF);
    }
    ::GdiFlush();
    COLORREF window = ::GetSysColor(COLOR_WINDOW);
    DWORD windowPixel = (GetRValue(window) << 16) | (GetGValue(window) << 8) | GetBValue(window);
    EXPECT_EQ(0xFF0000u, pixel(10, 10));
    EXPECT_EQ(windowPixel, pixel(70, 10));
    EXPECT_EQ(windowPixel, pixel(10, 45));
    EXPECT_EQ(windowPixel, pixel(10, 35));
    EXPECT_EQ(0u, pixel(150, 150));
    ::SelectObject(target, old);
    ::DeleteObject(bitmap);
    ::DeleteObject(clip);
    ::DeleteDC(target);
}

} // namespace
