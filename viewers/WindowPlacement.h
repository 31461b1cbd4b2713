// A window's size and place kept in the profile: value "WindowPlacement" of a section,
// the text "%d,%d,%d,%d,%d,%d". The rectangle form stores the window rectangle in screen
// coordinates with 1, 0 and restores the window to that rectangle. A window closed
// maximised (or minimised) stores its normal rectangle instead, with 3 (SW_SHOWMAXIMIZED)
// when it was maximised; it comes back maximised, and Restore gives it that rectangle.
// The other form stores and restores the whole placement (normal rectangle, show
// command, flags).
#pragma once

#include "framework/base/String.h"

class CWnd;

void SaveWindowPlacement(CWnd* pWnd, LPCWSTR lpszSection, BOOL bRectForm);
// FALSE when the section holds no valid placement, or one of a size or place that no
// monitor shows (a stored value is outside input).
BOOL RestoreWindowPlacement(CWnd* pWnd, LPCWSTR lpszSection, BOOL bRectForm);
// The six numbers of a stored placement; FALSE unless the text is exactly six numbers.
BOOL ParseWindowPlacement(const CString& text, int values[6]);
