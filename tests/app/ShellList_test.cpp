// The file list on a scratch folder of encrypted files and folders: the names and types
// it shows with and without the key, its colours, its sort orders, selecting by path
// and the failures that keep the folder shown.
#include "app/shell/MyMFCShellListCtrl.h"
#include "core/FileCipher.h"
#include "tests/app/ShellTestSupport.h"
#include "tests/core/CipherTestSupport.h"
#include "tests/support/TestFiles.h"

#include <algorithm>

namespace {

CString FileName(const CString& path)
{
    return path.Mid(path.ReverseFind(L'\\') + 1);
}

} // namespace

TEST_F(ShellTest, ListShowsStoredAndDecipheredNamesOnlyUnderTheKey)
{
    UsePassword(L"list password");
    struct Shown {
        std::wstring stored;
        std::wstring type;   // empty: the shell's own type text
    } files[] = {
        {L"photo.JPG", L"Image File"},
        {L"notes.txt", L"TXT File"},
        {L"anim.gif", L"Image File"},
        {L"Čaj 茶 résumé.txt", L"TXT File"},
        {L".bashrc", L".BASHRC File"},   // a "." at position 0 or 1 keeps the whole name
        {L"README", L"README File"},
        {L"scan.tiff", L"Image File"},
    };
    std::vector<std::wstring> diskNames;
    for (const Shown& file : files)
        diskNames.push_back(FileName(AddEncryptedFile(m_root, file.stored).c_str()).GetString());
    std::wstring folder = FileName(AddEncryptedFolder(m_root, L"Fotos 写真 été").c_str()).GetString();
    AddPlainFile(m_root + L"\\plain.txt");
    ASSERT_TRUE(CreateDirectoryW((m_root + L"\\plain folder").c_str(), nullptr));

    ASSERT_EQ(S_OK, m_list.DisplayFolder(m_root.c_str()));
    EXPECT_EQ(1, m_host.Count(AFX_WM_CHANGE_CURRENT_FOLDER));
    CString current;
    ASSERT_TRUE(m_list.GetCurrentFolder(current));
    EXPECT_EQ(m_root, current.GetString());
    EXPECT_EQ(std::size(files) + 3, static_cast<size_t>(m_list.GetItemCount()));
    for (const Shown& file : files) {
        int row = Row(file.stored + L"*");
        ASSERT_GE(row, 0) << Utf8(file.stored);
        EXPECT_EQ(file.type, m_list.GetItemText(row, 2).GetString()) << Utf8(file.stored);
    }
    int folderRow = Row(L"Fotos 写真 été*");
    ASSERT_GE(folderRow, 0);
    EXPECT_NE(L"Image File", m_list.GetItemText(folderRow, 2));
    EXPECT_GE(Row(L"plain.txt"), 0);
    EXPECT_GE(Row(L"plain folder"), 0);

    // Without the key, or under another one, every encrypted item keeps its name on disk
    // and shows no "*"; refreshing does not count as a change of folder.
    for (const wchar_t* password : {L"", L"another password"}) {
        UsePassword(password);
        ASSERT_EQ(S_OK, m_list.Refresh());
        for (const std::wstring& name : diskNames)
            EXPECT_GE(Row(name), 0) << Utf8(name);
        EXPECT_GE(Row(folder), 0);
        for (const std::wstring& name : Column(0))
            EXPECT_NE(L'*', name.back()) << Utf8(name);
    }
    EXPECT_EQ(1, m_host.Count(AFX_WM_CHANGE_CURRENT_FOLDER));
}

// Stored names that leave no name once their trailing dots and spaces go (written by the
// independent writer, as other programs store them): the files are the key's all the
// same and show, marked as encrypted, under the name they decrypt to.
TEST_F(ShellTest, ListShowsFilesWithoutAUsableStoredNameUnderTheSubstitute)
{
    UsePassword(L"list password");
    const std::wstring plain = m_root + L".plain";
    AddPlainFile(plain);
    for (const std::string stored : {". .", " . "}) {
        const std::wstring file = m_root + L"\\" + std::wstring(CFileCipher::MakeRandomName().GetString());
        RunFormatTool({"write", HostPath(file), "list password", HostPath(plain),
                       Hex(reinterpret_cast<const unsigned char*>(stored.c_str()), stored.size() + 1), "00000000"});
    }
    DeleteFileW(plain.c_str());
    ASSERT_EQ(S_OK, m_list.DisplayFolder(m_root.c_str()));
    const std::wstring shown = std::wstring(CFileCipher::kUnnamedFileName) + L"*";
    EXPECT_EQ((std::vector<std::wstring>{shown, shown}), Column(0));
}

