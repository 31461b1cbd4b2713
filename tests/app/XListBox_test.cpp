// The log's list box in a window of its own: stored lines, formatting, running out of
// space, filters, drawing, and the copy, clear and select-all commands with the clipboard.
#include "app/jobs/Clipboard.h"
#include "app/jobs/LogLine.h"
#include "app/jobs/XListBox.h"
#include "framework/FrameworkIds.h"
#include "framework/gdi/ClientDC.h"
#include "res/Resource.h"
#include "tests/app/LogListLines.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WindowTest.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

CString Stored(int text, int back, const CString& plain)
{
    CString line;
    line += static_cast<wchar_t>(text + 1);
    line += static_cast<wchar_t>(back + 1);
    return line + plain;
}

CString ClipboardText()
{
    CString text;
    if (!OpenClipboard(nullptr))
        return L"<busy>";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        text = static_cast<const wchar_t*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

class ListHost : public testing::Test {
protected:
    void SetUp() override { Make(list, LBS_EXTENDEDSEL); }
    void TearDown() override { host.DestroyWindow(); }

    void Make(CXListBox& box, DWORD selection)
    {
        if (!host.m_hWnd) {
            ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"list host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                      500, 300, nullptr, nullptr));
        }
        ASSERT_TRUE(box.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_BORDER | LBS_OWNERDRAWFIXED |
                                   LBS_HASSTRINGS | LBS_NOTIFY | selection,
                               CRect(0, 0, 400, 200), &host, 10));
        box.SetFont(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    }

    CWnd host;
    CXListBox list;
};

TEST_F(ListHost, AddLineStoresTheColoursBeforeTheTextAndShowsTheNewestLine)
{
    struct Case {
        int text, back;
        const wchar_t* in;
        CString stored;
    } cases[] = {
        {LC_RED, LC_WHITE, L"error", Stored(10, 1, L"error")},
        {LC_WHITE, LC_BLUE, L"heading", Stored(1, 13, L"heading")},
        {15, 0, L"last colour", Stored(15, 0, L"last colour")},
        {16, LC_WHITE, L"text colour beyond the table", Stored(0, 1, L"text colour beyond the table")},
        {-1, LC_WHITE, L"negative text colour", Stored(0, 1, L"negative text colour")},
        {LC_BLACK, LC_WHITE, L"a\r\nb\rc\nd\r\n", Stored(0, 1, L"a \nb\rc\nd \n")},
        {LC_BLUE, LC_WHITE, L"", Stored(13, 1, L"")},
    };
    for (const Case& c : cases) {
        list.AddLine(c.text, c.back, c.in);
        CString stored;
        EXPECT_EQ(c.stored.GetLength(), list.GetLineText(list.GetCount() - 1, stored));
        EXPECT_EQ(c.stored, stored) << Utf8(c.in);
    }

    for (int i = 0; i < 40; ++i)
        list.AddLine(LC_BLACK, LC_WHITE, L"more");
    list.SetSel(3, TRUE);
    list.AddLine(LC_BLACK, LC_WHITE, L"newest");
    EXPECT_EQ(0, list.GetSelCount()) << "adding a line clears the selection";
    const int last = list.GetCount() - 1;
    CRect item, client;
    list.SendMessage(LB_GETITEMRECT, last, reinterpret_cast<LPARAM>(&item));
    list.GetClientRect(&client);
    EXPECT_GT(list.GetTopIndex(), 0);
    EXPECT_TRUE(item.top >= 0 && item.bottom <= client.bottom) << "the newest line is in view";
}

TEST_F(ListHost, PrintfFormatsOnlyTheFormatItIsGiven)
{
    const CString name = L"50%s %d %%.txt";
    list.Printf(LC_BLUE, LC_WHITE, 0, L"%s", name.GetString());
    list.Printf(LC_BLACK, LC_WHITE, 0, L"Files: %d", 3);
    list.Printf(LC_GREEN, LC_WHITE, 0, L"Binary Compare operation finished: 100%% match");
    list.Printf(LC_BLACK, LC_WHITE, IDS_TOOLBAR_STANDARD, nullptr);
    list.Printf(LC_BLACK, LC_WHITE, 999, nullptr);
    list.Printf(LC_BLACK, LC_WHITE, 0, L"%s", CString(L'x', 1100).GetString());
    list.Printf(LC_BLACK, LC_WHITE, 0, CString(L'y', 1100));
    const std::vector<CString> expected = {
        Stored(13, 1, name),
        Stored(0, 1, L"Files: 3"),
        Stored(3, 1, L"Binary Compare operation finished: 100% match"),
        Stored(0, 1, L"Standard"),
        Stored(0, 1, L"Failed to load string resource 999"),
        Stored(0, 1, CString(L'x', 1023)),
        Stored(0, 1, CString(L'y', 1023)),
    };
    EXPECT_EQ(expected, ListLines(list));
}

// A list box that answers "out of space" to every new line once it holds `m_limit`.
class CFullListBox : public CXListBox {
public:
    int m_limit = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == LB_ADDSTRING && GetCount() >= m_limit)
            return LB_ERRSPACE;
        return CXListBox::WindowProc(message, wParam, lParam);
    }
};

