#include "framework/base/File.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

namespace {

TEST(CFile, WritesReadsSeeksAndTruncates)
{
    std::wstring path = TestFolder() + L"\\data.bin";
    CFile f;
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite));
    f.Write("0123456789", 10);
    EXPECT_EQ(10u, f.GetLength());
    EXPECT_EQ(4u, f.Seek(-6, CFile::end));
    char buf[8] = {};
    EXPECT_EQ(3u, f.Read(buf, 3));
    EXPECT_STREQ("456", buf);
    f.SetLength(5);
    EXPECT_EQ(5u, f.GetLength());
    f.SeekToBegin();
    EXPECT_EQ(5u, f.Read(buf, 8));
    EXPECT_EQ(0u, f.Read(buf, 8));
    EXPECT_STREQ(L"data.bin", f.GetFileName().GetString());
    EXPECT_STREQ(L"data", f.GetFileTitle().GetString());
    f.Close();
}

TEST(CFile, OpenReportsTheCauseAndConstructorThrows)
{
    std::wstring missing = TestFolder() + L"\\missing\\x.bin";
    CFileException error;
    CFile f;
    EXPECT_FALSE(f.Open(missing.c_str(), CFile::modeRead, &error));
    EXPECT_EQ(CFileException::badPath, error.m_cause);
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, error.m_lOsError);

    wchar_t text[256];
    EXPECT_TRUE(error.GetErrorMessage(text, 256));
    EXPECT_NE(nullptr, wcsstr(text, missing.c_str()));

    try {
        CFile g(missing.c_str(), CFile::modeRead);
        ADD_FAILURE() << "opening a missing file did not throw";
    } catch (CException* e) {
        ASSERT_TRUE(e->IsKindOf(RUNTIME_CLASS(CFileException)));
        EXPECT_EQ(CFileException::badPath, static_cast<CFileException*>(e)->m_cause);
        e->Delete();
    }
}

TEST(CFile, ModeCreateWithNoTruncateKeepsContent)
{
    std::wstring path = TestFolder() + L"\\keep.bin";
    WriteFileBytes(path, {1, 2, 3});
    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeRead);
        EXPECT_EQ(3u, f.GetLength());
    }
    CFile g(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    EXPECT_EQ(0u, g.GetLength());
}

} // namespace
