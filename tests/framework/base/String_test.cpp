#include "framework/base/String.h"

#include <gtest/gtest.h>

namespace {

CString Fmt(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    CString s;
    s.FormatV(format, args);
    va_end(args);
    return s;
}

TEST(CString, FormatUsesWindowsConversions)
{
    struct Row {
        CString got;
        const wchar_t* expected;
    } rows[] = {
        {Fmt(L"%s|%S", L"wide", "narrow"), L"wide|narrow"},
        {Fmt(L"%ls|%hs", L"w", "n"), L"w|n"},
        {Fmt(L"[%5s][%-5s][%.2s]", L"ab", L"ab", L"abcdef"), L"[   ab][ab   ][ab]"},
        {Fmt(L"%d %i %u %x %X %o", -5, 7, 4000000000u, 255, 255, 8), L"-5 7 4000000000 ff FF 10"},
        {Fmt(L"%05d|%+d|%-4d|%*d|%.3d", 42, 42, 42, 4, 7, 5), L"00042|+42|42  |   7|005"},
        {Fmt(L"%I64d %I64u %lld", -9000000000LL, 18000000000000000000ULL, 123LL),
         L"-9000000000 18000000000000000000 123"},
        {Fmt(L"%ld %lu %hd %hhu", -1L, 3000000000UL, 70000, 300), L"-1 3000000000 4464 44"},
        {Fmt(L"%.2f %e %g %5.1f", 3.14159, 1e10, 0.5, 2.25), L"3.14 1.000000e+10 0.5   2.2"},
        {Fmt(L"%c%C%lc", L'\x00e9', 'a', L'\x4e2d'), L"\x00e9" L"a\x4e2d"},
        {Fmt(L"100%% %s", L"done"), L"100% done"},
        {Fmt(L"%s", static_cast<const wchar_t*>(nullptr)), L"(null)"},
        {Fmt(L"%p", reinterpret_cast<void*>(0x12ab)), L"000012AB"},
        {Fmt(L"x%ny", static_cast<int*>(nullptr)), L"xy"},
    };
    for (const Row& r : rows)
        EXPECT_STREQ(r.expected, r.got.GetString());
}

TEST(CString, NarrowFormatTakesNarrowStrings)
{
    CStringA a;
    a.Format("%s-%S-%d", "x", L"y", 3);
    EXPECT_STREQ("x-y-3", a.GetString());
}

TEST(CString, ExtractionClampsItsArguments)
{
    CString s(L"abcdef");
    EXPECT_STREQ(L"abc", s.Left(3).GetString());
    EXPECT_STREQ(L"", s.Left(-1).GetString());
    EXPECT_STREQ(L"abcdef", s.Left(99).GetString());
    EXPECT_STREQ(L"ef", s.Right(2).GetString());
    EXPECT_STREQ(L"abcdef", s.Right(99).GetString());
    EXPECT_STREQ(L"cd", s.Mid(2, 2).GetString());
    EXPECT_STREQ(L"cdef", s.Mid(2).GetString());
    EXPECT_STREQ(L"ab", s.Mid(-3, 2).GetString());
    EXPECT_STREQ(L"", s.Mid(6).GetString());
    EXPECT_STREQ(L"ef", s.Mid(4, 50).GetString());
}

TEST(CString, SearchAndEdit)
{
    CString s(L"C:\\dir\\file.name.txt");
    EXPECT_EQ(2, s.Find(L'\\'));
    EXPECT_EQ(6, s.Find(L'\\', 3));
    EXPECT_EQ(-1, s.Find(L'\\', 7));
    EXPECT_EQ(-1, s.Find(L'x', 99));
    EXPECT_EQ(7, s.Find(L"file"));
    EXPECT_EQ(16, s.ReverseFind(L'.'));
    EXPECT_EQ(-1, s.ReverseFind(L'?'));
    EXPECT_EQ(1, s.FindOneOf(L":."));

    CString t(L"  a b  ");
    EXPECT_STREQ(L"a b", CString(t).Trim().GetString());
    EXPECT_STREQ(L"a b  ", CString(t).TrimLeft().GetString());
    CString r(L"aXbXXc");
    EXPECT_EQ(3, r.Replace(L"X", L"--"));
    EXPECT_STREQ(L"a--b----c", r.GetString());
    EXPECT_EQ(6, r.Remove(L'-'));
    r.Insert(1, L"12");
    r.Delete(0, 2);
    EXPECT_STREQ(L"2bc", r.GetString());
    EXPECT_STREQ(L"ÉCOLE", CString(L"école").MakeUpper().GetString());
    EXPECT_EQ(0, CString(L"ABC").CompareNoCase(L"abc"));
    EXPECT_LT(CString(L"ABC").Compare(L"abc"), 0);
}

TEST(CString, TokenizeSkipsEmptyFields)
{
    CString s(L";a;;bc;");
    int pos = 0;
    EXPECT_STREQ(L"a", s.Tokenize(L";", pos).GetString());
    EXPECT_STREQ(L"bc", s.Tokenize(L";", pos).GetString());
    EXPECT_STREQ(L"", s.Tokenize(L";", pos).GetString());
    EXPECT_EQ(-1, pos);
}

TEST(CString, BufferAccessTakesTheWrittenLength)
{
    CString s;
    wchar_t* p = s.GetBuffer(10);
    wcscpy(p, L"hello");
    s.ReleaseBuffer();
    EXPECT_EQ(5, s.GetLength());
    p = s.GetBufferSetLength(3);
    s.ReleaseBuffer(2);
    EXPECT_STREQ(L"he", s.GetString());
}

TEST(CString, ConvertsThroughTheAnsiCodePage)
{
    CString w("caf\xe9");  // code page 1252
    EXPECT_STREQ(L"caf\x00e9", w.GetString());
    CStringA a(CString(L"caf\x00e9"));
    EXPECT_STREQ("caf\xe9", a.GetString());
}

TEST(AfxExtractSubString, ReturnsFieldsAndFailsPastTheLast)
{
    CString out(L"old");
    EXPECT_TRUE(AfxExtractSubString(out, L"a\\b\\\\c", 0, L'\\'));
    EXPECT_STREQ(L"a", out.GetString());
    EXPECT_TRUE(AfxExtractSubString(out, L"a\\b\\\\c", 2, L'\\'));
    EXPECT_STREQ(L"", out.GetString());
    EXPECT_TRUE(AfxExtractSubString(out, L"a\\b\\\\c", 3, L'\\'));
    EXPECT_STREQ(L"c", out.GetString());
    out = L"old";
    EXPECT_FALSE(AfxExtractSubString(out, L"a\\b\\\\c", 4, L'\\'));
    EXPECT_STREQ(L"", out.GetString());
    EXPECT_FALSE(AfxExtractSubString(out, nullptr, 0, L'\\'));
}

} // namespace
