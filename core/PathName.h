// Path names: where the file name plus extension of a path begins, and whether a text
// read from outside (a name stored in an encrypted file) may become a file name.
#pragma once

#include <cwchar>

inline int PathNameStart(const wchar_t* path)
{
    int start = (path[0] && path[1] == L':') ? 2 : 0;
    for (int i = start; path[i]; ++i)
        if (path[i] == L'\\' || path[i] == L'/')
            start = i + 1;
    return start;
}

// True when `name` names one file in a folder and nothing else: not empty, not "." or
// "..", no separator, drive colon, wildcard or other character Windows refuses in a
// name, no control character, no trailing dot or space (Windows drops them, so the
// file would get another name), and not a name Windows reserves for a device (CON,
// PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9, LPT0-9, COM and LPT with a superscript 1, 2
// or 3; in any case, also with spaces and an extension after it). Below a "\\?\" path
// such a name would become a real file that ordinary paths cannot reach.
bool IsPlainFileName(const wchar_t* name);
