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
        {L"CONSOLE.txt", true},
        {L"COM0", true},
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
        {L"CON", false},
        {L"con.txt", false},
        {L"NUL .txt", false},
        {L"Aux", false},
        {L"com1.log", false},
        {L"LPT9", false},
    };
    for (const auto& [name, expected] : names)
        EXPECT_EQ(expected, IsPlainFileName(name)) << Utf8(name);
}

} // namespace
