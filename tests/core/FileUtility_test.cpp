#include "core/FileUtility.h"

#include "framework/base/MessageBox.h"
#include "tests/support/FileTree.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// Answers the read-only question by file name, and records every question asked.
class ReadOnlyAnswers {
public:
    explicit ReadOnlyAnswers(std::map<std::wstring, int> answers) : m_answers(std::move(answers))
    {
        AfxSetMessageBoxHandler([this](HWND, const CString& text, const CString& caption, UINT type) {
            EXPECT_STREQ(L"Warning", caption.GetString());
            EXPECT_EQ(UINT(MB_YESNOCANCEL | MB_ICONQUESTION), type);
            questions.push_back(text.GetString());
            for (const auto& [name, answer] : m_answers)
                if (text == (name + L" is read only. Do you want delete it?").c_str())
                    return answer;
            ADD_FAILURE() << "unexpected question " << Utf8(text.GetString());
            return IDNO;
        });
    }
    ~ReadOnlyAnswers() { AfxSetMessageBoxHandler(nullptr); }

    std::vector<std::wstring> questions;

private:
    std::map<std::wstring, int> m_answers;
};

void MakeReadOnly(const std::wstring& path)
{
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
}

TEST(CFileUtility, StartsAndResetsWithTheDocumentedStatus)
{
    CFileUtility util;
    util.m_errorText = L"x";
    util.m_errorCode = 5;
    util.m_bAskReadOnly = util.m_bOverwrite = 0;
    util.m_bSkipped = 1;
    util.m_depthLimit = 3;
    util.ResetStatus();
    EXPECT_STREQ(L"No error", util.m_errorText.GetString());
    EXPECT_EQ(0u, util.m_errorCode);
    EXPECT_EQ(1, util.m_bAskReadOnly);
    EXPECT_EQ(1, util.m_bOverwrite);
    EXPECT_EQ(0, util.m_bSkipped);
    EXPECT_EQ(-1, util.m_depthLimit);
}

TEST(CFileUtility, PathKindAndReadability)
{
    std::wstring dir = TestFolder();
    MakeTree(dir, {{L"file.txt", "x"}, {L"sub\\", ""}});
    struct Case {
        std::wstring path;
        int kind;
        bool readable;
    } cases[] = {
        {dir + L"\\file.txt", 1, true},
        {dir + L"\\sub", 2, false},
        {dir + L"\\missing.txt", 0, false},
        {dir + L"\\missing\\x.txt", 0, false},
        {dir + L"\\bad<name>", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.path));
        EXPECT_EQ(c.kind, CFileUtility::GetPathKind(c.path.c_str()));
        EXPECT_EQ(c.readable, CFileUtility::CanOpenForRead(c.path.c_str()));
    }
    // A file held open without read sharing cannot be opened for reading.
    HANDLE h = CreateFileW((dir + L"\\file.txt").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    EXPECT_FALSE(CFileUtility::CanOpenForRead((dir + L"\\file.txt").c_str()));
    CloseHandle(h);
}

TEST(CFileUtility, CompareFilesOverSizesAndDifferences)
{
    std::wstring dir = TestFolder();
    struct Case {
        size_t size;
        long flip;          // byte of the second file changed, -1 none
        long secondExtra;   // bytes added (or, negative, removed) at the end of the second file
        bool equal;
    } cases[] = {
        {0, -1, 0, true},        {1, -1, 0, true},         {9999, -1, 0, true},     {10000, -1, 0, true},
        {10001, -1, 0, true},    {65536, -1, 0, true},     {250001, -1, 0, true},   {1, 0, 0, false},
        {25000, 0, 0, false},    {25000, 9999, 0, false},  {25000, 10000, 0, false}, {25000, 24999, 0, false},
        {20000, -1, 1, false},   {20000, -1, -1, false},   {10000, -1, 10000, false}, {0, -1, 1, false},
    };
    std::wstring first = dir + L"\\first.bin", second = dir + L"\\second.bin";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " flip " << c.flip << " extra " << c.secondExtra);
        Bytes a = RandomBytes(c.size, static_cast<uint32_t>(c.size));
        Bytes b = a;
        if (c.flip >= 0)
            b[c.flip] ^= 0x40;
        if (c.secondExtra > 0)
            b.insert(b.end(), c.secondExtra, 0);
        else
            b.resize(b.size() + c.secondExtra);
        WriteFileBytes(first, a);
        WriteFileBytes(second, b);
        EXPECT_EQ(c.equal, CFileUtility::CompareFiles(first.c_str(), second.c_str()));
        EXPECT_EQ(c.equal, CFileUtility::CompareFiles(second.c_str(), first.c_str()));
    }
    EXPECT_FALSE(CFileUtility::CompareFiles(first.c_str(), (dir + L"\\missing.bin").c_str()));
}

