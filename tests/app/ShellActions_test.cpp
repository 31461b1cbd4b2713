// The file list's reactions: what a selection, a double-click and Enter send the view,
// the shell's default action, the clipboard and drag data, and the context menu with the
// program's own items above the shell's.
#include "app/shell/MyMFCShellListCtrl.h"
#include "app/shell/ParvettoApp.h"
#include "core/FileKeys.h"
#include "res/Resource.h"
#include "tests/app/ShellTestSupport.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Pointer.h"
#include "tests/support/WindowTest.h"

#include <shlobj.h>

#include <cstring>

namespace {

CString FileName(const std::wstring& path)
{
    return CString(path.c_str()).Mid(static_cast<int>(path.rfind(L'\\')) + 1);
}

// The files of a CF_HDROP block.
std::vector<std::wstring> DroppedFiles(HGLOBAL hDrop)
{
    std::vector<std::wstring> files;
    auto drop = static_cast<HDROP>(hDrop);
    UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        wchar_t path[MAX_PATH] = {};
        DragQueryFileW(drop, i, path, MAX_PATH);
        files.emplace_back(path);
    }
    return files;
}

} // namespace

namespace {

// Runs inside the context menu's modal loop: records the popup's item texts, then
// moves down g_choose + 1 items (separators are passed over) and chooses that one, or
// closes the menu when g_choose is -1.
std::vector<std::wstring> g_menuTexts;
int g_choose = -1;

void CALLBACK ReadOpenMenu(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND popup = FindWindowW(L"#32768", nullptr);
    if (!popup)
        return;
    KillTimer(nullptr, id);
    auto hMenu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
    g_menuTexts.clear();
    for (int i = 0; hMenu && i < GetMenuItemCount(hMenu); ++i) {
        wchar_t text[128] = {};
        GetMenuStringW(hMenu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
        g_menuTexts.emplace_back(text);
    }
    if (g_choose < 0) {
        EndMenu();
        return;
    }
    for (int i = 0; i <= g_choose; ++i)
        PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(popup, WM_KEYDOWN, VK_RETURN, 0);
}

} // namespace

// Opens the list's context menu on the row's label; the texts of the menu's items.
std::vector<std::wstring> OpenContextMenu(CMyMFCShellListCtrl& list, int row, int choose)
{
    CRect bounds;
    list.GetItemRect(row, &bounds, LVIR_LABEL);
    CPoint point(bounds.left + 2, bounds.top + 2);
    list.ClientToScreen(&point);
    g_menuTexts.clear();
    g_choose = choose;
    SetTimer(nullptr, 0, 50, ReadOpenMenu);
    list.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list.m_hWnd), MAKELPARAM(point.x, point.y));
    return g_menuTexts;
}

TEST_F(ShellTest, SelectionReachesTheViewWithPathAndShownName)
{
    UsePassword(L"selection");
    std::wstring encrypted = AddEncryptedFile(m_root, L"notes.txt");
    AddPlainFile(m_root + L"\\plain.txt");
    ASSERT_EQ(S_OK, m_list.DisplayFolder(m_root.c_str()));
    m_host.m_received.clear();

    int row = Row(L"notes.txt*");
    m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_GE(m_host.Count(WM_LIST_SELCHANGE), 1);
    EXPECT_EQ(encrypted, m_list.m_selectedPath.GetString());
    EXPECT_EQ(CString(L"notes.txt*"), m_list.m_selectedName);
    EXPECT_EQ(encrypted, m_list.GetFocusedItemPath().GetString());

    m_list.SetItemState(Row(L"plain.txt"), LVIS_SELECTED, LVIS_SELECTED);
    CStringArray paths;
    m_list.GetSelectedPaths(paths);
    std::vector<CString> expected;
    for (int i = 0; i < m_list.GetItemCount(); ++i) {
        CString path;
        if (m_list.GetItemState(i, LVIS_SELECTED) && m_list.GetItemPath(path, i))
            expected.push_back(path);
    }
    ASSERT_EQ(2u, expected.size());
    EXPECT_EQ(expected, std::vector<CString>(paths.GetData(), paths.GetData() + paths.GetSize())) << "in list order";
}

