// The view's settings in the profile section "Settings", read and written as integers.
#pragma once

#include <windows.h>

inline constexpr wchar_t kViewSettings[] = L"Settings";

// The stored value, or `defaultValue` when there is none or no application.
int ReadViewSetting(LPCWSTR name, int defaultValue);
void WriteViewSetting(LPCWSTR name, int value);
