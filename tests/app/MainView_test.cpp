// The main view in the running program: the folder history behind Back, Forward, Up and
// the history menu, the folder-change watch, the job's begin and end, the commands it
// turns into the document's entries, its settings and its timers.
#include "app/jobs/JobState.h"
#include "app/jobs/ParvettoDoc.h"
#include "app/shell/AddressBox.h"
#include "app/shell/FindComboButton.h"
#include "app/shell/FolderBar.h"
#include "app/shell/MainFrame.h"
#include "app/shell/ParvettoApp.h"
#include "app/shell/ParvettoView.h"
#include "core/NameCipher.h"
#include "framework/CmdUI.h"
#include "framework/ComboBox.h"
#include "framework/Dialog.h"
#include "framework/FrameworkIds.h"
#include "framework/base/MessageBox.h"
#include "framework/ShellManager.h"
#include "res/Resource.h"
#include "tests/app/ProgramTest.h"
#include "tests/support/HostTool.h"
#include "tests/support/LinuxHolder.h"
#include "tests/support/SmallDrive.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WindowTest.h"
#include "viewers/MultipleSelectorBrowser.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const wchar_t kSettingsKey[] = L"Software\\Brightwold\\Quorvel\\Settings";

DWORD ReadSetting(const wchar_t* name)
{
    DWORD value = 0xFFFFFFFF;
    DWORD size = sizeof value;
    RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size);
    return value;
}

void WriteSetting(const wchar_t* name, DWORD value)
{
    RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, name, REG_DWORD, &value, sizeof value);
}

class MainView : public ProgramTest {
protected:
    void SetUp() override
    {
        // A program that could not start (no window) stops the test here.
        ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
        view = dynamic_cast<CParvettoView*>(frame->GetActiveView());
        ASSERT_NE(nullptr, view);
        root = TestFolder();
    }
    void TearDown() override
    {
        AfxSetMessageBoxHandler(nullptr);
        AfxSetDoModalHandler(nullptr);
        AfxSetBrowseForFolderHandler(nullptr);
        g_findText.Empty();
        ProgramTest::TearDown();
    }

    CMyMFCShellListCtrl& List() { return view->GetFileList(); }

    // A new folder under the test's folder; its path.
    std::wstring Folder(const std::wstring& name)
    {
        const std::wstring path = root + L"\\" + name;
        CreateDirectoryW(path.c_str(), nullptr);
        return path;
    }
    void Show(const std::wstring& path) { List().DisplayFolder(path.c_str()); }

    CString Current() const { return view->GetCurrentFolder(); }

    void Command(UINT id) { frame->SendMessage(WM_COMMAND, id); }

    // What the view's update handler of the command says: enabled, check state.
    std::pair<bool, int> State(UINT id)
    {
        CTestCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(view, TRUE);
        return {ui.m_bEnabled != FALSE, ui.m_nCheck};
    }

    std::vector<CString> History() const
    {
        std::vector<CString> entries;
        for (INT_PTR i = 0; i < view->GetHistory().GetSize(); ++i)
            entries.push_back(view->GetHistory()[i]);
        return entries;
    }

    bool Listed(const std::wstring& path)
    {
        for (int i = 0; i < List().GetItemCount(); ++i) {
            CString itemPath;
            if (List().GetItemPath(itemPath, i) && itemPath.CompareNoCase(path.c_str()) == 0)
                return true;
        }
        return false;
    }

    // A folder `name` holding "one" and "two" with `extension`, shown in the list; their
    // paths.
    std::pair<std::wstring, std::wstring> ShowTwoFiles(const wchar_t* name, const wchar_t* extension)
    {
        const std::wstring folder = Folder(name);
        std::pair<std::wstring, std::wstring> files{folder + L"\\one" + extension, folder + L"\\two" + extension};
        WriteFileBytes(files.first, {1});
        WriteFileBytes(files.second, {2});
        Show(folder);
        return files;
    }

    void SelectAll()
    {
        for (int i = 0; i < List().GetItemCount(); ++i)
            List().SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
    }

    std::vector<CString> Selected()
    {
        CStringArray paths;
        List().GetSelectedPaths(paths);
        std::vector<CString> out;
        for (INT_PTR i = 0; i < paths.GetSize(); ++i)
            out.push_back(paths[i]);
        return out;
    }

    void Notify(int kind, WPARAM value = 0)
    {
        g_jobText = L"Job";
        frame->SendMessage(WM_JOB_NOTIFY, value, kind);
    }

    // Message boxes answer OK and dialogs Cancel; both are recorded (dialogs by template).
    void RecordMessagesAndDialogs()
    {
        AfxSetMessageBoxHandler([this](HWND, const CString& text, const CString&, UINT) {
            boxes.push_back(text);
            return IDOK;
        });
        AfxSetDoModalHandler([this](CDialog& dialog) {
            dialogs.push_back(dialog.m_nIDHelp);
            return static_cast<INT_PTR>(IDCANCEL);
        });
    }

    CParvettoView* view = nullptr;
    std::wstring root;
    std::vector<CString> boxes;
    std::vector<UINT> dialogs;
};

