// The name cache of item lists and the folder tree: deciphered folder names, finding a
// folder by the names of its ancestors, re-enumerating the selected folder, and the
// tree following the list.
#include "app/shell/PidlNameCache.h"
#include "tests/app/ShellTestSupport.h"
#include "tests/support/HostTool.h"
#include "tests/support/TestFiles.h"

namespace {

// An item list of identifiers holding the given bytes.
Bytes MakeItemList(const std::vector<Bytes>& ids)
{
    Bytes list;
    for (const Bytes& id : ids) {
        USHORT count = static_cast<USHORT>(id.size() + 2);
        list.push_back(static_cast<BYTE>(count));
        list.push_back(static_cast<BYTE>(count >> 8));
        list.insert(list.end(), id.begin(), id.end());
    }
    list.push_back(0);
    list.push_back(0);
    return list;
}

LPCITEMIDLIST AsList(const Bytes& bytes)
{
    return reinterpret_cast<LPCITEMIDLIST>(bytes.data());
}

} // namespace

TEST(PidlNameCache, ItemListsCompareByTheirBytes)
{
    Bytes empty = MakeItemList({});
    Bytes one = MakeItemList({{1, 2, 3}});
    Bytes two = MakeItemList({{1, 2, 3}, {4}});
    Bytes otherByte = MakeItemList({{1, 2, 9}, {4}});
    // The bytes after the terminator never count.
    Bytes oneWithTail = one;
    oneWithTail.insert(oneWithTail.end(), {7, 7});
    EXPECT_EQ(0u, CPidlNameCache::ItemListSize(nullptr));
    EXPECT_EQ(0u, CPidlNameCache::ItemListSize(AsList(empty)));
    EXPECT_EQ(7u, CPidlNameCache::ItemListSize(AsList(one)));
    EXPECT_EQ(10u, CPidlNameCache::ItemListSize(AsList(two)));

    struct Case {
        const Bytes* a;
        const Bytes* b;
        bool same;
    } cases[] = {
        {&one, &one, true},          {&one, &oneWithTail, true}, {&one, &two, false},
        {&two, &otherByte, false},   {&empty, &empty, false},    {&one, nullptr, false},
    };
    for (const Case& c : cases) {
        LPCITEMIDLIST b = c.b ? AsList(*c.b) : nullptr;
        EXPECT_EQ(c.same, CPidlNameCache::SameItemList(AsList(*c.a), b));
    }
}

TEST(PidlNameCache, FindsSetsAndFallsBackToTheShell)
{
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    Bytes first = MakeItemList({{'a', 0}});
    Bytes second = MakeItemList({{'b', 0}});
    {
        CPidlNameCache cache;
        EXPECT_EQ(CString(), cache.Find(AsList(first)));
        cache.Add(AsList(first), L"Erste");
        cache.SetName(AsList(second), L"zweite");
        cache.SetName(AsList(first), L"First");
        EXPECT_EQ(2, cache.GetCount());
        EXPECT_EQ(CString(L"First"), cache.Find(AsList(first)));
        EXPECT_EQ(CString(L"zweite"), cache.GetName(AsList(second)));
        EXPECT_EQ(CString(L"???"), cache.GetName(nullptr)) << "no name from the shell: nothing cached";
        EXPECT_EQ(2, cache.GetCount());

        // A real folder's name comes from the shell once and is then cached; an entry
        // with an empty name takes the shell's name instead of growing the cache.
        std::wstring folder = TestFolder() + L"\\Ordner ñ 名前";
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        CShellManager manager;
        LPITEMIDLIST pidl = nullptr;
        ASSERT_TRUE(SUCCEEDED(manager.ItemFromPath(folder.c_str(), pidl)));
        cache.Add(pidl, L"");
        EXPECT_EQ(CString(L"Ordner ñ 名前"), cache.GetName(pidl));
        EXPECT_EQ(CString(L"Ordner ñ 名前"), cache.GetName(pidl));
        EXPECT_EQ(3, cache.GetCount());
        manager.FreeItem(pidl);
    }
    OleUninitialize();
}

