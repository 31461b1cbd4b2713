// The job file lists: the folder listing's order and entries, the sortable arrays, and
// the find box's search by plain and stored original names.
#include "app/jobs/ParvettoDoc.h"
#include "core/FileCipher.h"
#include "core/FileKeys.h"
#include "tests/support/FileTree.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

struct Entry {
    std::wstring path;   // relative to the listed folder
    int isFolder;
    ULONGLONG size;
    bool operator==(const Entry& other) const
    {
        return path == other.path && isFolder == other.isFolder && size == other.size;
    }
};

void PrintTo(const Entry& e, std::ostream* os)
{
    *os << "{" << Utf8(e.path) << ", " << e.isFolder << ", " << e.size << "}";
}

std::vector<Entry> Entries(const CAddInfoList& list, const std::wstring& root)
{
    std::vector<Entry> entries;
    for (INT_PTR i = 0; i < list.GetSize(); ++i) {
        std::wstring path(list[i]->m_path.GetString());
        EXPECT_EQ(root + L"\\", path.substr(0, root.size() + 1));
        entries.push_back({path.substr(root.size() + 1), list[i]->m_bFolder, list[i]->m_size});
    }
    return entries;
}

const Tree kTree = {
    {L"b.txt", "bb"},
    {L"A.txt", "a"},
    {L"Z\\e.txt", "eeeee"},
    {L"y\\c.txt", "ccc"},
    {L"y\\inner\\d.txt", "dddd"},
    {L"y\\inner\\empty\\", ""},
};

TEST(FolderList, FilesFirstThenEachFolderWithItsContents)
{
    std::wstring root = TestFolder();
    MakeTree(root, kTree);
    CParvettoDoc doc;
    CAddInfoList list;
    EXPECT_TRUE(doc.ListFolder((root + L"\\\\").c_str(), list));
    const std::vector<Entry> expected = {
        {L"A.txt", 0, 1},
        {L"b.txt", 0, 2},
        {L"y", 1, 0},
        {L"y\\c.txt", 0, 3},
        {L"y\\inner", 1, 0},
        {L"y\\inner\\d.txt", 0, 4},
        {L"y\\inner\\empty", 1, 0},
        {L"Z", 1, 0},
        {L"Z\\e.txt", 0, 5},
    };
    EXPECT_EQ(expected, Entries(list, root));
    EXPECT_EQ(0, doc.m_unlistedFolders.GetSize());

    // Without sub-folders the folders are entries, their contents are not; a listing
    // appends to what the list holds.
    doc.m_bRecursive = 0;
    doc.AddFileToList((root + L"\\single").c_str(), list);
    doc.ListFolder(root.c_str(), list);
    std::vector<Entry> all = Entries(list, root);
    std::vector<Entry> flat(all.begin() + 9, all.end());
    const std::vector<Entry> expectedFlat = {
        {L"single", 0, 0}, {L"A.txt", 0, 1}, {L"b.txt", 0, 2}, {L"y", 1, 0}, {L"Z", 1, 0},
    };
    EXPECT_EQ(expectedFlat, flat);
}

TEST(FolderList, SizesBeyondFourGigabytesAreKept)
{
    std::wstring root = TestFolder();
    const ULONGLONG size = (5ull << 30) + 3;
    HANDLE file = CreateFileW((root + L"\\big.bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    // A sparse file: the length is set, no data is written.
    EXPECT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file));
    CloseHandle(file);

    CParvettoDoc doc;
    CAddInfoList list;
    doc.ListFolder(root.c_str(), list);
    ASSERT_EQ(1, list.GetSize());
    EXPECT_EQ(size, list[0]->m_size);
}

TEST(FolderList, AFolderThatCannotBeListedIsReported)
{
    std::wstring root = TestFolder();
    CParvettoDoc doc;
    CAddInfoList list;
    std::wstring missing = root + L"\\missing";
    EXPECT_FALSE(doc.ListFolder(missing.c_str(), list));
    EXPECT_EQ(0, list.GetSize());
    ASSERT_EQ(1, doc.m_unlistedFolders.GetSize());
    EXPECT_EQ(CString(missing.c_str()), doc.m_unlistedFolders[0]);
}

TEST(FolderList, FolderLinksAreListedButNotEntered)
{
    std::wstring root = TestFolder();
    MakeTree(root, {{L"tree\\a.txt", "a"}, {L"elsewhere\\secret.txt", "s"}});
    ASSERT_TRUE(MakeFolderLink(root + L"\\tree\\link", root + L"\\elsewhere"));
    CParvettoDoc doc;
    CAddInfoList list;
    EXPECT_TRUE(doc.ListFolder((root + L"\\tree").c_str(), list));
    const std::vector<Entry> expected = {{L"a.txt", 0, 1}, {L"link", 1, 0}};
    EXPECT_EQ(expected, Entries(list, root + L"\\tree"));
}