TEST_F(MainView, StartsWithTheListsFolderAsTheFirstHistoryEntry)
{
    // No "LastPath": the folder the list shows at start is entry 0.
    ASSERT_EQ(1u, History().size());
    EXPECT_FALSE(History()[0].IsEmpty());
    EXPECT_EQ(0, view->GetHistoryIndex());
    EXPECT_FALSE(State(ID_GOTO_BACK).first);
    EXPECT_FALSE(State(ID_GOTO_FORWARD).first);
}

TEST_F(MainView, BackAndForwardMoveThroughTheHistoryAndANewFolderIsAppended)
{
    Command(ID_CLEAR_HISTORY);
    const std::wstring a = Folder(L"A"), b = Folder(L"B"), c = Folder(L"C"), d = Folder(L"D");
    Show(a);
    Show(b);
    Show(c);
    EXPECT_EQ(2, view->GetHistoryIndex());
    EXPECT_TRUE(State(ID_GOTO_BACK).first);
    EXPECT_FALSE(State(ID_GOTO_FORWARD).first);

    Command(ID_GOTO_BACK);
    EXPECT_EQ(CString(b.c_str()), Current());
    Command(ID_GOTO_BACK);
    EXPECT_EQ(CString(a.c_str()), Current());
    EXPECT_EQ(0, view->GetHistoryIndex());
    EXPECT_FALSE(State(ID_GOTO_BACK).first);
    EXPECT_TRUE(State(ID_GOTO_FORWARD).first);
    Command(ID_GOTO_BACK);   // nothing before the first entry
    EXPECT_EQ(CString(a.c_str()), Current());

    Command(ID_GOTO_FORWARD);
    EXPECT_EQ(CString(b.c_str()), Current());
    Command(ID_GOTO_BACK);

    // A new folder after Back keeps the later entries and goes to the end.
    Show(d);
    const std::vector<CString> expected{a.c_str(), b.c_str(), c.c_str(), d.c_str()};
    EXPECT_EQ(expected, History());
    EXPECT_EQ(3, view->GetHistoryIndex());
    EXPECT_FALSE(State(ID_GOTO_FORWARD).first);

    // A folder already visited only moves the index.
    Show(b);
    EXPECT_EQ(expected, History());
    EXPECT_EQ(1, view->GetHistoryIndex());

    // The history menu's items show their entry; one past the end does nothing.
    Command(ID_HISTORY_FIRST + 2);
    EXPECT_EQ(CString(c.c_str()), Current());
    Command(ID_HISTORY_FIRST + 4);
    EXPECT_EQ(CString(c.c_str()), Current());

    Command(ID_FOLDER_UP);
    EXPECT_EQ(CString(root.c_str()), Current());
    EXPECT_TRUE(State(ID_FOLDER_UP).first);
}

TEST_F(MainView, HistoryKeepsTheNineteenMostRecentFolders)
{
    std::vector<std::wstring> folders;
    for (int i = 0; i < 25; ++i) {
        folders.push_back(Folder(L"F" + std::to_wstring(i)));
        Show(folders.back());
    }
    const std::vector<CString> history = History();
    ASSERT_EQ(19u, history.size());
    for (size_t i = 0; i < 19; ++i)
        EXPECT_EQ(CString(folders[i + 6].c_str()), history[i]);
    EXPECT_EQ(18, view->GetHistoryIndex());
    EXPECT_TRUE(State(ID_GOTO_BACK).first);
}

TEST_F(MainView, BackAndForwardFollowAFolderAJobRenamedAndPassOverOneThatIsGone)
{
    struct Keys {
        CParvettoDoc* doc;
        ~Keys() { doc->SetPassword(L""); }
    } keys{view->GetDocument()};
    keys.doc->SetPassword(L"history password");
    Command(ID_CLEAR_HISTORY);
    const std::wstring a = Folder(L"A"), inner = Folder(L"A\\inner"), gone = Folder(L"gone"), b = Folder(L"B");
    Show(inner);
    Show(a);
    // An encryption job enciphers the folder's name, as it renames folders.
    const std::wstring renamed = a + L"\\" + CNameCipher().EncryptName(L"inner").GetString();
    ASSERT_NE(inner, renamed);
    ASSERT_TRUE(MoveFileW(inner.c_str(), renamed.c_str()));

    Command(ID_GOTO_BACK);
    EXPECT_EQ(CString(renamed.c_str()), Current());
    EXPECT_EQ((std::vector<CString>{renamed.c_str(), a.c_str()}), History()) << "the entry takes the new name";
    EXPECT_EQ(0, view->GetHistoryIndex());

    // Deciphering renames it back: Forward and Back follow again.
    Show(gone);
    Show(b);
    ASSERT_TRUE(MoveFileW(renamed.c_str(), inner.c_str()));
    ASSERT_TRUE(RemoveDirectoryW(gone.c_str()));
    Command(ID_GOTO_BACK);   // over the folder that is gone
    EXPECT_EQ(CString(a.c_str()), Current());
    EXPECT_EQ(1, view->GetHistoryIndex());
    Command(ID_GOTO_FORWARD);
    EXPECT_EQ(CString(b.c_str()), Current());
    Command(ID_GOTO_BACK);
    Command(ID_GOTO_BACK);
    EXPECT_EQ(CString(inner.c_str()), Current());
    EXPECT_EQ((std::vector<CString>{inner.c_str(), a.c_str(), gone.c_str(), b.c_str()}), History());
}

