// The application object and the main frame in-process: start-up objects, the menus'
// command updates and drop-downs, the focus keys and what the frame stores at exit.
#include "app/jobs/ParvettoDoc.h"
#include "app/shell/FindComboButton.h"
#include "app/shell/MainFrame.h"
#include "app/shell/ParvettoApp.h"
#include "app/shell/ParvettoView.h"
#include "framework/CmdUI.h"
#include "framework/ToolBar.h"
#include "framework/View.h"
#include "res/Resource.h"
#include "tests/app/ProgramTest.h"
#include "tests/support/WindowTest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const wchar_t kSettings[] = L"Software\\Brightwold\\Quorvel\\Settings";

CString ReadLastPath()
{
    wchar_t value[512] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, kSettings, L"LastPath", RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return L"<none>";
    return value;
}

class Program : public ProgramTest {
protected:
    // The states of a popup's items after the frame has prepared it, as when it opens.
    HMENU OpenPopup(int position)
    {
        HMENU popup = GetSubMenu(GetMenu(frame->m_hWnd), position);
        frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), position);
        return popup;
    }

    CMFCToolBar* ToolBar()
    {
        for (CMFCToolBar* toolBar : CMFCToolBar::GetAllToolbars()) {
            if (toolBar->GetParentFrame() == frame)
                return toolBar;
        }
        return nullptr;
    }
};

TEST_F(Program, StartsWithItsTitleObjectsAndPanes)
{
    CString title;
    frame->GetWindowText(title);
    EXPECT_EQ(CString(L"Tobrin's Quorvel"), title);
    EXPECT_EQ(::RegisterWindowMessageW(L"UWM_NOTIFY_RECYCLE_BIN"), g_recycleBinNotifyMsg);
    EXPECT_EQ(::RegisterClipboardFormatW(L"QuorvelShellFileList"), g_shellFileListFormat);

    EXPECT_TRUE(frame->GetFolderBar().IsVisible());
    EXPECT_NE(0u, frame->GetFolderBar().GetNotifyId()) << "the pane listens to the Recycle Bin";
    EXPECT_FALSE(frame->GetPreviewPane().IsVisible());
    EXPECT_NE(nullptr, frame->GetFindCombo());
}

HBITMAP ItemBitmap(HMENU menu, UINT id)
{
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_BITMAP;
    GetMenuItemInfoW(menu, id, FALSE, &info);
    return info.hbmpItem;
}

TEST_F(Program, ViewFoldersTogglesThePaneAndItsCheckMark)
{
    for (bool visible : {false, true}) {
        frame->SendMessage(WM_COMMAND, ID_VIEW_FOLDERS);
        EXPECT_EQ(visible, frame->GetFolderBar().IsVisible() != FALSE);
        HMENU view = OpenPopup(1);
        EXPECT_EQ(visible, (GetMenuState(view, ID_VIEW_FOLDERS, MF_BYCOMMAND) & MF_CHECKED) != 0);
        // The check mark shows in the place of the item's image.
        EXPECT_EQ(visible ? nullptr : HBMMENU_CALLBACK, ItemBitmap(view, ID_VIEW_FOLDERS));
    }
}

TEST_F(Program, PanesCloseFromTheirCaptionAndFollowTheDivider)
{
    CFolderBar& folders = frame->GetFolderBar();
    CRect paneRect, viewRect;
    frame->SetColumnWidth(300);
    folders.GetWindowRect(&paneRect);
    frame->GetActiveView()->GetWindowRect(&viewRect);
    EXPECT_EQ(300, paneRect.Width());
    EXPECT_GT(viewRect.left, paneRect.right) << "the divider lies between pane and view";

    folders.SendMessage(WM_NCLBUTTONDOWN, HTCLOSE, 0);
    EXPECT_FALSE(folders.IsVisible());
    CRect wideView;
    frame->GetActiveView()->GetWindowRect(&wideView);
    EXPECT_LT(wideView.left, paneRect.left + 10) << "the view takes the column's place";
    frame->SendMessage(WM_COMMAND, ID_VIEW_FOLDERS);
    EXPECT_TRUE(folders.IsVisible());
}

