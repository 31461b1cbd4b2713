// Texts that held a password are overwritten before they are emptied, so that the
// password does not stay behind in freed memory.
#pragma once

#include "framework/base/String.h"

#include <windows.h>

inline void WipeText(CString& text)
{
    if (!text.IsEmpty())
        SecureZeroMemory(text.GetBuffer(), static_cast<size_t>(text.GetLength()) * sizeof(wchar_t));
    text.Empty();
}