TEST_F(MainView, ClearingTheHistoryDisablesBackAndForwardUntilTheNextFolder)
{
    const std::wstring a = Folder(L"A"), b = Folder(L"B");
    Show(a);
    Show(b);
    Command(ID_GOTO_BACK);
    Command(ID_CLEAR_HISTORY);
    EXPECT_TRUE(History().empty());
    EXPECT_EQ(-1, view->GetHistoryIndex());
    EXPECT_FALSE(State(ID_GOTO_BACK).first);
    EXPECT_FALSE(State(ID_GOTO_FORWARD).first);
    Command(ID_GOTO_FORWARD);
    EXPECT_EQ(CString(a.c_str()), Current());

    Show(b);
    EXPECT_EQ(std::vector<CString>{CString(b.c_str())}, History());
    EXPECT_EQ(0, view->GetHistoryIndex());
}

TEST_F(MainView, ShowingTheFoldersPaneRereadsTheTreeAtTheListsFolder)
{
    const std::wstring folder = Folder(L"tree");
    Folder(L"tree\\early");
    Show(folder);
    Command(ID_VIEW_FOLDERS);
    ASSERT_FALSE(frame->GetFolderBar().IsVisible());
    Folder(L"tree\\late");
    Command(ID_VIEW_FOLDERS);
    ASSERT_TRUE(frame->GetFolderBar().IsVisible());

    CMyMFCShellTreeCtrl& tree = frame->GetFolderBar().GetTree();
    HTREEITEM selected = tree.GetSelectedItem();
    ASSERT_NE(nullptr, selected);
    EXPECT_EQ(CString(L"tree"), tree.GetItemText(selected));
    std::vector<CString> children;
    for (HTREEITEM child = tree.GetChildItem(selected); child; child = tree.GetNextSiblingItem(child))
        children.push_back(tree.GetItemText(child));
    EXPECT_EQ((std::vector<CString>{L"early", L"late"}), children);
}

TEST_F(MainView, AFileMadeByAnotherProgramShowsAtTheNextIdleMoment)
{
    ASSERT_TRUE(HostToolsAvailable());
    const std::wstring folder = Folder(L"watched");
    Show(folder);
    ASSERT_NE(nullptr, view->GetFolderWatch());
    const std::wstring made = folder + L"\\made outside.txt";
    ASSERT_EQ(0, RunHostTool({"touch", HostPath(made)}).exitCode);
    EXPECT_FALSE(Listed(made)) << "nothing refreshes before the idle moment";
    EXPECT_TRUE(PumpUntil([&] {
        view->SendMessage(WM_IDLEUPDATECMDUI);
        return Listed(made);
    }));

    // A shell command that deletes, cuts or pastes refreshes at the next idle moment;
    // others do not.
    const std::wstring second = folder + L"\\second.txt";
    view->StopFolderWatch();
    WriteFileBytes(second, {1});
    view->SendMessage(AFX_WM_ON_AFTER_SHELL_COMMAND, 19);
    view->SendMessage(WM_IDLEUPDATECMDUI);
    EXPECT_FALSE(Listed(second));
    view->SendMessage(AFX_WM_ON_AFTER_SHELL_COMMAND, 18);
    view->SendMessage(WM_IDLEUPDATECMDUI);
    EXPECT_TRUE(Listed(second));
}

TEST_F(MainView, AJobClosesTheWatchAndItsEndRefreshesAndReopensItLater)
{
    const std::wstring folder = Folder(L"job");
    Show(folder);
    ASSERT_NE(nullptr, view->GetFolderWatch());
    Notify(NOTIFY_BEGIN);
    EXPECT_EQ(nullptr, view->GetFolderWatch());

    // The job's own files cause no refresh while it runs.
    const std::wstring made = folder + L"\\made by the job.txt";
    WriteFileBytes(made, {1, 2, 3});
    view->SendMessage(WM_IDLEUPDATECMDUI);
    EXPECT_FALSE(Listed(made));

    Notify(NOTIFY_END, 0);
    Notify(NOTIFY_DONE);
    EXPECT_TRUE(Listed(made));
    EXPECT_EQ(nullptr, view->GetFolderWatch()) << "the watch comes back half a second later";
    EXPECT_TRUE(PumpUntil([&] { return view->GetFolderWatch() != nullptr; }));

    const std::wstring later = folder + L"\\later.txt";
    WriteFileBytes(later, {1});
    EXPECT_TRUE(PumpUntil([&] {
        view->SendMessage(WM_IDLEUPDATECMDUI);
        return Listed(later);
    }));
}

