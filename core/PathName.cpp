#include "core/PathName.h"

#include <cwchar>
#include <initializer_list>

namespace {

bool IsDeviceName(const wchar_t* name)
{
    // The part before the first dot, without trailing spaces, decides.
    size_t length = wcscspn(name, L".");
    while (length > 0 && name[length - 1] == L' ')
        --length;
    auto is = [&](const wchar_t* device) {
        return length == wcslen(device) && _wcsnicmp(name, device, length) == 0;
    };
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL"})
        if (is(device))
            return true;
    if (length == 4 && (_wcsnicmp(name, L"COM", 3) == 0 || _wcsnicmp(name, L"LPT", 3) == 0))
        return name[3] >= L'1' && name[3] <= L'9';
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