TEST_F(ShellTest, ListColoursEncryptedItemsAndImages)
{
    UsePassword(L"colours");
    AddEncryptedFile(m_root, L"photo.JPG");
    AddEncryptedFile(m_root, L"notes.txt");
    AddEncryptedFile(m_root, L"anim.GIF");
    AddEncryptedFile(m_root, L"pic.jpeg");
    AddEncryptedFolder(m_root, L"secret");
    AddPlainFile(m_root + L"\\plain.jpg");
    ASSERT_EQ(S_OK, m_list.DisplayFolder(m_root.c_str()));

    auto draw = [&](DWORD stage, int row, LRESULT* result) {
        NMLVCUSTOMDRAW draw{};
        draw.nmcd.hdr = {m_list.m_hWnd, 1, static_cast<UINT>(NM_CUSTOMDRAW)};
        draw.nmcd.dwDrawStage = stage;
        draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
        draw.clrText = RGB(1, 2, 3);
        draw.clrTextBk = RGB(4, 5, 6);
        *result = m_host.SendMessage(WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&draw));
        return std::make_pair(draw.clrText, draw.clrTextBk);
    };
    LRESULT result = 0;
    draw(CDDS_PREPAINT, 0, &result);
    EXPECT_EQ(CDRF_NOTIFYITEMDRAW, result);

    const COLORREF unchangedText = RGB(1, 2, 3), unchangedBack = RGB(4, 5, 6);
    struct Case {
        const wchar_t* name;
        COLORREF text, back;
    } cases[] = {
        {L"photo.JPG*", RGB(190, 55, 39), RGB(253, 255, 208)},
        {L"pic.jpeg*", RGB(190, 55, 39), RGB(253, 255, 208)},
        {L"anim.GIF*", RGB(190, 55, 39), RGB(230, 230, 255)},
        {L"notes.txt*", RGB(205, 55, 55), unchangedBack},
        {L"secret*", RGB(205, 55, 55), unchangedBack},
        {L"plain.jpg", unchangedText, unchangedBack},
    };
    for (const Case& c : cases) {
        int row = Row(c.name);
        ASSERT_GE(row, 0) << Utf8(c.name);
        auto colours = draw(CDDS_ITEMPREPAINT, row, &result);
        EXPECT_EQ(c.text, colours.first) << Utf8(c.name);
        EXPECT_EQ(c.back, colours.second) << Utf8(c.name);
        EXPECT_EQ(CDRF_DODEFAULT, result) << "not selected: no post-paint";
    }
    m_list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    draw(CDDS_ITEMPREPAINT, 0, &result);
    EXPECT_EQ(CDRF_NOTIFYPOSTPAINT, result) << "a selected item is framed after painting";

    // Without the focus the selected items are framed by dotted lines: black around the
    // focused one, red around the others, 2 pixels in from the sides and 1 from the top.
    m_list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_host.SetFocus();
    CRect client;
    m_list.GetClientRect(&client);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), client.Width(), -client.Height(), 1, 32, BI_RGB};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, client.Width(), client.Height(), WHITENESS);
    for (int row : {0, 1}) {
        NMLVCUSTOMDRAW post{};
        post.nmcd.hdr = {m_list.m_hWnd, 1, static_cast<UINT>(NM_CUSTOMDRAW)};
        post.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
        post.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
        post.nmcd.hdc = dc;
        m_host.SendMessage(WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&post));
    }
    GdiFlush();
    auto pixel = [&](int x, int y) {
        DWORD bgr = static_cast<const DWORD*>(bits)[y * client.Width() + x];
        return RGB((bgr >> 16) & 0xFF, (bgr >> 8) & 0xFF, bgr & 0xFF);
    };
    for (int row : {0, 1}) {
        CRect bounds;
        ASSERT_TRUE(m_list.GetItemRect(row, &bounds, LVIR_BOUNDS));
        EXPECT_EQ(row == 0 ? RGB(255, 0, 0) : RGB(0, 0, 0), pixel(bounds.left + 2, bounds.top + 1)) << row;
        EXPECT_EQ(RGB(255, 255, 255), pixel(bounds.left + 1, bounds.top + 1)) << row;
        EXPECT_EQ(RGB(255, 255, 255), pixel(bounds.left + 4, bounds.top + 3)) << "no fill";
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

TEST_F(ShellTest, ListSortsByShownNameSizeTypeAndDate)
{
    UsePassword(L"sorting");
    // Stored names in the opposite order of their sizes, their dates and their names on
    // disk.
    struct File {
        const wchar_t* stored;
        const wchar_t* disk;
        size_t size;
        int age;   // hours before now
    } files[] = {{L"alpha.zip", L"3c{0000000000-0003}.dat", 3000, 1},
                 {L"beta.txt", L"3b{0000000000-0002}.dat", 2000, 2},
                 {L"gamma.bin", L"3a{0000000000-0001}.dat", 1000, 3}};
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    for (const File& file : files) {
        const std::wstring path = m_root + L"\\" + file.disk;
        ASSERT_TRUE(MoveFileW(AddEncryptedFile(m_root, file.stored, file.size).c_str(), path.c_str()));
        ULARGE_INTEGER time{{now.dwLowDateTime, now.dwHighDateTime}};
        time.QuadPart -= file.age * 36000000000ull;
        FILETIME modified{time.LowPart, time.HighPart};
        HANDLE handle = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, handle);
        SetFileTime(handle, nullptr, nullptr, &modified);
        CloseHandle(handle);
    }
    AddPlainFile(m_root + L"\\Charlie.txt");
    ASSERT_TRUE(CreateDirectoryW((m_root + L"\\apple").c_str(), nullptr));
    AddEncryptedFolder(m_root, L"delta");   // "{...}" on disk, before "apple"
    ASSERT_EQ(S_OK, m_list.DisplayFolder(m_root.c_str()));
    ASSERT_EQ(6, m_list.GetItemCount());

    // By name: folders first, then the names shown in any case, not the names on disk.
    const std::vector<std::wstring> byName{L"apple",     L"delta*",      L"alpha.zip*",
                                           L"beta.txt*", L"Charlie.txt", L"gamma.bin*"};
    EXPECT_EQ(byName, Column(0));

    // The encrypted files' names, in list order.
    auto shown = [&] {
        std::vector<std::wstring> names;
        for (const std::wstring& name : Column(0))
            if (name.back() == L'*' && name != L"delta*")
                names.push_back(name);
        return names;
    };
    m_list.Sort(1);
    std::vector<std::wstring> bySize = Column(0);
    std::sort(bySize.begin(), bySize.begin() + 2);
    EXPECT_EQ((std::vector<std::wstring>{L"apple", L"delta*"}), std::vector<std::wstring>(bySize.begin(), bySize.begin() + 2))
        << "folders come first by size";
    EXPECT_EQ((std::vector<std::wstring>{L"gamma.bin*", L"beta.txt*", L"alpha.zip*"}), shown());
    m_list.Sort(1, FALSE);
    EXPECT_EQ((std::vector<std::wstring>{L"alpha.zip*", L"beta.txt*", L"gamma.bin*"}), shown());
    m_list.Sort(2);
    EXPECT_EQ((std::vector<std::wstring>{L"gamma.bin*", L"beta.txt*", L"alpha.zip*"}), shown()) << "BIN, TXT, ZIP";
    m_list.Sort(3);
    EXPECT_EQ((std::vector<std::wstring>{L"gamma.bin*", L"beta.txt*", L"alpha.zip*"}), shown()) << "oldest first";

    // A click on the header sorts by its column, a second click the other way.
    NMLISTVIEW click{};
    click.hdr = {m_list.m_hWnd, 1, static_cast<UINT>(LVN_COLUMNCLICK)};
    click.iItem = -1;
    click.iSubItem = 1;
    m_host.SendMessage(WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&click));
    EXPECT_EQ((std::vector<std::wstring>{L"gamma.bin*", L"beta.txt*", L"alpha.zip*"}), shown());
    m_host.SendMessage(WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&click));
    EXPECT_EQ((std::vector<std::wstring>{L"alpha.zip*", L"beta.txt*", L"gamma.bin*"}), shown());
    click.iSubItem = 0;
    m_host.SendMessage(WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&click));
    EXPECT_EQ(byName, Column(0));
    m_host.SendMessage(WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&click));
    EXPECT_EQ(std::vector<std::wstring>(byName.rbegin(), byName.rend()), Column(0));
}