TEST_F(MainView, RepeatedFindsCycleThroughTheHitsAndAFailedTextIsNotSearchedAgain)
{
    const std::wstring folder = Folder(L"find");
    const std::wstring hit1 = folder + L"\\Report one.txt", hit2 = folder + L"\\report two.txt";
    WriteFileBytes(hit1, {1});
    WriteFileBytes(hit2, {2});
    WriteFileBytes(folder + L"\\other.txt", {3});
    Show(folder);

    g_findText = L"REPORT";
    std::vector<CString> targets;
    for (int i = 0; i < 4; ++i) {
        Command(ID_FIND_COMBO);
        const std::vector<CString> selected = Selected();
        ASSERT_EQ(1u, selected.size());
        targets.push_back(selected[0]);
    }
    EXPECT_EQ(targets[0], targets[2]);
    EXPECT_EQ(targets[1], targets[3]);
    EXPECT_NE(targets[0], targets[1]);
    for (const CString& target : targets)
        EXPECT_TRUE(target.CompareNoCase(hit1.c_str()) == 0 || target.CompareNoCase(hit2.c_str()) == 0);

    // No hit: nothing selected; a file that matches later is not found by the same text.
    List().SetItemState(-1, 0, LVIS_SELECTED);
    g_findText = L"missing";
    Command(ID_FIND_COMBO);
    EXPECT_TRUE(Selected().empty());
    WriteFileBytes(folder + L"\\missing.txt", {4});
    List().Refresh();
    Command(ID_FIND_COMBO);
    EXPECT_TRUE(Selected().empty());
}

TEST_F(MainView, FindPutsTheTextFirstInTheFocusedFindBox)
{
    CFindComboButton* find = frame->GetFindCombo();
    ASSERT_NE(nullptr, find);
    EnableWindow(find->GetHwnd(), TRUE);
    CComboBox* combo = find->GetComboBox();
    combo->InsertString(0, L"older");
    combo->InsertString(1, L"needle");
    combo->InsertString(2, L"Needle");
    ::SetFocus(find->GetEditHwnd());
    ASSERT_EQ(find, frame->GetFocusedFindCombo());

    g_findText = L"needle";
    Command(ID_FIND_COMBO);   // not from the box: the box takes the text
    EXPECT_EQ(CString(L"needle"), find->GetText());
    std::vector<CString> items;
    for (int i = 0; i < combo->GetCount(); ++i) {
        CString item;
        combo->GetLBText(i, item);
        items.push_back(item);
    }
    EXPECT_EQ((std::vector<CString>{L"needle", L"older", L"Needle"}), items);
}

TEST_F(MainView, ListStyleCommandsSwitchTheListAndMarkTheirItem)
{
    const struct {
        UINT id;
        DWORD style;
    } cases[] = {{ID_VIEW_LARGEICON, LVS_ICON},
                 {ID_VIEW_SMALLICON, LVS_SMALLICON},
                 {ID_VIEW_LIST, LVS_LIST},
                 {ID_VIEW_DETAILS, LVS_REPORT}};
    for (const auto& c : cases) {
        Command(c.id);
        EXPECT_EQ(c.style, List().GetStyle() & LVS_TYPEMASK) << c.id;
        for (const auto& other : cases)
            EXPECT_EQ(other.id == c.id ? 1 : 0, State(other.id).second) << c.id << " " << other.id;
    }
}

TEST_F(MainView, TogglesAreStoredAtOnceAndReadAtTheNextStart)
{
    const struct {
        UINT id;
        const wchar_t* name;
    } toggles[] = {{ID_ALLOW_DOUBLECLICK, L"allowdoubleclick"},
                   {ID_AUTOPREVIEW, L"Autopreview"},
                   {ID_SECURE_TEXT_VIEW, L"TextView"},
                   {ID_SECURE_IMAGE_VIEW, L"ImageView"}};
    for (const auto& t : toggles) {
        EXPECT_EQ(1, State(t.id).second) << t.name;
        Command(t.id);
        EXPECT_EQ(0u, ReadSetting(t.name)) << t.name;
        EXPECT_EQ(0, State(t.id).second) << t.name;
    }
    EXPECT_EQ(0, List().m_bTextView);
    EXPECT_EQ(0, List().m_bImageView);
    EXPECT_EQ(0, List().m_bAllowDoubleClick);
    Command(ID_SECURE_TEXT_VIEW);
    EXPECT_EQ(1u, ReadSetting(L"TextView"));
    EXPECT_EQ(1, List().m_bTextView);

    WriteSetting(L"AsyncVideo", 0);
    Stop();
    Start();
    view = dynamic_cast<CParvettoView*>(frame->GetActiveView());
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(0, view->m_bAutoPreview);
    EXPECT_EQ(1, view->m_bTextView);
    EXPECT_EQ(0, view->m_bImageView);
    EXPECT_EQ(0, view->m_bAsyncVideo);
    EXPECT_EQ(1, List().m_bTextView);
    EXPECT_EQ(0, List().m_bImageView);
    EXPECT_EQ(0, List().m_bAllowDoubleClick);
}