TEST_F(ListHost, OutOfSpaceTheOldestLinesMakeRoom)
{
    struct Case {
        int lines;      // lines held when the list box is full
        int kept;       // lines left of them after the new one went in
        bool added;
    } cases[] = {
        {0, 0, false},
        {1, 1, false},  // too few to make room: the new line is dropped
        {2, 1, true},
        {5, 1, true},   // the first 4 go
        {30, 10, true}, // at most 20 go
    };
    for (const Case& c : cases) {
        CFullListBox full;
        Make(full, 0);
        full.m_limit = 1000;
        for (int i = 0; i < c.lines; ++i)
            full.AddLine(LC_BLACK, LC_WHITE, CString(L"line ") + static_cast<wchar_t>(L'A' + i));
        full.m_limit = c.lines;
        full.AddLine(LC_RED, LC_WHITE, L"new");
        std::vector<CString> expected;
        for (int i = c.lines - c.kept; i < c.lines; ++i)
            expected.push_back(Stored(0, 1, CString(L"line ") + static_cast<wchar_t>(L'A' + i)));
        if (c.added)
            expected.push_back(Stored(10, 1, L"new"));
        EXPECT_EQ(expected, ListLines(full)) << c.lines << " lines";
        full.DestroyWindow();
    }
}

TEST_F(ListHost, LinesAreCopiedAndFilteredByTheirStoredColours)
{
    CStringArray lines;
    lines.Add(Stored(LC_RED, LC_WHITE, L"error"));
    lines.Add(Stored(LC_RED, LC_WHITE, L"Terminate button enabled."));
    lines.Add(Stored(LC_WHITE, LC_RED, L"Skipped 2 items"));
    lines.Add(Stored(LC_BLUE, LC_WHITE, L"Start"));
    lines.Add(L"");
    struct Case {
        int text, back;
        std::vector<int> kept;
    } cases[] = {
        {0, 0, {0, 1, 2, 3, 4}},
        {-1, -1, {0, 1, 2, 3, 4}},
        {LC_RED + 1, -1, {0, 1, 4}},              // "Show Errors Only": red text
        {-1, LC_RED + 1, {2, 4}},
        {LC_RED + 1, LC_WHITE + 1, {0, 1, 4}},
        {LC_BLUE + 1, LC_RED + 1, {4}},
        {0, LC_WHITE + 1, {4}},                   // no line has colour character 0
    };
    for (const Case& c : cases) {
        list.ResetContent();
        list.AddLinesFiltered(lines, c.text, c.back);
        std::vector<CString> expected;
        for (int i : c.kept)
            expected.push_back(lines[i]);
        EXPECT_EQ(expected, ListLines(list)) << c.text << "/" << c.back;
    }

    list.ResetContent();
    list.AddLinesFiltered(lines, 0, 0);
    CXListBox copy;
    Make(copy, 0);
    copy.AddLine(LC_BLACK, LC_WHITE, L"replaced");
    copy.CopyFrom(list);
    EXPECT_EQ(ListLines(list), ListLines(copy));
    EXPECT_EQ(CString(L"error"), copy.GetPlainLineText(0));
    EXPECT_EQ(CString(), copy.GetPlainLineText(4)) << "an empty line";
    copy.AddString(Stored(LC_RED, LC_WHITE, L""));
    EXPECT_EQ(CString(), copy.GetPlainLineText(5)) << "only the colour characters";

    CXListBox windowless;
    CString text = L"left";
    EXPECT_EQ(-1, windowless.GetLineText(0, text));
    EXPECT_TRUE(text.IsEmpty());
    windowless.AddLine(LC_RED, LC_WHITE, L"nowhere");
    windowless.CopyFrom(list);
    EXPECT_EQ(CString(), windowless.GetPlainLineText(0));
}

