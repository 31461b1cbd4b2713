#include "core/FileCipher.h"

#include "tests/core/CipherTestSupport.h"

#include <set>

namespace {

// The keyed hash of the plain name, the same under every password (or none).
TEST(EncryptedNames, StaticNamesIgnoreThePassword)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"a.txt", L"b6{2C1CCCBFB6-F73C}.dat"},
        {L"A.txt", L"3f{A37BD9BE5F-EE14}.dat"},
        {L"Report 2024.docx", L"53{E2BF1D47F1-8B7C}.dat"},
    };
    for (const wchar_t* password : {L"", L"correct horse", L"pw142"}) {
        UsePassword(password);
        for (const auto& [name, encrypted] : cases)
            EXPECT_STREQ(encrypted, CFileCipher::MakeStaticName(name)) << Utf8(name);
    }
    UsePassword(L"");
    CString accented = CFileCipher::MakeStaticName(L"r\x00e9sum\x00e9.txt");
    EXPECT_TRUE(HasEncryptedNameForm(accented));
    EXPECT_NE(accented, CFileCipher::MakeStaticName(L"resume.txt"));
}

// The static-name key is a setting: another key gives other names, the default gives
// the names existing files carry, and only 16 printable ASCII characters are taken.
TEST(EncryptedNames, StaticNameKeyIsASetting)
{
    EXPECT_TRUE(CFileCipher::SetStaticNameKey(L"0123456789abcdef"));
    CString other = CFileCipher::MakeStaticName(L"a.txt");
    EXPECT_TRUE(HasEncryptedNameForm(other));
    EXPECT_STRNE(L"b6{2C1CCCBFB6-F73C}.dat", other);
    for (const wchar_t* bad : {L"", L"short", L"0123456789abcdefX", L"0123456789abcde\x00e9"})
        EXPECT_FALSE(CFileCipher::SetStaticNameKey(bad)) << Utf8(bad);
    EXPECT_STREQ(other, CFileCipher::MakeStaticName(L"a.txt"));
    EXPECT_TRUE(CFileCipher::SetStaticNameKey(CFileCipher::kDefaultStaticNameKey));
    EXPECT_STREQ(L"b6{2C1CCCBFB6-F73C}.dat", CFileCipher::MakeStaticName(L"a.txt"));
}

TEST(EncryptedNames, RandomNamesAreDistinctAndNeverBeginWithFF)
{
    std::set<std::wstring> seen;
    for (int i = 0; i < 5000; ++i) {
        CString name = CFileCipher::MakeRandomName();
        ASSERT_TRUE(HasEncryptedNameForm(name)) << Utf8(name.GetString());
        EXPECT_NE(L"ff", name.Left(2)) << Utf8(name.GetString());
        EXPECT_TRUE(IsEncryptedFileName(name));
        seen.insert(name.GetString());
    }
    EXPECT_EQ(5000u, seen.size());
}

TEST(EncryptedNames, Recognition)
{
    const std::pair<const wchar_t*, bool> names[] = {
        {L"b6{2C1CCCBFB6-F73C}.dat", true},
        {L"a{bcdef}", true},      // "}" at index 7
        {L"{abcdef}.dat", false},  // begins with "{"
        {L"a{b}", false},          // "}" before index 6
        {L"ab{cd}efgh", false},
        {L"abcdef}{x", false},     // "}" before "{"
        {L"a{bcdefgh", false},
        {L"", false},
    };
    for (const auto& [name, expected] : names)
        EXPECT_EQ(expected, IsEncryptedFileName(name)) << Utf8(name);

    const std::pair<const wchar_t*, bool> paths[] = {
        {L"C:\\data\\b6{2C1CCCBFB6-F73C}.dat", true},
        {L"C:b6{2C1CCCBFB6-F73C}.dat", true},
        {L"D:/x/b6{2C1CCCBFB6-F73C}.dat", true},
        {L"C:\\a{bcdef}\\plain.txt", false},
        {L"C:\\data\\", false},
    };
    for (const auto& [path, expected] : paths)
        EXPECT_EQ(expected, IsEncryptedFilePath(path)) << Utf8(path);

    // The exact form: what the encryption job takes as already encrypted.
    const std::pair<const wchar_t*, bool> forms[] = {
        {L"b6{2C1CCCBFB6-F73C}.dat", true},
        {L"00{0000000000-0000}.dat", true},
        {L"B6{2C1CCCBFB6-F73C}.dat", false},     // first digits upper case
        {L"b6{2c1CCCBFB6-F73C}.dat", false},     // lower case after "{"
        {L"b6{2C1CCCBFB6-F73C}.DAT", false},
        {L"b6{2C1CCCBFB6F73C0}.dat", false},     // no "-"
        {L"b6{2C1CCCBFB6-F73G}.dat", false},     // not a digit
        {L"b6{2C1CCCBFB6-F73C}.dat ", false},
        {L"xb6{2C1CCCBFB6-F73C}.dat", false},
        {L"Meeting {2023-01-15}.docx", false},
        {L"a{bcdef}", false},
        {L"", false},
    };
    for (const auto& [name, expected] : forms)
        EXPECT_EQ(expected, HasEncryptedNameForm(name)) << Utf8(name);
}

} // namespace