TEST_F(MainView, ThumbnailSizeCyclesAndIsStored)
{
    auto checks = [&] {
        return std::vector<int>{State(ID_THUMB_SMALL).second, State(ID_THUMB_LARGE).second,
                                State(ID_THUMB_XLARGE).second};
    };
    EXPECT_EQ((std::vector<int>{1, 0, 0}), checks());
    // The toolbar button is enabled only while thumbnails are shown; its command as the
    // button would send it then.
    EXPECT_FALSE(State(ID_THUMB_SIZE).first);
    auto nextSize = [&] { view->OnCmdMsg(ID_THUMB_SIZE, CN_COMMAND, nullptr, nullptr); };
    const DWORD cycle[] = {1, 2, 0};
    for (DWORD expected : cycle) {
        nextSize();
        EXPECT_EQ(expected, ReadSetting(L"ThumbSize"));
    }
    Command(ID_THUMB_XLARGE);
    EXPECT_EQ(2u, ReadSetting(L"ThumbSize"));
    EXPECT_EQ((std::vector<int>{0, 0, 1}), checks());

    // An unknown stored size checks no item and cycles on from the smallest.
    WriteSetting(L"ThumbSize", 5);
    Stop();
    Start();
    view = dynamic_cast<CParvettoView*>(frame->GetActiveView());
    ASSERT_NE(nullptr, view);
    EXPECT_EQ((std::vector<int>{0, 0, 0}), checks());
    nextSize();
    EXPECT_EQ(0u, ReadSetting(L"ThumbSize"));
}

TEST_F(MainView, ThumbnailsLieOverTheListFollowItsFolderAndCloseOnTheirItem)
{
    const std::wstring folder = Folder(L"thumbs"), inner = Folder(L"thumbs\\inner");
    const std::wstring picture = folder + L"\\a.png";
    WriteFileBytes(picture, {1, 2, 3});
    Show(folder);
    Command(ID_VIEW_THUMBNAILS);
    CMultipleSelectorBrowser* browser = view->GetThumbBrowser();
    ASSERT_NE(nullptr, browser);
    EXPECT_TRUE(browser->GetStyle() & WS_VISIBLE);
    EXPECT_FALSE(List().GetStyle() & WS_VISIBLE);
    EXPECT_EQ(1, State(ID_VIEW_THUMBNAILS).second);
    EXPECT_TRUE(State(ID_THUMB_SIZE).first);
    EXPECT_EQ(CString(folder.c_str()) + L"\\", browser->m_strCurrentFolder);
    EXPECT_EQ(3, browser->GetEntryCount());   // "..", inner, a.png
    EXPECT_EQ(170, browser->m_grid.m_requestedWidth);
    Command(ID_THUMB_XLARGE);
    EXPECT_EQ(360, browser->m_grid.m_requestedWidth);
    Command(ID_THUMB_SIZE);
    EXPECT_EQ(170, browser->m_grid.m_requestedWidth);

    // The browser enters a folder and tells the view: the list follows.
    browser->BrowseFolder(inner.c_str());
    view->SendMessage(WM_SHOW_FOLDER, 1);
    EXPECT_EQ(0, Current().CompareNoCase(inner.c_str()));
    EXPECT_EQ(CString(inner.c_str()) + L"\\", browser->m_strCurrentFolder);
    // The list moves elsewhere: the browser follows.
    Show(folder);
    EXPECT_EQ(CString(folder.c_str()) + L"\\", browser->m_strCurrentFolder);

    // A job pauses its loader until the job's end.
    Notify(NOTIFY_BEGIN);
    EXPECT_TRUE(browser->m_loader->IsPaused());
    Notify(NOTIFY_END, 0);
    EXPECT_FALSE(browser->m_loader->IsPaused());
    Notify(NOTIFY_DONE);

    // Closing shows the list again with the browser's item selected.
    browser = view->GetThumbBrowser();
    browser->m_strCurrentItem = picture.c_str();
    Command(ID_VIEW_THUMBNAILS);
    EXPECT_EQ(nullptr, view->GetThumbBrowser());
    EXPECT_TRUE(List().GetStyle() & WS_VISIBLE);
    EXPECT_FALSE(State(ID_THUMB_SIZE).first);
    const std::vector<CString> selected = Selected();
    ASSERT_EQ(1u, selected.size());
    EXPECT_EQ(0, selected[0].CompareNoCase(picture.c_str()));
}

TEST_F(MainView, SelectionCommandsHandTheSelectionToTheDocumentOrSayWhatIsMissing)
{
    RecordMessagesAndDialogs();
    const auto [one, two] = ShowTwoFiles(L"sel", L".txt");

    Command(ID_ENCRYPT_SELECTED);
    Command(ID_DECRYPT_SELECTED);
    EXPECT_EQ((std::vector<CString>{L"Select files and/or folders in the list first",
                                    L"Select single file or folder in the list first"}),
              boxes);
    EXPECT_TRUE(dialogs.empty());

    SelectAll();
    Command(ID_ENCRYPT_SELECTED);
    EXPECT_EQ((std::vector<UINT>{IDD_PASSWORD_LOCK}), dialogs);
    CParvettoDoc* doc = view->GetDocument();
    ASSERT_EQ(2, doc->m_selectedPaths.GetSize());
    EXPECT_EQ(0, doc->m_selectedPaths[0].CompareNoCase(one.c_str()));
    EXPECT_EQ(0, doc->m_selectedPaths[1].CompareNoCase(two.c_str()));
    Command(ID_ENCRYPT_FOLDER);
    Command(ID_DECRYPT_FOLDER);
    EXPECT_EQ((std::vector<UINT>{IDD_PASSWORD_LOCK, IDD_PASSWORD_LOCK, IDD_PASSWORD_UNLOCK}), dialogs);
    EXPECT_EQ(2u, boxes.size());
}