TEST(CFileUtility, CompareFilesEndsOnReadErrors)
{
    // The Wine process's own memory file opens but every read from offset 0 fails:
    // both reads return nothing without reaching an end, which must count as
    // "different" and must not loop.
    const wchar_t* unreadable = L"Z:\\proc\\self\\mem";
    ASSERT_TRUE(CFileUtility::CanOpenForRead(unreadable));
    EXPECT_FALSE(CFileUtility::CompareFiles(unreadable, unreadable));
    std::wstring file = TestFolder() + L"\\a.bin";
    WriteFileBytes(file, RandomBytes(30000, 1));
    EXPECT_FALSE(CFileUtility::CompareFiles(file.c_str(), unreadable));
}

TEST(CFileUtility, RemovePathDeletesFilesAndWholeTrees)
{
    std::wstring dir = TestFolder();
    MakeTree(dir, {{L"one.txt", "1"}, {L"tree\\a.txt", "a"}, {L"tree\\sub\\b.txt", "b"}, {L"tree\\sub\\deep\\", ""}});
    CFileUtility util;
    EXPECT_TRUE(util.RemovePath((dir + L"\\one.txt").c_str()));
    EXPECT_TRUE(util.RemovePath((dir + L"\\tree").c_str()));
    EXPECT_EQ(Tree{}, ReadTree(dir));
    EXPECT_STREQ(L"No error", util.m_errorText.GetString());

    EXPECT_FALSE(util.RemovePath((dir + L"\\tree").c_str()));
    EXPECT_TRUE(util.m_errorCode == ERROR_FILE_NOT_FOUND || util.m_errorCode == ERROR_PATH_NOT_FOUND) << util.m_errorCode;
    EXPECT_FALSE(util.m_errorText.IsEmpty());
    EXPECT_STRNE(L"No error", util.m_errorText.GetString());
}

