#include "core/ZipAutoBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(CZipAutoBuffer, PrepareKeepsOrReplacesTheBlock)
{
    CZipAutoBuffer b;
    EXPECT_EQ(nullptr, b.GetBuffer());
    EXPECT_EQ(0u, b.GetSize());
    char* p = b.Prepare(16);
    memset(p, 'x', 16);
    // Same size with the zero flag: the same block, cleared.
    EXPECT_EQ(p, b.Prepare(16, true));
    for (DWORD i = 0; i < 16; ++i)
        EXPECT_EQ(0, b[i]);
    EXPECT_EQ(32u, (b.Prepare(32, true), b.GetSize()));
    EXPECT_EQ(nullptr, b.Prepare(0));
    EXPECT_FALSE(b.IsAllocated());
    EXPECT_EQ(0u, b.GetSize());
}

TEST(CZipAutoBuffer, AssignmentCopiesDeeply)
{
    CZipAutoBuffer a(4);
    memcpy(a.GetBuffer(), "abcd", 4);
    CZipAutoBuffer b;
    b = a;
    ASSERT_EQ(4u, b.GetSize());
    EXPECT_NE(a.GetBuffer(), b.GetBuffer());
    EXPECT_EQ(0, memcmp("abcd", b.GetBuffer(), 4));
    b = b;
    EXPECT_EQ(0, memcmp("abcd", b.GetBuffer(), 4));
    b = CZipAutoBuffer();
    EXPECT_FALSE(b.IsAllocated());
    CZipAutoBuffer c(a);
    EXPECT_EQ(0, memcmp("abcd", c.GetBuffer(), 4));
}

} // namespace