TEST_F(MainView, WhileThumbnailsShowTheSelectionIsTheBrowsersItem)
{
    RecordMessagesAndDialogs();
    const std::wstring two = ShowTwoFiles(L"thumbsel", L".png").second;
    SelectAll();
    Command(ID_VIEW_THUMBNAILS);
    CMultipleSelectorBrowser* browser = view->GetThumbBrowser();
    ASSERT_NE(nullptr, browser);
    CParvettoDoc* doc = view->GetDocument();

    // Nothing pressed in the browser: the hidden list's selection does not count.
    Command(ID_ENCRYPT_SELECTED);
    EXPECT_EQ(std::vector<CString>{L"Select files and/or folders in the list first"}, boxes);
    EXPECT_TRUE(dialogs.empty());

    browser->m_strCurrentItem = two.c_str();
    Command(ID_ENCRYPT_SELECTED);
    EXPECT_EQ(std::vector<UINT>{IDD_PASSWORD_LOCK}, dialogs);
    ASSERT_EQ(1, doc->m_selectedPaths.GetSize());
    EXPECT_EQ(0, doc->m_selectedPaths[0].CompareNoCase(two.c_str()));
    Command(ID_VIEW_THUMBNAILS);
}

TEST_F(MainView, DecryptSelectedToAsksForTheDestinationStartingAtTheCurrentFolder)
{
    RecordMessagesAndDialogs();
    std::vector<std::pair<CString, CString>> pickers;
    CString choice;   // empty: Cancel
    AfxSetBrowseForFolderHandler([&](CString& folder, const CString& title, const CString& initial) {
        pickers.emplace_back(title, initial);
        folder = choice;
        return choice.IsEmpty() ? FALSE : TRUE;
    });
    const std::wstring folder = Folder(L"from"), target = Folder(L"to");
    WriteFileBytes(folder + L"\\one.txt", {1});
    Show(folder);

    Command(ID_DECRYPT_SELECTED_TO);   // nothing selected
    EXPECT_EQ(std::vector<CString>{L"Select files and/or folders in the list first"}, boxes);
    EXPECT_TRUE(pickers.empty());

    List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    Command(ID_DECRYPT_SELECTED_TO);   // cancelled
    ASSERT_EQ(1u, pickers.size());
    EXPECT_EQ(CString(L"Decrypt and Copy Selected files/folders to :"), pickers[0].first);
    EXPECT_EQ(CString(folder.c_str()), pickers[0].second);
    EXPECT_TRUE(dialogs.empty());

    choice = target.c_str();
    Command(ID_DECRYPT_SELECTED_TO);
    EXPECT_EQ(std::vector<UINT>{IDD_PASSWORD_UNLOCK}, dialogs);
    EXPECT_EQ(CString((target + L"\\").c_str()), view->GetDocument()->m_toPath);
    EXPECT_EQ(CString((folder + L"\\").c_str()), view->GetDocument()->m_fromPath);
}

// The temporary archives ("ENC*.tmp") in the user's temporary folder.
int TemporaryArchives()
{
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((std::wstring(temp) + L"ENC*.tmp").c_str(), &data);
    int count = 0;
    if (find != INVALID_HANDLE_VALUE) {
        do
            ++count;
        while (FindNextFileW(find, &data));
        FindClose(find);
    }
    return count;
}

TEST_F(MainView, ZipPacksTheCurrentFolderAndUnzipRestoresTheFocusedArchive)
{
    RecordMessagesAndDialogs();
    const std::wstring folder = Folder(L"pack");
    const Bytes first = RandomBytes(3000, 1), second = RandomBytes(10, 2);
    WriteFileBytes(folder + L"\\first.bin", first);
    WriteFileBytes(folder + L"\\second.bin", second);
    Show(folder);
    const int temporaries = TemporaryArchives();

    Command(ID_ZIP_FOLDER);
    EXPECT_TRUE(boxes.empty()) << Utf8(static_cast<LPCWSTR>(boxes.front()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((folder + L"\\first.bin").c_str()));
    EXPECT_EQ(temporaries, TemporaryArchives()) << "the temporary archive is gone";
    List().Refresh();
    ASSERT_TRUE(Listed(folder + L"\\compressed.zip"));

    Command(ID_UNZIP_FOLDER);   // no focused item: nothing
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((folder + L"\\first.bin").c_str()));
    for (int i = 0; i < List().GetItemCount(); ++i) {
        CString path;
        List().GetItemPath(path, i);
        if (path.Right(14) == L"compressed.zip")
            List().SetItemState(i, LVIS_FOCUSED, LVIS_FOCUSED);
    }
    Command(ID_UNZIP_FOLDER);
    EXPECT_EQ(first, ReadFileBytes(folder + L"\\first.bin"));
    EXPECT_EQ(second, ReadFileBytes(folder + L"\\second.bin"));

    // A refused drive root leaves no temporary file behind either.
    Show(L"C:\\");
    Command(ID_ZIP_FOLDER);
    EXPECT_EQ(std::vector<CString>{L"For security reasons adding root folder into single protected archive is forbidden"},
              boxes);
    EXPECT_EQ(temporaries, TemporaryArchives());
}