TEST_F(ShellTest, SelectItemByPathShowsTheFolderFirst)
{
    std::wstring first = m_root + L"\\first", second = m_root + L"\\second";
    ASSERT_TRUE(CreateDirectoryW(first.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(second.c_str(), nullptr));
    AddPlainFile(first + L"\\one.txt");
    for (const wchar_t* name : {L"\\a.txt", L"\\b.txt", L"\\c.txt"})
        AddPlainFile(second + name);
    ASSERT_EQ(S_OK, m_list.DisplayFolder(first.c_str()));
    m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);

    EXPECT_EQ(0, m_list.SelectItemByPath((second + L"\\b.txt").c_str()));
    CString current;
    ASSERT_TRUE(m_list.GetCurrentFolder(current));
    EXPECT_EQ(second, current.GetString());
    EXPECT_EQ(1u, m_list.GetSelectedCount());
    int selected = m_list.GetNextItem(-1, LVNI_SELECTED);
    EXPECT_EQ(selected, m_list.GetNextItem(-1, LVNI_FOCUSED));
    EXPECT_EQ(L"b.txt", m_list.GetItemText(selected, 0));

    // In the same folder no new listing; no match clears the selection; an empty path
    // changes nothing.
    int changes = m_host.Count(AFX_WM_CHANGE_CURRENT_FOLDER);
    m_list.SelectItemByPath((second + L"\\missing.txt").c_str());
    EXPECT_EQ(changes, m_host.Count(AFX_WM_CHANGE_CURRENT_FOLDER));
    EXPECT_EQ(0u, m_list.GetSelectedCount());
    m_list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(0, m_list.SelectItemByPath(L""));
    EXPECT_EQ(1u, m_list.GetSelectedCount());
}

