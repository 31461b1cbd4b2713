// Printing without a printer: the pages a print job draws, each a run of whole rows,
// on a memory device context that says it prints.
#include "tests/editctrl/EditTestSupport.h"

#include "framework/PrintInfo.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Records the first and last offset of every page it draws.
class CPrintRecordingCtrl : public CTestEditCtrl {
public:
    std::vector<std::pair<int, int>> m_pages;
    void DrawText(CDC* pDC) override
    {
        if (pDC->IsPrinting())
            m_pages.emplace_back(m_nFirstVisibleOffset, m_nPrintLastOffset);
        CTestEditCtrl::DrawText(pDC);
    }
};

struct PrintCase {
    const char* name;
    int lines;
    int rowsPerPage;
    int pages;
};

std::ostream& operator<<(std::ostream& os, const PrintCase& c)
{
    return os << c.name;
}

class Printing : public testing::TestWithParam<PrintCase> {};

TEST_P(Printing, BreaksPagesAfterRowsPerPageRows)
{
    const PrintCase& c = GetParam();
    CEditHostWnd host;
    ASSERT_TRUE(host.CreateHost());
    CPrintRecordingCtrl edit;
    ASSERT_TRUE(edit.CreateEditWindow(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &host, 1));
    std::wstring text;
    for (int i = 0; i < c.lines; ++i)
        text += L"line " + std::to_wstring(i) + (i + 1 < c.lines ? L"\n" : L"");
    edit.SetWindowText(text.c_str());
    const int firstRow = edit.m_nFirstVisibleRow, caret = edit.GetCaretOffset();

    HDC memory = ::CreateCompatibleDC(nullptr);
    CDC* printer = CDC::FromHandle(memory);
    printer->m_bPrinting = TRUE;
    CPrintInfo info;
    ASSERT_TRUE(edit.BeginPrintJob(printer, &info));
    // A page with room for exactly rowsPerPage rows inside its margins of two rows.
    const int rowHeight = edit.GetRowHeight();
    ASSERT_GT(rowHeight, 0);
    info.m_rectDraw.SetRect(0, 0, 600, (c.rowsPerPage + 4) * rowHeight + rowHeight / 2);
    for (info.m_nCurPage = 1; info.m_bContinuePrinting && info.m_nCurPage < 100; ++info.m_nCurPage)
        edit.RenderPrintPage(printer, &info);
    edit.EndPrintJob(printer, &info);
    printer->m_bPrinting = FALSE;
    ::DeleteDC(memory);

    ASSERT_EQ(static_cast<size_t>(c.pages), edit.m_pages.size());
    EXPECT_EQ(static_cast<UINT>(c.pages), info.GetMaxPage());
    for (int page = 0; page < c.pages; ++page) {
        int firstLine = page * c.rowsPerPage;
        EXPECT_EQ(edit.GetRowStartOffset(firstLine, TRUE), edit.m_pages[page].first) << "page " << page;
        int next = edit.GetRowStartOffset(firstLine + c.rowsPerPage, TRUE);
        int last = next < 0 ? edit.GetTextLength() - 1 : next - 1;
        EXPECT_EQ(last, edit.m_pages[page].second) << "page " << page;
    }
    // The screen's view is as it was.
    EXPECT_EQ(firstRow, edit.m_nFirstVisibleRow);
    EXPECT_EQ(caret, edit.GetCaretOffset());
    EXPECT_EQ(rowHeight, edit.GetRowHeight());
}

INSTANTIATE_TEST_SUITE_P(Cases, Printing,
                         testing::Values(PrintCase{"shorter than a page", 3, 10, 1},
                                         PrintCase{"exactly one page", 10, 10, 1},
                                         PrintCase{"one row more", 11, 10, 2},
                                         PrintCase{"two and a half pages", 25, 10, 3},
                                         PrintCase{"one row a page", 3, 1, 3}));

} // namespace

// A paper too small for one row inside its margins ends the job at its first page: the
// print loop of the editor window stops there instead of asking for pages forever.
TEST(PrintingNoRoom, APageWithoutRoomForARowEndsTheJob)
{
    CEditHostWnd host;
    ASSERT_TRUE(host.CreateHost());
    CPrintRecordingCtrl edit;
    ASSERT_TRUE(edit.CreateEditWindow(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &host, 1));
    edit.SetWindowText(L"one\ntwo\nthree");
    HDC memory = ::CreateCompatibleDC(nullptr);
    CDC* printer = CDC::FromHandle(memory);
    printer->m_bPrinting = TRUE;
    CPrintInfo info;
    ASSERT_TRUE(edit.BeginPrintJob(printer, &info));
    info.m_rectDraw.SetRect(0, 0, 600, 4 * edit.GetRowHeight() + edit.GetRowHeight() / 2);
    edit.RenderPrintPage(printer, &info);
    edit.EndPrintJob(printer, &info);
    printer->m_bPrinting = FALSE;
    ::DeleteDC(memory);
    EXPECT_FALSE(info.m_bContinuePrinting);
    EXPECT_EQ(1u, info.GetMaxPage());
    EXPECT_TRUE(edit.m_pages.empty()) << "nothing drawn";
}
