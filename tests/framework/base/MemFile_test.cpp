// The memory file and the archive over it.
#include "framework/base/Archive.h"
#include "framework/base/MemFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CMemFile, WritesReadsSeeksAndTruncatesAcrossGrowSteps)
{
    CMemFile f(4);   // a small step, so writes move the buffer
    f.Write("0123456789", 10);
    EXPECT_EQ(10u, f.GetLength());
    EXPECT_EQ(4u, f.Seek(-6, CFile::end));
    char buf[12] = {};
    EXPECT_EQ(3u, f.Read(buf, 3));
    EXPECT_STREQ("456", buf);
    f.SetLength(5);
    EXPECT_EQ(5u, f.GetLength());
    EXPECT_EQ(5u, f.GetPosition());
    // A write beyond the end leaves zeros in the gap, also where old bytes were.
    f.Seek(7, CFile::begin);
    f.Write("x", 1);
    f.SeekToBegin();
    EXPECT_EQ(8u, f.Read(buf, 12));
    EXPECT_EQ(std::string("01234\0\0x", 8), std::string(buf, 8));
    EXPECT_EQ(0u, f.Read(buf, 12));

    CFileException* error = nullptr;
    try {
        f.Seek(-1, CFile::begin);
    } catch (CFileException* e) {
        error = e;
    }
    ASSERT_NE(nullptr, error);
    EXPECT_EQ(CFileException::badSeek, error->m_cause);
    error->Delete();
    EXPECT_EQ(8u, f.GetPosition());
}

TEST(CArchive, StoresAndLoadsValuesAndStopsAtTheEnd)
{
    CMemFile f;
    {
        CArchive ar(&f, CArchive::store);
        ar << -2 << 0xFFFFFFF0u << static_cast<DWORD>(0x00FF8000);
        EXPECT_TRUE(ar.IsStoring());
    }
    ASSERT_EQ(12u, f.GetLength());
    f.SeekToBegin();
    unsigned char first[4];
    f.Read(first, 4);
    EXPECT_EQ(0xFE, first[0]);   // little-endian
    EXPECT_EQ(0xFF, first[3]);

    f.SeekToBegin();
    CArchive ar(&f, CArchive::load);
    int a = 0;
    UINT b = 0;
    DWORD c = 0;
    ar >> a >> b >> c;
    EXPECT_EQ(-2, a);
    EXPECT_EQ(0xFFFFFFF0u, b);
    EXPECT_EQ(0x00FF8000u, c);

    int cause = -1;
    try {
        ar >> a;
    } catch (CArchiveException* e) {
        cause = e->m_cause;
        e->Delete();
    }
    EXPECT_EQ(CArchiveException::endOfFile, cause);
    try {
        ar << a;
    } catch (CArchiveException* e) {
        cause = e->m_cause;
        e->Delete();
    }
    EXPECT_EQ(CArchiveException::readOnly, cause);
}

} // namespace