TEST_F(ShellTest, DoDefaultChoosesViewerTemporaryDecryptionOrFolder)
{
    UsePassword(L"default");
    std::wstring tiff = AddEncryptedFile(m_root, L"scan.tiff");
    std::wstring pcx = AddEncryptedFile(m_root, L"old.pcx");
    std::wstring text = AddEncryptedFile(m_root, L"notes.txt");
    AddPlainFile(m_root + L"\\code.cpp");
    std::wstring folder = m_root + L"\\sub";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));

    struct Case {
        const wchar_t* row;
        int textView, imageView, allowDoubleClick;
        UINT message;   // 0: nothing is sent
        WPARAM wParam;
        const std::wstring* path;   // the list's selected path (viewers) or context path
    } cases[] = {
        {L"scan.tiff*", 1, 1, 1, WM_OPEN_SECURE, 1, &tiff},
        {L"scan.tiff*", 1, 0, 1, WM_LIST_COMMAND, ID_OPEN_TEMP_DECRYPT, &tiff},
        {L"old.pcx*", 1, 1, 1, WM_LIST_COMMAND, ID_OPEN_TEMP_DECRYPT, &pcx},
        {L"notes.txt*", 1, 1, 1, WM_OPEN_SECURE, 0, &text},
        {L"notes.txt*", 0, 1, 1, WM_LIST_COMMAND, ID_OPEN_TEMP_DECRYPT, &text},
        {L"notes.txt*", 1, 1, 0, 0, 0, nullptr},
        {L"code.cpp", 1, 1, 1, WM_OPEN_SECURE, 0, nullptr},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(S_OK, m_list.DisplayFolder(m_root.c_str()));
        m_list.m_bTextView = c.textView;
        m_list.m_bImageView = c.imageView;
        m_list.m_bAllowDoubleClick = c.allowDoubleClick;
        m_list.m_selectedPath.Empty();
        m_list.m_contextPath.Empty();
        m_host.m_received.clear();
        int row = Row(c.row);
        ASSERT_GE(row, 0) << Utf8(c.row);
        m_list.DoDefault(row);
        std::vector<std::pair<UINT, WPARAM>> expected;
        if (c.message)
            expected.emplace_back(c.message, c.wParam);
        EXPECT_EQ(expected, m_host.m_received) << Utf8(c.row);
        if (c.path && c.message == WM_OPEN_SECURE) {
            EXPECT_EQ(*c.path, m_list.m_selectedPath.GetString()) << Utf8(c.row);
        }
        if (c.path && c.message == WM_LIST_COMMAND) {
            EXPECT_EQ(*c.path, m_list.m_contextPath.GetString()) << Utf8(c.row);
            EXPECT_EQ(static_cast<UINT>(ID_OPEN_TEMP_DECRYPT), m_list.m_nPendingCommand);
        }
    }

    // A folder opens in the list even while double-click is off.
    ASSERT_EQ(S_OK, m_list.DisplayFolder(m_root.c_str()));
    m_list.m_bAllowDoubleClick = 0;
    m_list.DoDefault(Row(L"sub"));
    CString current;
    ASSERT_TRUE(m_list.GetCurrentFolder(current));
    EXPECT_EQ(folder, current.GetString());
}