// Counts the items alive, to see who deletes them.
struct CCounted : CAddInfo {
    explicit CCounted(const wchar_t* path, bool folder = false) : CAddInfo(path, folder, 0) { ++s_alive; }
    ~CCounted() override { --s_alive; }
    static inline int s_alive = 0;
};

TEST(SortableArray, SortsFoldersFirstThenByPathInAnyCase)
{
    std::vector<std::pair<const wchar_t*, bool>> items = {
        {L"c:\\b", false}, {L"C:\\a", false}, {L"c:\\Y", true}, {L"c:\\x", true}, {L"C:\\B2", false},
        {L"c:\\d", false}, {L"c:\\c", true}, {L"C:\\A1", false}, {L"c:\\e", false}, {L"c:\\f", false},
        {L"c:\\g", false}, {L"c:\\h", false}, {L"c:\\I", false}, {L"c:\\j", false}, {L"c:\\k", true},
    };
    std::mt19937 random(7);
    for (size_t n : {0u, 1u, 2u, 5u, 15u}) {
        for (int round = 0; round < 20; ++round) {
            std::shuffle(items.begin(), items.end(), random);
            CAddInfoList list;
            list.SetCompareFunction(&CompareAddInfo, 0);
            for (size_t i = 0; i < n; ++i)
                list.Add(new CAddInfo(items[i].first, items[i].second, 0));
            list.Sort();
            for (INT_PTR i = 1; i < list.GetSize(); ++i)
                ASSERT_LT(CompareAddInfo(list[i - 1], list[i], 0), 0) << n << " items, at " << i;
        }
    }
    CAddInfo folder(L"z", true, 0), file(L"a", false, 0);
    EXPECT_LT(CompareAddInfo(&folder, &file, 0), 0) << "a folder before a file";
    EXPECT_GT(CompareAddInfo(&file, &folder, 0), 0);
}

TEST(SortableArray, DeletesItsItemsOnlyWhileItOwnsThem)
{
    {
        CAddInfoList owning;
        owning.Add(new CCounted(L"a"));
        owning.Add(nullptr);
        owning.Add(new CCounted(L"b"));
    }
    EXPECT_EQ(0, CCounted::s_alive);
    CCounted kept(L"kept");
    {
        CAddInfoList borrowing;
        borrowing.m_bOwnsItems = FALSE;
        borrowing.Add(&kept);
    }
    EXPECT_EQ(1, CCounted::s_alive);
}

class Search : public testing::Test {
protected:
    void TearDown() override
    {
        SetNameKeyFromPassword(L"");
        ClearFileKey();
    }
    static void SetKey(const wchar_t* password)
    {
        SetNameKeyFromPassword(password);
        if (*password)
            SetFileKeyFromHash(g_nameKey);
        else
            ClearFileKey();
    }
    static std::vector<std::wstring> Hits(const std::wstring& folder, const wchar_t* text)
    {
        CParvettoDoc doc;
        CStringArray hits;
        doc.SearchFolder(folder.c_str(), text, hits);
        std::vector<std::wstring> found;
        for (INT_PTR i = 0; i < hits.GetSize(); ++i)
            found.push_back(hits[i].GetString());
        return found;
    }
};

TEST_F(Search, FindsStoredNamesOnlyWhileAKeyIsSet)
{
    std::wstring root = TestFolder();
    MakeTree(root, {
        {L"plain\\Report-old.txt", "r"},
        {L"plain\\other.txt", "o"},
        {L"plain\\sub\\MY REPORTS.csv", "m"},
        {L"source\\report.docx", "the report"},
    });
    SetKey(L"password");
    CFileCipher cipher;
    CString stored;
    std::wstring folder = root + L"\\plain";
    std::wstring encrypted = folder + L"\\" + CFileCipher::MakeRandomName().GetString();
    std::wstring source = root + L"\\source\\report.docx";
    ASSERT_EQ(0, cipher.ProcessFile(source.c_str(), encrypted.c_str(), 0, stored, nullptr, TRUE));

    // Listing order: the folder's own files sorted (an encrypted name begins with a
    // hexadecimal digit), then the sub-folder's.
    const std::wstring plainHit = folder + L"\\Report-old.txt", subHit = folder + L"\\sub\\MY REPORTS.csv";
    EXPECT_EQ((std::vector<std::wstring>{encrypted, plainHit, subHit}), Hits(folder, L"RePort"));

    SetKey(L"");
    EXPECT_EQ((std::vector<std::wstring>{plainHit, subHit}), Hits(folder, L"report"))
        << "without a key the encrypted file is known by its own name only";
    SetKey(L"another password");
    EXPECT_EQ((std::vector<std::wstring>{plainHit, subHit}), Hits(folder, L"report"))
        << "a wrong key reads no stored name";
}

} // namespace
