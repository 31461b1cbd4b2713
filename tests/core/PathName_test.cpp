// Names read from outside: which may become one file name in a folder.
#include "core/PathName.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

namespace {

TEST(PathName, OnlyOnePlainNameMayBecomeAFileName)
{
    const std::pair<const wchar_t*, bool> names[] = {
        {L"report.docx", true},
        {L"Meeting {2023-01-15}.docx", true},
        {L"r\x00e9sum\x00e9 \x4e2d\x6587.txt", true},
        {L".profile", true},
        {L"a..b", true},
        {L"", false},
        {L".", false},
        {L"..", false},
        {L"..\\evil.exe", false},
        {L"sub/evil.exe", false},
        {L"C:evil.exe", false},
        {L"file.txt:stream", false},
        {L"tab\there.txt", false},
        {L"line\nbreak", false},
        {L"what?.txt", false},
        {L"star*.txt", false},
        {L"pipe|.txt", false},
        {L"quote\".txt", false},
        {L"angle<>.txt", false},
        {L"trailing.", false},
        {L"trailing ", false},
    };
    for (const auto& [name, expected] : names)
        EXPECT_EQ(expected, IsPlainFileName(name)) << Utf8(name);
}

// The names Windows reserves for devices, in every case, with any extension and with
// spaces before it; and the names next to them that are ordinary files.
TEST(PathName, DeviceNamesAreNeverPlainNames)
{
    const std::pair<const wchar_t*, bool> names[] = {
        {L"CON", false},
        {L"con.txt", false},
        {L"Con.tar.gz", false},
        {L"PRN", false},
        {L"Aux", false},
        {L"NUL .txt", false},
        {L"nul  .log", false},
        {L"CONIN$", false},
        {L"conin$.txt", false},
        {L"CONOUT$", false},
        {L"ConOut$ .log", false},
        {L"COM0", false},
        {L"com1.log", false},
        {L"COM9", false},
        {L"LPT0.txt", false},
        {L"LPT9", false},
        {L"COM\x00b9", false},
        {L"com\x00b2.txt", false},
        {L"LPT\x00b3", false},
        {L"lpt\x00b9 .dat", false},
        {L"CONSOLE.txt", true},
        {L"CONIN", true},
        {L"CONIN$$", true},
        {L"CONOUT", true},
        {L"NULL", true},
        {L"AUXILIARY.txt", true},
        {L"COM", true},
        {L"COM10", true},
        {L"LPT1x.txt", true},
        {L"COM\x2074", true},   // superscript four: no device
        {L"COM\xff11", true},   // full-width one: no device
        {L"LPT\x0661", true},   // Arabic-Indic one: no device
        {L" CON", true},
        {L"x.CON", true},
        {L"CON1", true},
    };
    for (const auto& [name, expected] : names)
        EXPECT_EQ(expected, IsPlainFileName(name)) << Utf8(name);
}

} // namespace
