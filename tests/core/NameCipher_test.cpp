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

// Enciphered names carry only their tag as a check, and every character after the
// first four changes only its own name bytes: from one enciphered name and its plain
// text, names of the same length can be made that decipher to any other bytes.
// Rewrites `encrypted` (the enciphered `known`) to decipher to `wanted`.
std::wstring Forge(const CString& encrypted, const std::string& known, const std::string& wanted)
{
    const std::wstring alphabet = L"hmDIJFo1aT8t6+jlXNu7OydveLVC5P324wSGcRYkZ9MHEbB0r!AfxKQigWsnqUzp";
    const std::wstring body(encrypted.GetString() + 1, encrypted.GetLength() - 2);
    const size_t chars = body.find(L'~') == std::wstring::npos ? body.size() : body.find(L'~');
    std::vector<unsigned char> t;
    for (size_t bit = 0; bit + 8 <= 6 * chars; bit += 8) {
        unsigned v = 0;
        for (size_t b = bit; b < bit + 8; ++b)
            v = (v << 1) | ((alphabet.find(body[b / 6]) >> (5 - b % 6)) & 1);
        t.push_back(static_cast<unsigned char>(v));
    }
    // Name byte j travels in byte n - 1 - j: the bytes are reversed between the passes.
    for (size_t j = 0; j < known.size(); ++j)
        t[t.size() - 1 - j] ^= static_cast<unsigned char>(known[j] ^ wanted[j]);
    std::wstring out = L"{";
    for (size_t b = 0; b < 6 * chars; b += 6) {
        unsigned index = 0;
        for (size_t k = b; k < b + 6; ++k)
            index = (index << 1) | (k / 8 < t.size() ? (t[k / 8] >> (7 - k % 8)) & 1 : 0);
        out += alphabet[index];
    }
    return out + body.substr(chars) + L"}";
}

// A changed enciphered name that deciphers to a separator, a drive, "..", a control
// character or nothing stays as it is: callers rename folders to the result and
// build paths from it.
TEST_F(NameCipherTest, ForgedNamesThatAreNoPlainNameStayEnciphered)
{
    CNameCipher cipher;
    const std::pair<std::string, bool> cases[] = {
        {"xyzuvw", true},    // the forging works: an ordinary name comes out
        {"..\\abc", false}, {"abc/de", false}, {"C:abcd", false}, {"ab\x01" "cde", false}, {"ab\x1f" "cde", false},
    };
    for (const auto& [wanted, accepted] : cases) {
        SCOPED_TRACE(wanted);
        const std::wstring forged = Forge(cipher.EncryptName(L"abcdef"), "abcdef", wanted);
        EXPECT_EQ(accepted ? Wide(wanted) : forged, cipher.DecryptName(forged.c_str()).GetString());
        EXPECT_EQ(L"x\\" + (accepted ? Wide(wanted) : forged), cipher.DecryptPath((L"x\\" + forged).c_str()).GetString());
    }
    for (const char* wanted : {"xy", ".."}) {
        const std::wstring forged = Forge(cipher.EncryptName(L"ab"), "ab", wanted);
        EXPECT_EQ(wanted == std::string("xy") ? L"xy" : forged, cipher.DecryptName(forged.c_str()).GetString());
    }
    const CString nothing = cipher.EncryptName(L"");
    EXPECT_EQ(nothing, cipher.DecryptName(nothing));
}

} // namespace
