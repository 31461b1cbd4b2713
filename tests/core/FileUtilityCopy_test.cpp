#include "core/FileUtility.h"

#include "framework/base/FileBeside.h"
#include "tests/support/FileTree.h"
#include "tests/support/SmallDrive.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

namespace {

// Reaches the working operations under the public ones.
class FileUtilityProbe : public CFileUtility {
public:
    using CFileUtility::CopyOrMoveOrThrow;
    using CFileUtility::MakeCopyName;
};

const Tree kSource = {{L"a.txt", "a"}, {L"sub\\b.txt", "b"}, {L"sub\\deep\\c.txt", "c"}, {L"empty\\", ""}};

// `tree` as it appears below the folder `prefix`.
Tree Under(const std::wstring& prefix, const Tree& tree)
{
    Tree out{{prefix + L"\\", ""}};
    for (const auto& [path, content] : tree) {
        out[prefix + L"\\" + path] = content;
        for (size_t cut = path.find(L'\\'); cut != std::wstring::npos; cut = path.find(L'\\', cut + 1))
            out[prefix + L"\\" + path.substr(0, cut + 1)];
    }
    return out;
}

Tree Merge(Tree a, const Tree& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

TEST(CFileUtility, MakeCopyNameCountsUpTheSeries)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* copy;
    } cases[] = {
        {L"C:\\d\\a.txt", L"C:\\d\\Copy of a.txt"},
        {L"C:\\d\\Copy of a.txt", L"C:\\d\\Copy (1) of a.txt"},
        {L"C:\\d\\Copy (1) of a.txt", L"C:\\d\\Copy (2) of a.txt"},
        {L"C:\\d\\Copy (9) of a.txt", L"C:\\d\\Copy (10) of a.txt"},
        {L"C:\\d\\Copy (10) of a", L"C:\\d\\Copy (11) of a"},
        {L"C:\\d.x\\noext", L"C:\\d.x\\Copy of noext"},
        {L"C:\\d\\a.b.c", L"C:\\d\\Copy of a.b.c"},
        {L"C:\\d\\Copy of a(b.txt", L"C:\\d\\Copy of Copy of a(b.txt"},
        {L"C:a.txt", L"C:Copy of a.txt"},
        {L"a.txt", L"Copy of a.txt"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.copy, FileUtilityProbe::MakeCopyName(c.path).GetString()) << Utf8(c.path);
}

TEST(CFileUtility, CopyingAFileIntoAFolderOrOntoAFile)
{
    std::wstring dir = TestFolder();
    MakeTree(dir, {{L"a.txt", "new"}, {L"to\\a.txt", "old"}, {L"to\\Copy of a.txt", "1"}, {L"to\\Copy (1) of a.txt", "2"},
                   {L"b.txt", "b"}, {L"other.txt", "other"}});
    CFileUtility util;
    util.m_bOverwrite = 0;
    // Without overwriting, the copy takes the first free name of the series.
    EXPECT_TRUE(util.CopyOrMove((dir + L"\\a.txt").c_str(), (dir + L"\\to").c_str()));
    EXPECT_EQ("new", ReadTree(dir)[L"to\\Copy (2) of a.txt"]);
    EXPECT_EQ("old", ReadTree(dir)[L"to\\a.txt"]);
    EXPECT_TRUE(util.CopyOrMove((dir + L"\\b.txt").c_str(), (dir + L"\\other.txt").c_str()));
    EXPECT_EQ("b", ReadTree(dir)[L"Copy of other.txt"]);
    EXPECT_EQ("other", ReadTree(dir)[L"other.txt"]);

    util.m_bOverwrite = 1;
    EXPECT_TRUE(util.CopyOrMove((dir + L"\\a.txt").c_str(), (dir + L"\\to\\").c_str()));
    EXPECT_EQ("new", ReadTree(dir)[L"to\\a.txt"]);
    EXPECT_TRUE(util.CopyOrMove((dir + L"\\b.txt").c_str(), (dir + L"\\other.txt").c_str()));
    EXPECT_EQ("b", ReadTree(dir)[L"other.txt"]);
}

// A copy put in place has the source's attributes, which Windows gives a copy and Wine
// does not: read-only (every file of a CD), hidden, system, whatever attributes an older
// file under the target's name had. Nothing else is left beside it, and the source keeps
// its own. A read-only older file is never replaced, on any system.
TEST(CFileUtility, ACopyPutInPlaceHasTheSourcesAttributes)
{
    const struct {
        const char* name;
        DWORD source;   // the source's attributes
        DWORD older;    // an older file's under the target's name; INVALID_FILE_ATTRIBUTES: none
        bool placed;
    } cases[] = {
        {"read-only", FILE_ATTRIBUTE_READONLY, INVALID_FILE_ATTRIBUTES, true},
        {"hidden", FILE_ATTRIBUTE_HIDDEN, INVALID_FILE_ATTRIBUTES, true},
        {"system", FILE_ATTRIBUTE_SYSTEM, INVALID_FILE_ATTRIBUTES, true},
        {"read-only and hidden over a plain file", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, 0, true},
        {"plain over a hidden file", 0, FILE_ATTRIBUTE_HIDDEN, true},
        {"over a read-only file", 0, FILE_ATTRIBUTE_READONLY, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring dir = TestFolder(), source = dir + L"\\a.txt", target = dir + L"\\to\\a.txt";
        MakeTree(dir, {{L"a.txt", "copy"}, {L"to\\", ""}});
        if (c.older != INVALID_FILE_ATTRIBUTES) {
            MakeTree(dir, {{L"to\\a.txt", "older"}});
            ASSERT_TRUE(SetFileAttributesW(target.c_str(), c.older ? c.older : FILE_ATTRIBUTE_NORMAL));
        }
        ASSERT_TRUE(SetFileAttributesW(source.c_str(), c.source ? c.source : FILE_ATTRIBUTE_NORMAL));

        EXPECT_EQ(c.placed, CFileUtility::CopyIntoPlace(source.c_str(), target.c_str(), true));
        EXPECT_EQ(std::vector<std::wstring>{target}, FilesIn(dir + L"\\to"));
        EXPECT_EQ(c.placed ? "copy" : "older", ReadTree(dir)[L"to\\a.txt"]);
        EXPECT_EQ(c.placed ? c.source : c.older, GetFileAttributesW(target.c_str()) & kKeptFileAttributes);
        EXPECT_EQ(c.source, GetFileAttributesW(source.c_str()) & kKeptFileAttributes);
    }
}

// A copy onto a drive that fills up fails and leaves the drive as it was: an older file
// under the target's name keeps its bytes, and no partial copy stays behind under any
// name.
TEST(CFileUtility, ACopyOntoAFullDriveLeavesTheOlderFile)
{
    CSmallDrive drive(256 * 1024);
    if (!drive.Ready())
        GTEST_SKIP() << drive.Why();
    const std::wstring dir = TestFolder(), to = drive.Root() + L"\\to";
    const Bytes big = RandomBytes(600000, 3);
    WriteFileBytes(dir + L"\\a.txt", big);
    const Tree before = {{L"a.txt", std::string(50000, 'o')}};
    for (BYTE overwrite : {1, 0}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "new name");
        CreateDirectoryW(to.c_str(), nullptr);
        MakeTree(to, before);
        CFileUtility util;
        util.m_bOverwrite = overwrite;
        EXPECT_FALSE(util.CopyOrMove((dir + L"\\a.txt").c_str(), to.c_str()));
        EXPECT_NE(0u, util.m_errorCode);
        const Tree after = ReadTree(to);
        EXPECT_TRUE(before == after) << after.size() << " files";
    }
}

TEST(CFileUtility, CopyingAFolderTree)
{
    // "src2" contains "src" but is a sibling: nothing limits the depth there either.
    for (const wchar_t* to : {L"to", L"src2"}) {
        SCOPED_TRACE(Utf8(to));
        std::wstring dir = TestFolder(), target = dir + L"\\" + to;
        MakeTree(dir, Merge(Under(L"src", kSource), {{to + std::wstring(L"\\"), ""}}));
        const Tree copied = Merge(Under(L"src", kSource), Under(to, Under(L"src", kSource)));
        CFileUtility util;
        EXPECT_TRUE(util.CopyOrMove((dir + L"\\src").c_str(), target.c_str()));
        EXPECT_EQ(copied, ReadTree(dir));
        EXPECT_EQ(-1, util.m_depthLimit);
        // Again into the same place: the files are replaced, the folders reused.
        EXPECT_TRUE(util.CopyOrMove((dir + L"\\src\\").c_str(), (target + L"\\").c_str()));
        EXPECT_EQ(copied, ReadTree(dir));
    }
}

TEST(CFileUtility, FolderCopiesThatMeetThemselvesOrCannotBeMade)
{
    struct Case {
        const char* name;
        std::wstring source, target;  // below the test folder; an empty target is the folder
        bool upperTarget;               // the target written in capitals
        bool ok;
        std::wstring error;  // expected error text, relative paths filled in below
        Tree added;          // what the copy adds to the folder
    } cases[] = {
        {"into its own parent", L"src", L"", false, true, L"", {}},
        {"into its own parent, trailing backslashes", L"src\\", L"\\", false, true, L"", {}},
        {"into its own parent, other case", L"src", L"", true, true, L"", {}},
        // A folder copied into itself copies its files and stops there.
        {"into itself", L"src", L"src", false, true, L"", {{L"src\\src\\", ""}, {L"src\\src\\a.txt", "a"}}},
        {"into its own subfolder", L"src", L"src\\sub", false, true, L"",
         {{L"src\\sub\\src\\", ""}, {L"src\\sub\\src\\a.txt", "a"}, {L"src\\sub\\src\\sub\\", ""}, {L"src\\sub\\src\\sub\\b.txt", "b"}}},
        {"into its own subfolder, other case", L"src", L"src\\sub", true, true, L"",
         {{L"src\\sub\\src\\", ""}, {L"src\\sub\\src\\a.txt", "a"}, {L"src\\sub\\src\\sub\\", ""}, {L"src\\sub\\src\\sub\\b.txt", "b"}}},
        {"onto a file", L"src", L"file.txt", false, false, L"Wrong operation", {}},
        {"missing source", L"none", L"", false, false, L"\\none not found", {}},
        {"missing target", L"src", L"none", false, false, L"\\none not found", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring dir = TestFolder();
        Tree before = Merge(Under(L"src", Tree{{L"a.txt", "a"}, {L"sub\\b.txt", "b"}, {L"sub\\deep\\c.txt", "c"}}),
                            {{L"file.txt", "f"}});
        MakeTree(dir, before);
        CFileUtility util;
        std::wstring target = dir + (c.target.empty() || c.target[0] == L'\\' ? L"" : L"\\") + c.target;
        if (c.upperTarget)
            CharUpperW(target.data());
        EXPECT_EQ(c.ok, util.CopyOrMove((dir + L"\\" + c.source).c_str(), target.c_str()));
        EXPECT_EQ(Merge(before, c.added), ReadTree(dir));
        if (!c.ok) {
            std::wstring text = c.error[0] == L'\\' ? dir + c.error : c.error;
            EXPECT_STREQ(text.c_str(), util.m_errorText.GetString());
            EXPECT_EQ(0u, util.m_errorCode);
        }
        EXPECT_EQ(-1, util.m_depthLimit);
    }
}

TEST(CFileUtility, MovingATreeMovesItsFilesAndLeavesItsFolders)
{
    std::wstring dir = TestFolder();
    MakeTree(dir, Merge(Under(L"src", kSource), {{L"to\\", ""}}));
    FileUtilityProbe util;
    util.CopyOrMoveOrThrow((dir + L"\\src").c_str(), (dir + L"\\to").c_str(), true);
    EXPECT_EQ(Merge(Under(L"src", {{L"sub\\deep\\", ""}, {L"empty\\", ""}}), Under(L"to", Under(L"src", kSource))),
              ReadTree(dir));
}

TEST(CFileUtility, CopyingATreeDoesNotEnterAFolderLink)
{
    std::wstring dir = TestFolder();
    MakeTree(dir, {{L"outside\\o.txt", "o"}, {L"src\\a.txt", "a"}, {L"to\\", ""}});
    if (!MakeFolderLink(dir + L"\\src\\link", dir + L"\\outside"))
        GTEST_SKIP() << "this system does not show a Unix link as a folder link";
    CFileUtility util;
    bool ok = util.CopyOrMove((dir + L"\\src").c_str(), (dir + L"\\to").c_str());
    // The link is copied as a link where the system can make one (Windows); Wine
    // cannot read a link's reparse data, and then the copy fails with that error.
    DWORD copied = GetFileAttributesW((dir + L"\\to\\src\\link").c_str());
    if (ok) {
        ASSERT_NE(INVALID_FILE_ATTRIBUTES, copied);
        EXPECT_TRUE(copied & FILE_ATTRIBUTE_REPARSE_POINT);
    } else {
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, copied);
        EXPECT_NE(0u, util.m_errorCode);
    }
    EXPECT_EQ((Tree{{L"o.txt", "o"}}), ReadTree(dir + L"\\outside"));
}

} // namespace