// On a drive that fills up the new archive cannot be copied into the folder: it stays in
// the temporary folder, where the message says it is kept, and it is complete.
TEST_F(MainView, AFullDriveKeepsTheNewArchiveWhereTheMessageSays)
{
    CSmallDrive drive(1024 * 1024);
    if (!drive.Ready())
        GTEST_SKIP() << drive.Why();
    RecordMessagesAndDialogs();
    const std::wstring folder = drive.Root() + L"\\backup";
    CreateDirectoryW(folder.c_str(), nullptr);
    const Bytes data = RandomBytes(300000, 3);
    WriteFileBytes(folder + L"\\a.bin", data);
    // Random bytes do not deflate: the archive needs more than is left.
    drive.FillLeaving(200000);
    Show(folder);

    Command(ID_ZIP_FOLDER);
    ASSERT_EQ(1u, boxes.size());
    const std::wstring message = static_cast<LPCWSTR>(boxes[0]);
    const std::wstring kept = L"The new archive is kept at: ";
    const size_t at = message.find(kept);
    ASSERT_NE(std::wstring::npos, at) << Utf8(message);
    const std::wstring archive = message.substr(at + kept.size());
    HostToolResult test = RunHostTool({"unzip", "-tq", HostPath(archive)});
    EXPECT_EQ(0, test.exitCode) << Utf8(archive) << test.out << test.err;
    EXPECT_EQ(data, ReadFileBytes(folder + L"\\a.bin"));
    DeleteFileW(archive.c_str());
}

TEST_F(MainView, DeleteFromTheListAsksFirstAndRemovesOnlyOnYes)
{
    const std::wstring folder = Folder(L"del");
    const std::wstring file = folder + L"\\enc.bin", sub = Folder(L"del\\inner");
    WriteFileBytes(file, {1, 2});
    WriteFileBytes(sub + L"\\x.txt", {3});
    int answer = IDNO;
    std::vector<CString> questions;
    AfxSetMessageBoxHandler([&](HWND, const CString& text, const CString&, UINT type) {
        questions.push_back(text);
        EXPECT_EQ(static_cast<UINT>(MB_YESNO), type & 0xF);
        return answer;
    });
    auto deletePath = [&](const std::wstring& path) {
        List().m_contextPath = path.c_str();
        view->SendMessage(WM_LIST_COMMAND, 32794);
    };
    deletePath(file);
    EXPECT_EQ(CString(L"Delete the Encrypted file?\n") + file.c_str(), questions.back());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(file.c_str()));
    answer = IDYES;
    deletePath(file);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(file.c_str()));
    deletePath(sub);
    EXPECT_EQ(CString(L"Delete the Encrypted Directory with everything inside?\n") + sub.c_str(), questions.back());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(sub.c_str()));

    // Without a context path nothing is asked.
    const size_t asked = questions.size();
    deletePath(L"");
    EXPECT_EQ(asked, questions.size());
}

// The wipe timer overwrites and deletes the last opened copy, and keeps looking while
// the program runs: the copy made again under that name (its program saved it) goes
// again, overwritten too, and the program ends without naming it as a copy it could not
// overwrite. A Linux process that holds the copy open sees what the wipe wrote.
TEST_F(MainView, TheWipeTimerOverwritesAndDeletesTheTemporaryFileWheneverItIsThere)
{
    const std::wstring folder = Folder(L"temp");
    wchar_t old[MAX_PATH] = {};
    GetEnvironmentVariableW(L"TMP", old, MAX_PATH);
    SetEnvironmentVariableW(L"TMP", folder.c_str());
    const std::wstring temp = folder + L"\\ENC1.tmp";
    const Bytes plain = RandomBytes(70000, 3);
    WriteFileBytes(temp, plain);
    auto seen = std::make_unique<CLinuxHolder>(temp, root);
    view->m_fileToWipe = temp.c_str();
    view->SetTimer(CParvettoView::kWipeTimer, 10);
    EXPECT_TRUE(PumpUntil([&] { return GetFileAttributesW(temp.c_str()) == INVALID_FILE_ATTRIBUTES; }));
    const Bytes left = seen->Read();
    EXPECT_EQ(plain.size(), left.size());
    EXPECT_NE(plain, left);
    EXPECT_EQ(CString(temp.c_str()), view->m_fileToWipe) << "the name is kept";

    WriteFileBytes(temp, plain);
    seen = std::make_unique<CLinuxHolder>(temp, root);
    EXPECT_TRUE(PumpUntil([&] { return GetFileAttributesW(temp.c_str()) == INVALID_FILE_ATTRIBUTES; },
                          CParvettoView::kWipeWatch + 3000));
    EXPECT_NE(plain, seen->Read());
    // The program ends without a word of it.
    std::vector<CString> boxes;
    AfxSetMessageBoxHandler([&boxes](HWND, const CString& text, const CString&, UINT) {
        boxes.push_back(text);
        return IDOK;
    });
    Stop();
    AfxSetMessageBoxHandler(nullptr);
    EXPECT_TRUE(boxes.empty());
    SetEnvironmentVariableW(L"TMP", *old ? old : nullptr);
    Start();
}

