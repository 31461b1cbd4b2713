#include "core/NameCipher.h"

#include "tests/core/CipherTestSupport.h"

namespace {

using NameCipherTest = CipherTest;

const std::wstring kNames[] = {
    L"abc", L"Documents", L"\x00c9t\x00e9 \x00e0 Paris", L"\x6587\x4ef6\x5939", L"a~X1b", L"x~X1", L"~X1",
    L"smile \xD83D\xDE00", std::wstring(100, L'z'),
};

// Round trips under the password, and the independent implementation enciphers
// every name to the same text.
TEST_F(NameCipherTest, RoundTripsAndMatchesTheIndependentImplementation)
{
    CNameCipher cipher;
    for (const std::wstring& name : kNames) {
        SCOPED_TRACE(Utf8(name));
        CString encrypted = cipher.EncryptName(name.c_str());
        EXPECT_TRUE(IsCipheredName(encrypted));
        EXPECT_EQ(-1, encrypted.Find(L'.'));
        EXPECT_EQ(-1, encrypted.FindOneOf(L"\\/:*?\"<>|"));
        EXPECT_EQ(name, cipher.DecryptName(encrypted).GetString());
        EXPECT_EQ(Utf8(encrypted.GetString()), RunFormatTool({"name", "correct horse", Utf8(name)}));
    }
}

// Another password or no key leaves an enciphered name as it is; without a key
// (also when the password's digest begins with a zero byte) nothing is enciphered.
TEST_F(NameCipherTest, OtherKeysLeaveNamesUnchanged)
{
    CNameCipher cipher;
    std::vector<CString> encrypted;
    for (const std::wstring& name : kNames)
        encrypted.push_back(cipher.EncryptName(name.c_str()));
    for (const wchar_t* password : {L"correct horse battery", L"", L"pw142"}) {
        SCOPED_TRACE(Utf8(password));
        UsePassword(password);
        for (const CString& e : encrypted)
            EXPECT_EQ(e, cipher.DecryptName(e));
        if (!*password || password == std::wstring(L"pw142")) {
            EXPECT_STREQ(L"Documents", cipher.EncryptName(L"Documents"));
        }
    }
}

TEST_F(NameCipherTest, Lengths)
{
    CNameCipher cipher;
    const std::pair<const wchar_t*, int> cases[] = {
        {L"abc", 0},   // 6 bytes: 8 characters, no padding
        {L"abcd", 2},  // 7 bytes: 12 characters, the last two "~"
        {L"abcde", 1},
        {L"\x00e9", 1},
    };
    for (const auto& [name, tildes] : cases) {
        SCOPED_TRACE(Utf8(name));
        CString e = cipher.EncryptName(name);
        int bytes = static_cast<int>(Utf8(name).size()) + 3;
        EXPECT_EQ(2 + 4 * ((bytes + 2) / 3), e.GetLength());
        EXPECT_EQ(std::wstring(tildes, L'~') + L"}", e.Right(tildes + 1).GetString());
        EXPECT_EQ(tildes, e.Remove(L'~'));
    }
}

TEST_F(NameCipherTest, DecryptNameLeavesOtherNamesAlone)
{
    CNameCipher cipher;
    for (const wchar_t* name : {L"{}", L"{", L"}", L"", L"plain", L"{#$%&}", L"{abcdefgh}", L"x{abc}"})
        EXPECT_STREQ(name, cipher.DecryptName(name)) << Utf8(name);

    const std::pair<const wchar_t*, bool> ciphered[] = {
        {L"{}", true}, {L"{a}", true}, {L"{", false}, {L"", false}, {L"a{b}", false}, {L"{a}b", false},
    };
    for (const auto& [name, expected] : ciphered)
        EXPECT_EQ(expected, IsCipheredName(name)) << Utf8(name);
    EXPECT_TRUE(IsCipheredPathName(L"C:\\data\\{abc}"));
    EXPECT_FALSE(IsCipheredPathName(L"C:\\{abc}\\data"));
}

TEST_F(NameCipherTest, Paths)
{
    CNameCipher cipher;
    const CString a = cipher.EncryptName(L"alpha"), b = cipher.EncryptName(L"\x6587\x4ef6");
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"alpha", a.GetString()},
        {L"alpha\\\x6587\x4ef6", (a + L"\\" + b).GetString()},
        {L"\\alpha\\\\\x6587\x4ef6\\", (L"\\" + a + L"\\\\" + b + L"\\").GetString()},
        {L"", L""},
        {L"\\", L"\\"},
    };
    for (const auto& [plain, encrypted] : cases) {
        SCOPED_TRACE(Utf8(plain));
        EXPECT_EQ(encrypted, cipher.EncryptPath(plain.c_str()).GetString());
        EXPECT_EQ(plain, cipher.DecryptPath(encrypted.c_str()).GetString());
    }

    const std::pair<CString, CString> names[] = {
        {L"C:\\data\\" + a, L"C:\\data\\alpha"},
        {L"C:/data/" + b, L"C:/data/\x6587\x4ef6"},
        {L"C:" + a, L"C:alpha"},
        {L"C:\\" + a + L"\\plain.txt", L"C:\\" + a + L"\\plain.txt"},
        {L"C:\\data\\{abcdefgh}", L"C:\\data\\{abcdefgh}"},
    };
    for (const auto& [path, expected] : names)
        EXPECT_EQ(expected, cipher.DecryptPathName(path)) << Utf8(path.GetString());
}

} // namespace