TEST_F(ShellTest, ShellDefaultActionRunsTheRegisteredVerb)
{
    // A file type of the test's own whose "open" copies the file beside itself.
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CLASSES_ROOT, L".qvtest", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(L"qvtest_file"), 24);
    RegCloseKey(key);
    const wchar_t command[] = L"cmd.exe /c copy \"%1\" \"%1.opened\"";
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CLASSES_ROOT, L"qvtest_file\\shell\\open\\command", 0, nullptr, 0,
                                             KEY_WRITE, nullptr, &key, nullptr));
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command), sizeof command);
    RegCloseKey(key);

    std::wstring first = m_root + L"\\first.qvtest", second = m_root + L"\\second.qvtest";
    std::wstring third = m_root + L"\\third.qvtest";
    for (const std::wstring& path : {first, second, third})
        AddPlainFile(path);
    ASSERT_EQ(S_OK, m_list.DisplayFolder(m_root.c_str()));
    m_host.m_received.clear();
    m_list.m_bTextView = m_list.m_bImageView = 1;
    m_list.DoDefault(Row(L"first.qvtest"));
    m_list.ShellOpen(second.c_str());
    // The menu's default item ("Open", below the program's item and separator) runs the
    // same action, also while a key is set.
    UsePassword(L"set");
    OpenContextMenu(m_list, Row(L"third.qvtest"), 1);
    for (const std::wstring& path : {first, second, third}) {
        std::wstring opened = path + L".opened";
        EXPECT_TRUE(PumpUntil([&] { return GetFileAttributesW(opened.c_str()) != INVALID_FILE_ATTRIBUTES; }, 15000))
            << Utf8(opened);
    }
    EXPECT_EQ(3, m_host.Count(AFX_WM_ON_AFTER_SHELL_COMMAND));

    RegDeleteTreeW(HKEY_CLASSES_ROOT, L"qvtest_file");
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L".qvtest");
}

TEST_F(ShellTest, DoubleClickAndEnterRunTheDefaultActionAndEmptySpaceGoesUp)
{
    std::wstring child = m_root + L"\\child";
    ASSERT_TRUE(CreateDirectoryW(child.c_str(), nullptr));
    AddPlainFile(child + L"\\inside.txt");
    ASSERT_EQ(S_OK, m_list.DisplayFolder(child.c_str()));
    CRect bounds;
    ASSERT_TRUE(m_list.GetItemRect(0, &bounds, LVIR_LABEL));
    m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.m_bTextView = 1;
    m_host.m_received.clear();
    m_list.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(bounds.left + 2, bounds.top + 2));
    EXPECT_EQ(1, m_host.Count(WM_OPEN_SECURE)) << "on an item: its default action";
    NMHDR enter{m_list.m_hWnd, 1, static_cast<UINT>(NM_RETURN)};
    m_host.SendMessage(WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&enter));
    EXPECT_EQ(2, m_host.Count(WM_OPEN_SECURE)) << "Enter: the focused item's default action";

    m_list.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(bounds.left + 2, bounds.bottom + 200));
    CString current;
    ASSERT_TRUE(m_list.GetCurrentFolder(current));
    EXPECT_EQ(m_root, current.GetString());
}

TEST_F(ShellTest, DropBlocksCarryWidePathsInOrder)
{
    CStringArray paths;
    paths.Add(L"C:\\a.txt");
    paths.Add(L"Z:\\données\\写真.jpg");
    HGLOBAL hDrop = CMyMFCShellListCtrl::MakeDropFiles(paths);
    ASSERT_NE(nullptr, hDrop);
    ASSERT_EQ(22u + 2u * (8 + 1 + 17 + 1), GlobalSize(hDrop));
    const auto* header = static_cast<const DROPFILES*>(GlobalLock(hDrop));
    EXPECT_EQ(20u, header->pFiles);
    EXPECT_EQ(0, header->pt.x);
    EXPECT_EQ(0, header->fNC);
    EXPECT_EQ(TRUE, header->fWide);
    const auto* text = reinterpret_cast<const wchar_t*>(header + 1);
    EXPECT_EQ(0, memcmp(text, L"C:\\a.txt\0Z:\\données\\写真.jpg\0\0", (8 + 1 + 17 + 1 + 1) * sizeof(wchar_t)));
    GlobalUnlock(hDrop);
    EXPECT_EQ((std::vector<std::wstring>{L"C:\\a.txt", L"Z:\\données\\写真.jpg"}), DroppedFiles(hDrop));
    GlobalFree(hDrop);

    // The clipboard takes one path the same way.
    std::wstring path = m_root + L"\\copied é.txt";
    m_list.CopyPathToClipboard(path.c_str());
    ASSERT_TRUE(OpenClipboard(m_host.m_hWnd));
    HANDLE hClip = GetClipboardData(CF_HDROP);
    EXPECT_EQ((std::vector<std::wstring>{path}), hClip ? DroppedFiles(hClip) : std::vector<std::wstring>());
    CloseClipboard();
}

