// The folder-name part of the core fuzzer: enciphered names and paths changed
// character by character and deciphered again. Changing a character after the
// first four keeps the tag that marks a good decipherment, so many mutated names
// decipher to new text: that text must still be one plain name.
#include "tests/core/fuzz/CoreFuzz.h"

#include "core/NameCipher.h"
#include "core/PathName.h"

#include <cstring>

namespace {

const char kNameMagic[4] = {'N', 'A', 'M', 'E'};
// The characters of enciphered names.
const wchar_t kAlphabet[] = L"hmDIJFo1aT8t6+jlXNu7OydveLVC5P324wSGcRYkZ9MHEbB0r!AfxKQigWsnqUzp";

wchar_t SomeCharacter(std::mt19937& random)
{
    const wchar_t special[] = {L'~', L'{', L'}', L'\\', L'/', L'.', L':', L' ', 0x01, 0xD800, 0xDC00, 0xFFFD};
    switch (random() % 4) {
    case 0:
    case 1:
        return kAlphabet[random() % 64];
    case 2:
        return special[random() % std::size(special)];
    default:
        return static_cast<wchar_t>(1 + random() % 0xFFFF);
    }
}

// One name the decipherer may hand to a caller as a folder name or path component.
bool IsPlainName(const CString& name)
{
    if (name.IsEmpty() || name == L"." || name == L"..")
        return false;
    for (int i = 0; i < name.GetLength(); ++i)
        if (name[i] < 0x20 || wcschr(L"\\/:", name[i]))
            return false;
    return true;
}

} // namespace

bool IsNameInput(const Bytes& input)
{
    return input.size() >= 4 && memcmp(input.data(), kNameMagic, 4) == 0;
}

Bytes NameInput(const std::wstring& name)
{
    Bytes input(kNameMagic, kNameMagic + 4);
    for (wchar_t c : name) {
        input.push_back(static_cast<unsigned char>(c));
        input.push_back(static_cast<unsigned char>(c >> 8));
    }
    return input;
}

std::wstring NameOf(const Bytes& input)
{
    std::wstring name;
    for (size_t i = 4; i + 1 < input.size(); i += 2) {
        wchar_t c = static_cast<wchar_t>(input[i] | (input[i + 1] << 8));
        if (!c)
            break;
        name.push_back(c);
    }
    return name;
}

std::vector<Bytes> NameSeeds()
{
    const wchar_t* names[] = {
        L"Documents", L"\x00c9t\x00e9 \x00e0 Paris", L"\x5831\x544a\x66f8", L"smile \xD83D\xDE00", L"a", L"a~X1b",
        L"Photos 2024 (copy)",
    };
    const wchar_t* paths[] = {L"Backup\\Photos\\2024", L"\\lead\\\\doubled\\", L"\x00e9t\x00e9\\\x5831\x544a"};
    CNameCipher cipher;
    std::vector<Bytes> seeds;
    for (const wchar_t* name : names)
        seeds.push_back(NameInput(cipher.EncryptName(name).GetString()));
    for (const wchar_t* path : paths)
        seeds.push_back(NameInput(cipher.EncryptPath(path).GetString()));
    return seeds;
}

void MutateName(Bytes& input, std::mt19937& random)
{
    std::wstring name = NameOf(input);
    for (int n = 1 + random() % 3; n > 0; --n) {
        const size_t at = name.empty() ? 0 : random() % name.size();
        switch (name.empty() ? 1 : random() % 6) {
        case 0:
            name[at] = SomeCharacter(random);
            break;
        case 1:
            name.insert(name.begin() + static_cast<ptrdiff_t>(at), SomeCharacter(random));
            break;
        case 2:
            name.erase(at, 1);
            break;
        case 3:
            name.resize(at);
            break;
        case 4:
            name.insert(random() % name.size(), name.substr(at, 1 + random() % 8));
            break;
        default:
            std::swap(name[at], name[random() % name.size()]);
            break;
        }
    }
    input = NameInput(name);
}

void CheckName(const std::wstring& name)
{
    ++g_stats.names;
    CNameCipher cipher;
    const CString plain = cipher.DecryptName(name.c_str());
    if (plain != name.c_str()) {
        if (!IsCipheredName(name.c_str()))
            fuzz::Fail("DecryptName changed a name without braces");
        if (!IsPlainName(plain))
            fuzz::Fail("DecryptName gave a text that is not one plain name (%d characters)", plain.GetLength());
        if (cipher.DecryptName(cipher.EncryptName(plain)) != plain)
            fuzz::Fail("a deciphered name does not come back from enciphering it");
        ++g_stats.deciphered;
    }

    // A path: every component between separators deciphered on its own.
    CString expected;
    for (size_t from = 0;;) {
        const size_t end = name.find(L'\\', from);
        const std::wstring part = name.substr(from, end == std::wstring::npos ? std::wstring::npos : end - from);
        if (!part.empty())
            expected += cipher.DecryptName(part.c_str());
        if (end == std::wstring::npos)
            break;
        expected += L'\\';
        from = end + 1;
    }
    if (cipher.DecryptPath(name.c_str()) != expected)
        fuzz::Fail("DecryptPath differs from deciphering each component");

    const int start = PathNameStart(name.c_str());
    const CString last = IsCipheredName(name.c_str() + start)
                             ? CString(name.c_str(), start) + cipher.DecryptName(name.c_str() + start)
                             : CString(name.c_str());
    if (cipher.DecryptPathName(name.c_str()) != last)
        fuzz::Fail("DecryptPathName differs from deciphering the last component");
}