TEST_F(ShellTest, TreeFindsAFolderThroughItsAncestorsAndDecipheresNames)
{
    std::wstring encrypted;
    {
        UsePassword(L"tree password");
        encrypted = AddEncryptedFolder(m_root, L"Geheim 秘密");
        UsePassword(L"");
    }
    std::wstring cipherName = encrypted.substr(encrypted.rfind(L'\\') + 1);
    ASSERT_TRUE(CreateDirectoryW((m_root + L"\\open").c_str(), nullptr));

    auto children = [&] {
        std::vector<std::wstring> texts;
        for (HTREEITEM h = m_tree.GetChildItem(m_tree.GetSelectedItem()); h; h = m_tree.GetNextSiblingItem(h))
            texts.emplace_back(m_tree.GetItemText(h).GetString());
        return texts;
    };
    ASSERT_EQ(1, m_tree.SelectPidlByName(ItemList(m_root), TRUE));
    std::wstring leaf = m_root.substr(m_root.rfind(L'\\') + 1);
    EXPECT_EQ(leaf, m_tree.GetItemText(m_tree.GetSelectedItem()).GetString());
    EXPECT_EQ((std::vector<std::wstring>{cipherName, L"open"}), children()) << "without the key";
    EXPECT_EQ(0, m_host.Count(AFX_WM_CHANGE_CURRENT_FOLDER)) << "selecting by name does not move the list";

    // With the key, after a refresh of the selected folder, the name shows deciphered;
    // a folder made in the meantime appears as well.
    UsePassword(L"tree password");
    ASSERT_TRUE(CreateDirectoryW((m_root + L"\\later").c_str(), nullptr));
    EXPECT_EQ(2u, children().size()) << "children stay until refreshed";
    HTREEITEM rootItem = m_tree.GetSelectedItem();
    EXPECT_EQ(0, m_tree.SelectPidlByName(ItemList(m_root + L"\\later"), TRUE)) << "a level without a match";
    EXPECT_EQ(rootItem, m_tree.GetSelectedItem());
    m_tree.RefreshSelected();
    EXPECT_EQ(nullptr, m_tree.GetChildItem(m_tree.GetSelectedItem()));
    EXPECT_TRUE(m_tree.ItemHasChildren(m_tree.GetSelectedItem())) << "it can still be opened";
    m_tree.Expand(m_tree.GetSelectedItem(), TVE_EXPAND);
    EXPECT_EQ((std::vector<std::wstring>{cipherName, L"later", L"open"}).size(), children().size());
    for (const wchar_t* name : {L"Geheim 秘密*", L"later", L"open"})
        EXPECT_NE(children().end(), std::find(children().begin(), children().end(), name)) << Utf8(name);
    EXPECT_EQ(0, m_tree.SelectPidlByName(nullptr, TRUE));
}

TEST_F(ShellTest, TreeOrdersFoldersByTheirShownNamesAsTheListDoes)
{
    // On disk the encrypted folders' "{...}" names come before every plain name; shown,
    // they take their places among the plain folders, in any case.
    UsePassword(L"tree order");
    for (const wchar_t* name : {L"Echo", L"beta", L"delta"})
        AddEncryptedFolder(m_root, name);
    for (const wchar_t* name : {L"Charlie", L"apple"})
        ASSERT_TRUE(CreateDirectoryW((m_root + L"\\" + name).c_str(), nullptr));
    const std::vector<std::wstring> shown{L"apple", L"beta*", L"Charlie", L"delta*", L"Echo*"};

    ASSERT_EQ(1, m_tree.SelectPidlByName(ItemList(m_root), TRUE));
    std::vector<std::wstring> tree;
    for (HTREEITEM h = m_tree.GetChildItem(m_tree.GetSelectedItem()); h; h = m_tree.GetNextSiblingItem(h))
        tree.emplace_back(m_tree.GetItemText(h).GetString());
    EXPECT_EQ(shown, tree);
    ASSERT_EQ(S_OK, m_list.DisplayFolder(m_root.c_str()));
    EXPECT_EQ(shown, Column(0));
}

TEST_F(ShellTest, TreeMatchesNamesWithoutRegardToCase)
{
    // Linux folders may differ in case only (Wine itself would not make the second);
    // the first of them in the tree is chosen.
    HostToolResult made = RunHostTool({"mkdir", HostPath(m_root + L"\\Twin"), HostPath(m_root + L"\\twin")});
    ASSERT_EQ(0, made.exitCode) << made.err;
    ASSERT_EQ(1, m_tree.SelectPidlByName(ItemList(m_root), TRUE));
    HTREEITEM parent = m_tree.GetSelectedItem();
    HTREEITEM firstTwin = m_tree.GetChildItem(parent);
    ASSERT_NE(nullptr, firstTwin);
    ASSERT_NE(nullptr, m_tree.GetNextSiblingItem(firstTwin)) << "both folders are listed";
    for (const wchar_t* name : {L"\\Twin", L"\\twin"}) {
        ASSERT_EQ(1, m_tree.SelectPidlByName(ItemList(m_root + name), FALSE));
        EXPECT_EQ(firstTwin, m_tree.GetSelectedItem()) << Utf8(name);
    }
}