TEST_F(ShellTest, FailedDisplayKeepsTheFolderShown)
{
    AddPlainFile(m_root + L"\\kept.txt");
    ASSERT_EQ(S_OK, m_list.DisplayFolder(m_root.c_str()));
    int changes = m_host.Count(AFX_WM_CHANGE_CURRENT_FOLDER);
    for (std::wstring path : {m_root + L"\\no such folder", m_root + L"\\kept.txt"})
        EXPECT_TRUE(FAILED(m_list.DisplayFolder(path.c_str()))) << Utf8(path);
    CString current;
    ASSERT_TRUE(m_list.GetCurrentFolder(current));
    EXPECT_EQ(m_root, current.GetString());
    EXPECT_EQ(0, Row(L"kept.txt"));
    EXPECT_EQ(changes, m_host.Count(AFX_WM_CHANGE_CURRENT_FOLDER));

    CShellManager* manager = afxShellManager;
    afxShellManager = nullptr;
    EXPECT_EQ(E_FAIL, m_list.DisplayFolder(m_root.c_str())) << "nothing without the shell manager";
    afxShellManager = manager;
}

TEST_F(ShellTest, ListColumnsAndParentFolder)
{
    EXPECT_TRUE(m_list.GetStyle() & LVS_SHAREIMAGELISTS) << "the system's image lists outlive the list";
    EXPECT_EQ(4, m_list.GetColumnCount());
    const wchar_t* headings[] = {L"Name", L"Size", L"Type", L"Modified"};
    const int widths[] = {250, 75, 140, 140};
    for (int i = 0; i < 4; ++i) {
        wchar_t text[32] = {};
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.pszText = text;
        column.cchTextMax = 32;
        ASSERT_TRUE(m_list.SendMessage(LVM_GETCOLUMNW, i, reinterpret_cast<LPARAM>(&column)));
        EXPECT_STREQ(headings[i], text);
        EXPECT_EQ(widths[i], column.cx);
        EXPECT_EQ(i == 1 ? LVCFMT_RIGHT : LVCFMT_LEFT, column.fmt & LVCFMT_JUSTIFYMASK);
    }
    std::wstring child = m_root + L"\\child";
    ASSERT_TRUE(CreateDirectoryW(child.c_str(), nullptr));
    ASSERT_EQ(S_OK, m_list.DisplayFolder(child.c_str()));
    ASSERT_EQ(S_OK, m_list.DisplayParentFolder());
    CString current;
    ASSERT_TRUE(m_list.GetCurrentFolder(current));
    EXPECT_EQ(m_root, current.GetString());
    EXPECT_EQ(L"child", m_list.GetItemText(0, 0));
}
