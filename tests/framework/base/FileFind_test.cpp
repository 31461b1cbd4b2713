#include "framework/base/FileFind.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(CFileFind, NextFileReportsWhetherAnotherEntryFollows)
{
    std::wstring dir = TestFolder();
    WriteFileBytes(dir + L"\\a.txt", {1, 2, 3});
    CreateDirectoryW((dir + L"\\sub").c_str(), nullptr);

    CFileFind finder;
    BOOL more = finder.FindFile((dir + L"\\*.*").c_str());
    ASSERT_TRUE(more);
    std::set<std::wstring> names;
    int entries = 0;
    while (more) {
        more = finder.FindNextFile();
        ++entries;
        CString name = finder.GetFileName();
        names.insert(name.GetString());
        if (finder.IsDots())
            continue;
        EXPECT_STREQ((dir + L"\\" + name.GetString()).c_str(), finder.GetFilePath().GetString());
        if (name == L"a.txt") {
            EXPECT_FALSE(finder.IsDirectory());
            EXPECT_EQ(3u, finder.GetLength());
            EXPECT_STREQ(L"a", finder.GetFileTitle().GetString());
        } else {
            EXPECT_TRUE(finder.IsDirectory());
        }
    }
    EXPECT_EQ(4, entries);
    EXPECT_EQ((std::set<std::wstring>{L".", L"..", L"a.txt", L"sub"}), names);
    EXPECT_FALSE(finder.FindNextFile());
}

TEST(CFileFind, SingleMatchIsCurrentAfterOneNextAndNothingFollows)
{
    std::wstring dir = TestFolder();
    WriteFileBytes(dir + L"\\only.dat", {});
    CFileFind finder;
    ASSERT_TRUE(finder.FindFile((dir + L"\\only.dat").c_str()));
    EXPECT_FALSE(finder.FindNextFile());
    EXPECT_STREQ(L"only.dat", finder.GetFileName().GetString());
    EXPECT_STREQ(dir.c_str(), finder.GetRoot().GetString());
    EXPECT_FALSE(finder.FindFile((dir + L"\\none*").c_str()));
}

} // namespace