TEST_F(Program, TheToolbarsPlaceholderOpensAsTheToolbarMenu)
{
    HMENU view = GetSubMenu(GetMenu(frame->m_hWnd), 1);
    HMENU toolbars = GetSubMenu(view, 0);
    frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(toolbars), 0);
    ASSERT_EQ(3, GetMenuItemCount(toolbars));
    EXPECT_EQ(static_cast<UINT>(ID_VIEW_TOOLBAR), GetMenuItemID(toolbars, 0));
    EXPECT_TRUE(GetMenuState(toolbars, 0, MF_BYPOSITION) & MF_CHECKED) << "the toolbar is shown";
    EXPECT_TRUE(GetMenuState(toolbars, 1, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(static_cast<UINT>(ID_VIEW_CUSTOMIZE), GetMenuItemID(toolbars, 2));
    EXPECT_TRUE(GetMenuState(toolbars, 2, MF_BYPOSITION) & MF_GRAYED) << "there is no customisation";
}

TEST_F(Program, TheViewMenuMarksTheOneViewShown)
{
    // The items marked in the View menu, as it opens.
    auto marked = [&] {
        HMENU view = OpenPopup(1);
        std::vector<UINT> ids;
        for (int i = 0; i < GetMenuItemCount(view); ++i) {
            if (GetMenuState(view, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED)
                ids.push_back(GetMenuItemID(view, i));
        }
        return ids;
    };
    auto command = [&](UINT id) { frame->SendMessage(WM_COMMAND, id); };
    const std::vector<UINT> folders{ID_VIEW_FOLDERS};
    auto with = [&](UINT id) {
        std::vector<UINT> ids = folders;
        ids.push_back(id);
        return ids;
    };

    EXPECT_EQ(with(ID_VIEW_DETAILS), marked());
    // While the thumbnails lie over the list, they are the view shown, whatever style the
    // hidden list keeps.
    command(ID_VIEW_THUMBNAILS);
    EXPECT_EQ(with(ID_VIEW_THUMBNAILS), marked());
    command(ID_VIEW_LARGEICON);
    EXPECT_EQ(with(ID_VIEW_THUMBNAILS), marked());
    command(ID_VIEW_THUMBNAILS);
    EXPECT_EQ(with(ID_VIEW_LARGEICON), marked());
}

TEST_F(Program, CommandsOfTheImageCollectionShowTheirImagesInMenus)
{
    HMENU tools = OpenPopup(2);
    auto bitmapOf = [&](UINT id) { return ItemBitmap(tools, id); };
    EXPECT_EQ(HBMMENU_CALLBACK, bitmapOf(ID_INTEGRITY_TEST));
    EXPECT_EQ(HBMMENU_CALLBACK, bitmapOf(ID_VERIFY_RECOVERY));
    EXPECT_EQ(HBMMENU_CALLBACK, bitmapOf(ID_ENTER_PASSWORD)) << "a command of the toolbar itself";
    EXPECT_EQ(nullptr, bitmapOf(ID_ALLOW_ROOT));
}

TEST_F(Program, BackDropsDownTheHistoryMenuAndViewsItsOwn)
{
    CMFCToolBar* toolBar = ToolBar();
    ASSERT_NE(nullptr, toolBar);
    auto* back = dynamic_cast<CMFCToolBarMenuButton*>(toolBar->GetButton(toolBar->CommandToIndex(ID_GOTO_BACK)));
    ASSERT_NE(nullptr, back);
    HMENU menu = back->CreateMenu();
    AppendMenuW(menu, MF_STRING, 1, L"stale");
    CMFCPopupMenu popup(menu, back);
    EXPECT_TRUE(frame->OnShowPopupMenu(&popup));
    // The folder shown at start, a separator, "&Clear History" and the menu's own separator.
    const CStringArray& history = static_cast<CParvettoView*>(frame->GetActiveView())->GetHistory();
    ASSERT_EQ(1, history.GetSize());
    ASSERT_EQ(4, GetMenuItemCount(menu));
    EXPECT_EQ(static_cast<UINT>(ID_HISTORY_FIRST), GetMenuItemID(menu, 0));
    wchar_t text[MAX_PATH] = {};
    GetMenuStringW(menu, 0, text, MAX_PATH, MF_BYPOSITION);
    EXPECT_EQ(history[0], CString(text));
    EXPECT_TRUE(GetMenuState(menu, 1, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(static_cast<UINT>(ID_CLEAR_HISTORY), GetMenuItemID(menu, 2));
    EXPECT_TRUE(GetMenuState(menu, 3, MF_BYPOSITION) & MF_SEPARATOR);
    DestroyMenu(menu);

    auto* views = dynamic_cast<CMFCToolBarMenuButton*>(toolBar->GetButton(toolBar->CommandToIndex(static_cast<UINT>(-1))));
    ASSERT_NE(nullptr, views);
    HMENU viewsMenu = views->CreateMenu();
    CMFCPopupMenu viewsPopup(viewsMenu, views);
    EXPECT_TRUE(frame->OnShowPopupMenu(&viewsPopup));
    EXPECT_EQ(5, GetMenuItemCount(viewsMenu));
    EXPECT_EQ(static_cast<UINT>(ID_VIEW_THUMBNAILS), GetMenuItemID(viewsMenu, 4));
    DestroyMenu(viewsMenu);
}

TEST_F(Program, F3FocusesTheFindBoxAndRunsItsCommand)
{
    CFindComboButton* find = frame->GetFindCombo();
    ASSERT_NE(nullptr, find);
    // The box is enabled while some window handles its command.
    EnableWindow(find->GetHwnd(), TRUE);
    CView* view = frame->GetActiveView();
    view->SetFocus();
    MSG key{view->m_hWnd, WM_KEYDOWN, VK_F3, 0, 0, {}};
    frame->PreTranslateMessage(&key);
    EXPECT_EQ(find->GetEditHwnd(), GetFocus());
    EXPECT_EQ(find, frame->GetFocusedFindCombo());
    MSG posted;
    ASSERT_TRUE(PeekMessageW(&posted, GetParent(find->GetHwnd()), WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(static_cast<WPARAM>(ID_FIND_COMBO), posted.wParam);
    EXPECT_EQ(reinterpret_cast<LPARAM>(find->GetHwnd()), posted.lParam);
}

TEST_F(Program, TabCyclesTreeListAndAddressBox)
{
    HWND tree = frame->GetFolderBar().GetTree().m_hWnd;
    // The view hands the focus on to its file list.
    HWND view = static_cast<CParvettoView*>(frame->GetActiveView())->GetFileList().m_hWnd;
    HWND address = frame->GetAddressBox().GetEditCtrl()->m_hWnd;
    auto tab = [&] {
        MSG key{GetFocus(), WM_KEYUP, VK_TAB, 0, 0, {}};
        frame->PreTranslateMessage(&key);
        return GetFocus();
    };
    SetFocus(address);
    EXPECT_EQ(tree, tab()) << "from elsewhere to the visible Folders pane's tree";
    EXPECT_EQ(view, tab()) << "from the tree to the view";
    EXPECT_EQ(address, tab()) << "from the file list to the address box";
    EXPECT_EQ(tree, tab()) << "round again";
    frame->SendMessage(WM_COMMAND, ID_VIEW_FOLDERS);
    SetFocus(address);
    EXPECT_EQ(view, tab()) << "with the Folders pane hidden, to the view";
    EXPECT_EQ(address, tab()) << "and back to the address box";
}

TEST_F(Program, FolderChangesReachTheAddressBoxAndClearThePreview)
{
    frame->ShowPreview(L"C:\\pictures\\a.jpg");
    EXPECT_TRUE(frame->GetPreviewPane().IsVisible());
    frame->OnFolderChanged(L"C:\\pictures");
    EXPECT_FALSE(frame->GetPreviewPane().IsVisible());
    EXPECT_EQ(CString(L"C:\\pictures"), frame->GetCurrentPath());
    CString shown;
    frame->GetAddressBox().GetEditCtrl()->GetWindowText(shown);
    EXPECT_EQ(CString(L"C:\\pictures"), shown);
}

TEST_F(Program, LastPathIsStoredAtExitOnlyForADrivePath)
{
    struct Case {
        const wchar_t* path;
        bool stored;
    } cases[] = {
        {L"C:\\data\\photos", true},
        {L"D:\\", true},
        {L"", false},
        {L"????", false},
        {L"Recycle Bin", false},
        {L":\\odd", false},           // ":\" must come after the first character
        {L"\\\\server\\share", false},
    };
    Stop();
    for (const Case& c : cases) {
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Brightwold");
        Start();
        RegSetKeyValueW(HKEY_CURRENT_USER, kSettings, L"LastPath", REG_SZ, L"E:\\before", 20);
        frame->OnFolderChanged(c.path);
        Stop();
        EXPECT_EQ(c.stored ? CString(c.path) : CString(L"E:\\before"), ReadLastPath()) << CStringA(c.path).GetString();
    }
    Start();
}

TEST_F(Program, SelectedImagesReachThePreviewOnce)
{
    CParvettoDoc* doc = static_cast<CParvettoView*>(frame->GetActiveView())->GetDocument();
    CDockablePane& pane = frame->GetPreviewPane();
    doc->OnSelectionChanged(L"C:\\pictures\\a.jpg", L"a.jpg");
    EXPECT_TRUE(pane.IsVisible());
    // The same item again is not loaded again: the pane, hidden meanwhile, stays hidden.
    frame->ShowPreview(L"");
    doc->OnSelectionChanged(L"C:\\pictures\\a.jpg", L"a.jpg");
    EXPECT_FALSE(pane.IsVisible());
    // An encrypted image by its original name; anything else clears the preview.
    doc->OnSelectionChanged(L"C:\\pictures\\ab{0123456789-ABCD}.dat", L"b.png*");
    EXPECT_TRUE(pane.IsVisible());
    doc->OnSelectionChanged(L"C:\\pictures\\c.doc", L"c.doc");
    EXPECT_FALSE(pane.IsVisible());
}

} // namespace
