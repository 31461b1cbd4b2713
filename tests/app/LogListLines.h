// The stored lines of a log list box (colour characters included), for comparing with
// the expected ones.
#pragma once

#include "app/jobs/XListBox.h"

#include <vector>

inline std::vector<CString> ListLines(const CXListBox& list)
{
    CStringArray lines;
    list.GetLines(lines);
    std::vector<CString> out;
    for (INT_PTR i = 0; i < lines.GetSize(); ++i)
        out.push_back(lines[i]);
    return out;
}