TEST_F(ShellTest, TreeFollowsTheListAndTheListFeedsItsNames)
{
    std::wstring child = m_root + L"\\child";
    ASSERT_TRUE(CreateDirectoryW(child.c_str(), nullptr));
    ASSERT_EQ(S_OK, m_list.DisplayFolder(m_root.c_str()));
    // The list's own item list of the row: a path parsed again later could differ, since an
    // item list carries the dates of every folder on the way, and a busy parent folder
    // (a temporary folder, say) changes its date at any moment.
    int row = Row(L"child");
    ASSERT_GE(row, 0);
    auto* pItem = reinterpret_cast<LPAFX_SHELLITEMINFO>(m_list.GetItemData(row));
    ASSERT_NE(nullptr, pItem);
    EXPECT_EQ(CString(L"child"), m_tree.GetNameCache().Find(pItem->pidlFQ)) << "the list's folder names";
    std::wstring leaf = m_root.substr(m_root.rfind(L'\\') + 1);
    EXPECT_EQ(leaf, m_tree.GetItemText(m_tree.GetSelectedItem()).GetString()) << "the tree selects the list's folder";

    // Selecting in the tree shows the folder in the list, and the list does not turn
    // round to select it again.
    m_tree.Expand(m_tree.GetSelectedItem(), TVE_EXPAND);
    HTREEITEM childItem = m_tree.GetChildItem(m_tree.GetSelectedItem());
    ASSERT_NE(nullptr, childItem);
    m_tree.SelectItem(childItem);
    CString current;
    ASSERT_TRUE(m_list.GetCurrentFolder(current));
    EXPECT_EQ(child, current.GetString());
    EXPECT_EQ(childItem, m_tree.GetSelectedItem());

    // A hidden tree pane is not followed.
    HTREEITEM selected = m_tree.GetSelectedItem();
    m_host.ShowWindow(SW_HIDE);
    ASSERT_EQ(S_OK, m_list.DisplayFolder(m_root.c_str()));
    EXPECT_EQ(selected, m_tree.GetSelectedItem());
}

TEST_F(ShellTest, TreeDrawsStarredNamesRedAndKeepsTheSelectionHighlighted)
{
    UsePassword(L"draw");
    AddEncryptedFolder(m_root, L"red");
    ASSERT_TRUE(CreateDirectoryW((m_root + L"\\plain").c_str(), nullptr));
    ASSERT_EQ(1, m_tree.SelectPidlByName(ItemList(m_root), TRUE));
    HTREEITEM selected = m_tree.GetSelectedItem();
    HTREEITEM plain = m_tree.GetChildItem(selected);   // by the names shown: "plain", "red*"
    HTREEITEM red = m_tree.GetNextSiblingItem(plain);
    ASSERT_EQ(CString(L"red*"), m_tree.GetItemText(red));

    auto draw = [&](DWORD stage, HTREEITEM item, LRESULT* result) {
        NMTVCUSTOMDRAW draw{};
        draw.nmcd.hdr = {m_tree.m_hWnd, 2, static_cast<UINT>(NM_CUSTOMDRAW)};
        draw.nmcd.dwDrawStage = stage;
        draw.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(item);
        draw.clrText = RGB(1, 2, 3);
        draw.clrTextBk = RGB(4, 5, 6);
        *result = m_host.SendMessage(WM_NOTIFY, 2, reinterpret_cast<LPARAM>(&draw));
        return std::make_pair(draw.clrText, draw.clrTextBk);
    };
    LRESULT result = 0;
    draw(CDDS_PREPAINT, nullptr, &result);
    EXPECT_EQ(CDRF_NOTIFYITEMDRAW, result);
    EXPECT_EQ(std::make_pair(RGB(205, 55, 55), RGB(4, 5, 6)), draw(CDDS_ITEMPREPAINT, red, &result));
    EXPECT_EQ(std::make_pair(RGB(1, 2, 3), RGB(4, 5, 6)), draw(CDDS_ITEMPREPAINT, plain, &result));
    EXPECT_EQ(std::make_pair(GetSysColor(COLOR_HIGHLIGHTTEXT), GetSysColor(COLOR_HIGHLIGHT)),
              draw(CDDS_ITEMPREPAINT, selected, &result));
    m_tree.SelectItem(red);
    EXPECT_EQ(std::make_pair(RGB(205, 55, 55), GetSysColor(COLOR_HIGHLIGHT)), draw(CDDS_ITEMPREPAINT, red, &result));
}
