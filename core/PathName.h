// Where the file name plus extension of a path begins, as the runtime's path split
// sees it: after the last "\" or "/", or after a drive "X:".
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
