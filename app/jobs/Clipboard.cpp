#include "app/jobs/Clipboard.h"

#include <cstring>
#include <cwchar>

BOOL CopyTextToClipboard(LPCWSTR text, HWND owner)
{
    if (!::OpenClipboard(owner))
        return FALSE;
    ::EmptyClipboard();
    const size_t bytes = (std::wcslen(text) + 1) * sizeof(wchar_t);
    HGLOBAL block = ::GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, bytes);
    void* data = block ? ::GlobalLock(block) : nullptr;
    if (!data) {
        if (block)
            ::GlobalFree(block);
        ::CloseClipboard();
        return FALSE;
    }
    std::memcpy(data, text, bytes);
    ::GlobalUnlock(block);
    // The clipboard owns the block only when it takes it.
    const BOOL set = ::SetClipboardData(CF_UNICODETEXT, block) != nullptr;
    if (!set)
        ::GlobalFree(block);
    ::CloseClipboard();
    return set;
}