TEST_F(ShellTest, DragOverRefusesTheListsOwnDataAndCopiesWithCtrl)
{
    ASSERT_NE(0u, g_shellFileListFormat);
    auto source = [](bool files, bool own) {
        auto* pSource = new COleDataSource;
        if (files) {
            CStringArray paths;
            paths.Add(L"C:\\x.txt");
            pSource->CacheGlobalData(CF_HDROP, CMyMFCShellListCtrl::MakeDropFiles(paths));
        }
        if (own)
            pSource->CacheGlobalData(static_cast<CLIPFORMAT>(g_shellFileListFormat), GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1));
        return pSource;
    };
    struct Case {
        bool files, own;
        DWORD keys;
        DROPEFFECT effect;
    } cases[] = {
        {true, false, MK_LBUTTON, DROPEFFECT_MOVE},
        {true, false, MK_LBUTTON | MK_CONTROL, DROPEFFECT_COPY},
        {true, true, MK_LBUTTON | MK_CONTROL, DROPEFFECT_NONE},
        {false, false, MK_LBUTTON, DROPEFFECT_NONE},
    };
    for (const Case& c : cases) {
        COleDataSource* pSource = source(c.files, c.own);
        COleDataObject data;
        data.Attach(pSource, FALSE);
        EXPECT_EQ(c.effect, m_list.OnDragOver(&data, c.keys, CPoint(0, 0))) << c.files << c.own << c.keys;
        data.Release();
        pSource->InternalRelease();
    }
}


TEST_F(ShellTest, ContextMenuPutsTheProgramsItemsAboveTheShells)
{
    std::wstring encrypted;
    {
        UsePassword(L"menu");
        encrypted = AddEncryptedFile(m_root, L"secret.txt");
        UsePassword(L"");
    }
    AddPlainFile(m_root + L"\\plain.txt");
    ASSERT_EQ(S_OK, m_list.DisplayFolder(m_root.c_str()));

    auto openMenu = [&](const std::wstring& rowName, int choose) {
        int row = Row(rowName);
        EXPECT_GE(row, 0) << Utf8(rowName);
        m_host.m_received.clear();
        return OpenContextMenu(m_list, row, choose);
    };
    auto starts = [](const std::vector<std::wstring>& texts, std::vector<std::wstring> top) {
        return texts.size() > top.size() && std::equal(top.begin(), top.end(), texts.begin());
    };
    std::wstring encryptedName = FileName(encrypted).GetString();
    EXPECT_TRUE(starts(openMenu(L"plain.txt", -1), {L"Encrypt Selected", L""}));
    EXPECT_TRUE(starts(openMenu(encryptedName, -1), {L"Enter Password...", L""})) << "no key";
    UsePassword(L"menu");
    ASSERT_EQ(S_OK, m_list.Refresh());
    EXPECT_TRUE(starts(openMenu(L"secret.txt*", -1), {L"Decrypt Selected", L"DeCrypt Selected To...", L""}));

    // The program's own item reaches the view as a command.
    openMenu(L"plain.txt", 0);
    EXPECT_EQ(1, m_host.Count(WM_COMMAND));
    EXPECT_EQ((std::pair<UINT, WPARAM>(WM_COMMAND, ID_ENCRYPT_SELECTED)), m_host.m_received.back());

    // Empty space shows no menu, nor does the keyboard without a selection; with one,
    // the keyboard opens the focused item's menu.
    auto menuAt = [&](CPoint point) {
        g_menuTexts.clear();
        g_choose = -1;
        UINT_PTR timer = SetTimer(nullptr, 0, 50, ReadOpenMenu);
        m_list.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_list.m_hWnd), MAKELPARAM(point.x, point.y));
        KillTimer(nullptr, timer);
        return g_menuTexts;
    };
    CPoint empty(5, 500);
    m_list.ClientToScreen(&empty);
    EXPECT_TRUE(menuAt(empty).empty());
    m_list.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_TRUE(menuAt(CPoint(-1, -1)).empty());
    m_list.SetItemState(Row(L"secret.txt*"), LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_TRUE(starts(menuAt(CPoint(-1, -1)), {L"Decrypt Selected", L"DeCrypt Selected To...", L""}));
}