TEST(CFileUtility, ReadOnlyFilesAreAskedForOnceEach)
{
    struct Case {
        const char* name;
        BYTE ask;
        std::map<std::wstring, int> answers;
        size_t questions;
        Tree left;  // what stays of the tree
        bool skipped;
    } cases[] = {
        {"yes to both", 1, {{L"a.txt", IDYES}, {L"b.txt", IDYES}}, 2, {}, false},
        {"no to both", 1, {{L"a.txt", IDNO}, {L"b.txt", IDNO}}, 2,
         {{L"tree\\", ""}, {L"tree\\a.txt", "a"}, {L"tree\\sub\\", ""}, {L"tree\\sub\\b.txt", "b"}}, true},
        {"no to the deeper one", 1, {{L"a.txt", IDYES}, {L"b.txt", IDNO}}, 2,
         {{L"tree\\", ""}, {L"tree\\sub\\", ""}, {L"tree\\sub\\b.txt", "b"}}, true},
        {"not asked", 0, {}, 0, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring dir = TestFolder();
        MakeTree(dir, {{L"tree\\a.txt", "a"}, {L"tree\\c.txt", "c"}, {L"tree\\sub\\b.txt", "b"}, {L"tree\\sub\\d.txt", "d"}});
        MakeReadOnly(dir + L"\\tree\\a.txt");
        MakeReadOnly(dir + L"\\tree\\sub\\b.txt");
        ReadOnlyAnswers answers(c.answers);
        CFileUtility util;
        util.m_bAskReadOnly = c.ask;
        EXPECT_TRUE(util.RemovePath((dir + L"\\tree").c_str()));
        EXPECT_EQ(c.questions, answers.questions.size());
        EXPECT_EQ(c.left, ReadTree(dir));
        EXPECT_EQ(c.skipped, util.m_bSkipped != 0);
        for (const auto& [path, content] : c.left)
            if (path.back() != L'\\')
                SetFileAttributesW((dir + L"\\" + path).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST(CFileUtility, CancelAtTheReadOnlyQuestionStopsAtOnceAndCountsAsSuccess)
{
    std::wstring dir = TestFolder();
    MakeTree(dir, {{L"tree\\a.txt", "a"}, {L"tree\\b.txt", "b"}});
    MakeReadOnly(dir + L"\\tree\\a.txt");
    MakeReadOnly(dir + L"\\tree\\b.txt");
    ReadOnlyAnswers answers({{L"a.txt", IDCANCEL}, {L"b.txt", IDCANCEL}});
    CFileUtility util;
    EXPECT_TRUE(util.RemovePath((dir + L"\\tree").c_str()));
    EXPECT_EQ(1u, answers.questions.size());
    EXPECT_EQ(0u, util.m_errorCode);
    EXPECT_EQ(1, util.m_bSkipped);
    EXPECT_EQ((Tree{{L"tree\\", ""}, {L"tree\\a.txt", "a"}, {L"tree\\b.txt", "b"}}), ReadTree(dir));
    SetFileAttributesW((dir + L"\\tree\\a.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesW((dir + L"\\tree\\b.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(CFileUtility, RemovingATreeLeavesWhatAFolderLinkPointsTo)
{
    std::wstring dir = TestFolder();
    MakeTree(dir, {{L"outside\\kept.txt", "kept"}, {L"tree\\a.txt", "a"}});
    if (!MakeFolderLink(dir + L"\\tree\\link", dir + L"\\outside"))
        GTEST_SKIP() << "this system does not show a Unix link as a folder link";
    CFileUtility util;
    bool removed = util.RemovePath((dir + L"\\tree").c_str());
    EXPECT_EQ((Bytes{'k', 'e', 'p', 't'}), ReadFileBytes(dir + L"\\outside\\kept.txt"));
    EXPECT_EQ(0, CFileUtility::GetPathKind((dir + L"\\tree\\a.txt").c_str()));
    // Windows removes the link itself; Wine cannot (its RemoveDirectoryW follows the
    // link and finds the folder not empty), and then the failure must be reported.
    if (removed)
        EXPECT_EQ(0, CFileUtility::GetPathKind((dir + L"\\tree").c_str()));
    else
        EXPECT_NE(0u, util.m_errorCode);
}

TEST(CFileUtility, MovePathRenamesOrKeepsTheSystemError)
{
    std::wstring dir = TestFolder();
    MakeTree(dir, {{L"a.txt", "a"}, {L"b.txt", "b"}, {L"folder\\x.txt", "x"}});
    CFileUtility util;
    EXPECT_TRUE(util.MovePath((dir + L"\\a.txt").c_str(), (dir + L"\\folder\\moved.txt").c_str()));
    EXPECT_TRUE(util.MovePath((dir + L"\\folder").c_str(), (dir + L"\\renamed").c_str()));
    EXPECT_FALSE(util.MovePath((dir + L"\\b.txt").c_str(), (dir + L"\\renamed\\x.txt").c_str()));
    EXPECT_EQ(DWORD(ERROR_ALREADY_EXISTS), util.m_errorCode);
    EXPECT_FALSE(util.m_errorText.IsEmpty());
    EXPECT_EQ((Tree{{L"b.txt", "b"}, {L"renamed\\", ""}, {L"renamed\\moved.txt", "a"}, {L"renamed\\x.txt", "x"}}),
              ReadTree(dir));
}

} // namespace