TEST_F(MainView, TheAddressBoxShowsATypedPathAndRefusesOneThatIsNotThere)
{
    const std::wstring a = Folder(L"a"), b = Folder(L"b");
    const std::wstring file = b + L"\\inside.txt";
    WriteFileBytes(file, {'x'});
    Show(a);
    RecordMessagesAndDialogs();
    CAddressBox& box = frame->GetAddressBox();
    const int entries = box.GetCount();
    auto enter = [&](const std::wstring& text) {
        box.GetEditCtrl()->SetWindowText(text.c_str());
        frame->SendMessage(WM_COMMAND, IDOK);
    };
    auto shown = [&] {
        CString text;
        box.GetEditCtrl()->GetWindowText(text);
        return text;
    };

    enter(b);
    EXPECT_EQ(CString(b.c_str()), Current());
    EXPECT_EQ(CString(b.c_str()), shown());
    EXPECT_EQ(entries + 1, box.GetCount()) << "a folder that was shown joins the box's list";
    // A file: its folder, with the file selected.
    Show(a);
    enter(L"  \"" + file + L"\"");
    EXPECT_EQ(CString(b.c_str()), Current());
    EXPECT_EQ(std::vector<CString>{CString(file.c_str())}, Selected());
    EXPECT_TRUE(boxes.empty());

    Show(a);
    const int before = box.GetCount();
    for (const std::wstring& wrong : {root + L"\\no such folder", std::wstring(L"b"), std::wstring(L"Z:\\\x01")}) {
        SCOPED_TRACE(Utf8(wrong));
        boxes.clear();
        enter(wrong);
        EXPECT_EQ(CString(a.c_str()), Current()) << "the list stays where it was";
        EXPECT_EQ(CString(a.c_str()), shown()) << "the box shows it again";
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ(CString(L"Cannot find \"") + wrong.c_str() + L"\". Check the spelling and try again.", boxes[0]);
        EXPECT_EQ(before, box.GetCount());
    }

    // Choosing the entry from the drop-down shows it as well.
    box.SetCurSel(entries);
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(AFX_IDW_STATUS_BAR, CBN_SELENDOK), reinterpret_cast<LPARAM>(box.m_hWnd));
    EXPECT_EQ(CString(b.c_str()), Current());
}

TEST_F(MainView, RecycleBinNotificationsRefreshTheListWhereItIs)
{
    const std::wstring a = Folder(L"a");
    Show(a);
    // Only the notification may refresh the list here.
    view->StopFolderWatch();
    const std::wstring file = a + L"\\new.txt";
    WriteFileBytes(file, {'x'});
    auto idle = [&] { view->SendMessage(WM_IDLEUPDATECMDUI, TRUE); };
    idle();
    EXPECT_FALSE(Listed(file));
    CFolderBar& bar = frame->GetFolderBar();
    for (LPARAM event : {LPARAM(SHCNE_UPDATEITEM), LPARAM(SHCNE_FREESPACE), LPARAM(SHCNE_ATTRIBUTES)}) {
        SCOPED_TRACE(event);
        if (Listed(file))
            DeleteFileW(file.c_str());
        else
            WriteFileBytes(file, {'x'});
        const bool expected = !Listed(file);
        EXPECT_EQ(1, bar.SendMessage(g_recycleBinNotifyMsg, 0, event));
        idle();
        EXPECT_EQ(expected, Listed(file));
        EXPECT_EQ(CString(a.c_str()), Current()) << "the list keeps its folder";
    }
}

TEST_F(MainView, DecryptFolderToIsEnabledAndMoveOrCopyToOnlyShowTheChosenFolder)
{
    RecordMessagesAndDialogs();
    EXPECT_TRUE(State(ID_DECRYPT_FOLDER_TO).first);
    Command(ID_DECRYPT_FOLDER_TO);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(dialogs.empty());

    const std::wstring a = Folder(L"a");
    Show(a);
    std::vector<CString> titles, starts;
    BOOL choose = TRUE;
    AfxSetBrowseForFolderHandler([&](CString& folder, const CString& title, const CString& initial) {
        titles.push_back(title);
        starts.push_back(initial);
        folder = L"C:\\target";
        return choose;
    });
    Command(ID_MOVE_TO);
    Command(ID_COPY_TO);
    choose = FALSE;
    Command(ID_COPY_TO);
    EXPECT_EQ((std::vector<CString>{L"Move the selected item(s) to the folder:", L"Copy the selected item(s) to the folder:",
                                    L"Copy the selected item(s) to the folder:"}),
              titles);
    EXPECT_EQ(CString(a.c_str()), starts[0]);
    EXPECT_EQ((std::vector<CString>{L"The selected path is: C:\\target", L"The selected path is: C:\\target"}), boxes);
}

} // namespace
