#include "core/PathName.h"

#include <cwchar>
#include <initializer_list>

namespace {

// The digit of COM and LPT device names: 0 to 9 (COM0 and LPT0 are documented as
// reserved with the others), and the Latin-1 superscripts one, two and three, which
// Windows takes for digits there. Other digits of Unicode make no device name.
bool IsPortDigit(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || c == L'\x00b9' || c == L'\x00b2' || c == L'\x00b3';
}

bool IsDeviceName(const wchar_t* name)
{
    // The part before the first dot, without trailing spaces, decides: Windows opens
    // the device for "nul.txt" and "Com1 .log" as much as for "NUL".
    size_t length = wcscspn(name, L".");
    while (length > 0 && name[length - 1] == L' ')
        --length;
    auto is = [&](const wchar_t* device) {
        return length == wcslen(device) && _wcsnicmp(name, device, length) == 0;
    };
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
        if (is(device))
            return true;
    if (length == 4 && (_wcsnicmp(name, L"COM", 3) == 0 || _wcsnicmp(name, L"LPT", 3) == 0))
        return IsPortDigit(name[3]);
    return false;
}

} // namespace

bool IsPlainFileName(const wchar_t* name)
{
    if (!name || !*name || wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0)
        return false;
    for (const wchar_t* c = name; *c; ++c)
        if (*c < 0x20 || wcschr(L"\\/:*?\"<>|", *c))
            return false;
    wchar_t last = name[wcslen(name) - 1];
    return last != L'.' && last != L' ' && !IsDeviceName(name);
}