TEST_F(ListHost, CopyPutsThePlainTextOfTheSelectedLinesOnTheClipboard)
{
    list.AddLine(LC_BLACK, LC_WHITE, L"one\ttwo");
    list.AddLine(LC_BLACK, LC_WHITE, L"");
    list.AddLine(LC_RED, LC_WHITE, L"three\r\n");
    list.AddLine(LC_BLACK, LC_WHITE, L"four\nfive");
    list.AddLine(LC_BLACK, LC_WHITE, L"\nsix");

    list.SetSel(0, TRUE);
    list.SendMessage(WM_COMMAND, ID_EDIT_COPY);
    EXPECT_EQ(CString(L"one two\n"), ClipboardText());

    list.SendMessage(WM_COMMAND, ID_EDIT_SELECT_ALL);
    EXPECT_EQ(5, list.GetSelCount());
    list.SendMessage(WM_COMMAND, ID_EDIT_COPY);
    // Empty lines are skipped; CR and LF are trimmed at both ends, and a line feed ends
    // each line that holds none; tabs become blanks.
    EXPECT_EQ(CString(L"one two\nthree \nfour\nfivesix\n"), ClipboardText());

    list.UpdateWindow();
    EXPECT_GT(list.GetHorizontalExtent(), 0);
    list.SendMessage(WM_COMMAND, ID_EDIT_CLEAR);
    EXPECT_EQ(0, list.GetCount());
    EXPECT_EQ(0, list.GetHorizontalExtent());
}

TEST_F(ListHost, TheClipboardCopyReportsWhetherTheTextWasSet)
{
    EXPECT_TRUE(CopyTextToClipboard(L"first", list.m_hWnd));
    EXPECT_EQ(CString(L"first"), ClipboardText());

    // Another thread holds the clipboard open: nothing can be set.
    HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread holder([&] {
        HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        OpenClipboard(owner);
        SetEvent(opened);
        WaitForSingleObject(release, 10000);
        CloseClipboard();
        DestroyWindow(owner);
    });
    WaitForSingleObject(opened, 10000);
    EXPECT_FALSE(CopyTextToClipboard(L"second", list.m_hWnd));
    SetEvent(release);
    holder.join();
    CloseHandle(opened);
    CloseHandle(release);
    EXPECT_EQ(CString(L"first"), ClipboardText());
}

// The colours of one line as drawn: the background at the line's left edge, and whether
// the text colour appears in the line.
struct Drawn {
    COLORREF back;
    bool hasText;
};

Drawn DrawnLine(CXListBox& list, int index, COLORREF text)
{
    CRect client, item;
    list.GetClientRect(&client);
    list.SendMessage(LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item));
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), client.Width(), -client.Height(), 1, 32, BI_RGB};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    list.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    GdiFlush();
    auto pixel = [&](int x, int y) {
        DWORD p = static_cast<const DWORD*>(bits)[y * client.Width() + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    };
    Drawn drawn{pixel(item.left, item.top), false};
    for (int y = item.top; y < item.bottom; ++y) {
        for (int x = item.left; x < item.right; ++x)
            drawn.hasText = drawn.hasText || pixel(x, y) == text;
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return drawn;
}

TEST_F(ListHost, EachLineIsDrawnInItsColoursAndTheWidestWidensTheList)
{
    struct Case {
        int text, back;
    } cases[] = {{LC_BLUE, LC_WHITE}, {LC_RED, LC_WHITE}, {LC_WHITE, LC_RED}, {LC_WHITE, LC_GREEN}, {LC_GREY, LC_WHITE}};
    for (const Case& c : cases)
        list.AddLine(c.text, c.back, L"WWWW MMMM");
    list.SetTopIndex(0);
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        Drawn drawn = DrawnLine(list, i, LogColour(cases[i].text));
        EXPECT_EQ(LogColour(cases[i].back), drawn.back) << "line " << i;
        EXPECT_TRUE(drawn.hasText) << "line " << i;
    }
    list.SetSel(1, TRUE);
    Drawn selected = DrawnLine(list, 1, GetSysColor(COLOR_HIGHLIGHTTEXT));
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), selected.back);
    EXPECT_TRUE(selected.hasText);

    // The widest line drawn sets the horizontal extent: its plain width and a scroll
    // bar's, with a thirty-second more.
    const CString wide(L'W', 120);
    list.AddLine(LC_BLACK, LC_WHITE, wide);
    list.SetTopIndex(list.GetCount() - 1);
    list.UpdateWindow();
    CClientDC dc(&list);
    HGDIOBJ old = dc.SelectObject(list.GetFont());
    const int width = dc.GetTextExtent(wide).cx + GetSystemMetrics(SM_CXVSCROLL);
    dc.SelectObject(old);
    EXPECT_EQ(width + width / 32, list.GetHorizontalExtent());
    list.ResetContent();
    EXPECT_EQ(0, list.GetHorizontalExtent());
}

} // namespace
