// Text to the clipboard.
#pragma once

#include <windows.h>

// Puts `text` on the clipboard as CF_UNICODETEXT. The clipboard is opened for `owner`
// (a window of the calling thread); without one it is opened for the thread, and
// Windows then refuses to fill it once emptied. TRUE when the text is on the
// clipboard; FALSE, and the clipboard left as the calls made it, when it could not be
// opened, the memory could not be had, or the data was refused.
BOOL CopyTextToClipboard(LPCWSTR text, HWND owner = nullptr);
