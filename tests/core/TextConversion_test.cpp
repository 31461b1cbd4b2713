#include "core/TextConversion.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

namespace {

TEST(TextConversion, WideToBytes)
{
    CZipAutoBuffer b(5);
    EXPECT_EQ(0, ZipWideToBytes(L"", b, CP_UTF8));
    EXPECT_FALSE(b.IsAllocated());

    EXPECT_EQ(2, ZipWideToBytes(L"\x00e9", b, CP_UTF8));
    ASSERT_EQ(2u, b.GetSize());
    EXPECT_EQ("c3a9", Hex(reinterpret_cast<BYTE*>(b.GetBuffer()), 2));

    EXPECT_EQ(6, NameToUtf8(L"\x4e2d\x6587", b));
    EXPECT_EQ("e4b8ade69687", Hex(reinterpret_cast<BYTE*>(b.GetBuffer()), 6));

    // ANSI (1252) and OEM (437) code pages.
    EXPECT_EQ(1, ZipWideToBytes(L"\x00e9", b, 0));
    EXPECT_EQ(0xE9, static_cast<BYTE>(b[0]));
    EXPECT_EQ(1, ZipWideToBytes(L"\x00e9", b, 1));
    EXPECT_EQ(0x82, static_cast<BYTE>(b[0]));
}

TEST(TextConversion, BytesToWide)
{
    CString text(L"old");
    EXPECT_EQ(0, ZipBytesToWide("abc", 0, text, CP_UTF8));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(2, ZipBytesToWide("ab\0cd", -1, text, CP_UTF8));
    EXPECT_STREQ(L"ab", text.GetString());
    EXPECT_EQ(5, ZipBytesToWide("ab\0cd", 5, text, CP_UTF8));
    EXPECT_EQ(5, text.GetLength());
    EXPECT_EQ(1, ZipBytesToWide("\x82", 1, text, 1));
    EXPECT_STREQ(L"\x00e9", text.GetString());
    EXPECT_EQ(1, ZipBytesToWide("\xe9", 1, text, 0));
    EXPECT_STREQ(L"\x00e9", text.GetString());
    // Invalid UTF-8 becomes replacement characters, never a failure or a crash.
    EXPECT_EQ(2, ZipBytesToWide("\xff\xc3", 2, text, CP_UTF8));
    EXPECT_STREQ(L"\xfffd\xfffd", text.GetString());

    CZipAutoBuffer empty;
    EXPECT_EQ(0, Utf8ToName(empty, text));
    CZipAutoBuffer utf8;
    NameToUtf8(L"r\x00e9sum\x00e9.txt", utf8);
    EXPECT_EQ(10, Utf8ToName(utf8, text));
    EXPECT_STREQ(L"r\x00e9sum\x00e9.txt", text.GetString());
}

} // namespace