namespace {

// A drop target that takes whatever is dropped on its window with a chosen effect and
// records what it got.
class RecordingTarget : public IDropTarget {
public:
    explicit RecordingTarget(DWORD effect) : m_effect(effect) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        *ppv = (riid == IID_IUnknown || riid == IID_IDropTarget) ? static_cast<IDropTarget*>(this) : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* pdwEffect) override
    {
        *pdwEffect = m_effect;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* pdwEffect) override
    {
        *pdwEffect = m_effect;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* pData, DWORD, POINTL, DWORD* pdwEffect) override
    {
        FORMATETC files{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium{};
        if (SUCCEEDED(pData->GetData(&files, &medium))) {
            m_files = DroppedFiles(medium.hGlobal);
            ReleaseStgMedium(&medium);
        }
        FORMATETC own{static_cast<CLIPFORMAT>(g_shellFileListFormat), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        m_fromList = pData->QueryGetData(&own) == S_OK;
        *pdwEffect = m_effect;
        return S_OK;
    }

    DWORD m_effect;
    bool m_fromList = false;
    std::vector<std::wstring> m_files;
};

} // namespace

TEST_F(ShellTest, DraggingOutCarriesTheSelectionAndAMoveRemovesIt)
{
    for (const wchar_t* name : {L"\\one.txt", L"\\two.txt", L"\\three.txt"})
        AddPlainFile(m_root + name);
    // The drop window lies under the mouse, above everything else.
    CShellHost target;
    ASSERT_TRUE(target.CreateEx(WS_EX_TOPMOST, AfxRegisterWndClass(0), L"drop here", WS_POPUP | WS_VISIBLE, 600, 400,
                                200, 200, nullptr, nullptr));
    ASSERT_TRUE(MovePointerTo({700, 500}));
    PumpPending();

    for (DWORD effect : {DWORD(DROPEFFECT_COPY), DWORD(DROPEFFECT_MOVE)}) {
        ASSERT_EQ(S_OK, m_list.DisplayFolder(m_root.c_str()));
        m_list.SetItemState(Row(L"one.txt"), LVIS_SELECTED, LVIS_SELECTED);
        m_list.SetItemState(Row(L"three.txt"), LVIS_SELECTED, LVIS_SELECTED);
        CStringArray selected;
        m_list.GetSelectedPaths(selected);

        RecordingTarget recorder(effect);
        ASSERT_EQ(S_OK, RegisterDragDrop(target.m_hWnd, &recorder));
        NMLISTVIEW begin{};
        begin.hdr = {m_list.m_hWnd, 1, static_cast<UINT>(LVN_BEGINDRAG)};
        begin.iItem = Row(L"one.txt");
        m_host.SendMessage(WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&begin));
        RevokeDragDrop(target.m_hWnd);

        EXPECT_EQ((std::vector<std::wstring>{selected[0].GetString(), selected[1].GetString()}), recorder.m_files);
        EXPECT_TRUE(recorder.m_fromList);
        // The simulated Ctrl key reaches the target only as far as Wine's keyboard sync
        // with the X server lets it, so only its release is checked.
        EXPECT_FALSE(GetAsyncKeyState(VK_CONTROL) & 0x8000) << "Ctrl is not left held";
        std::vector<std::wstring> left = Column(0);
        if (effect == DROPEFFECT_MOVE)
            EXPECT_EQ((std::vector<std::wstring>{L"two.txt"}), left);
        else
            EXPECT_EQ(3u, left.size()) << "a copy keeps the items";
    }
    target.DestroyWindow();
}
