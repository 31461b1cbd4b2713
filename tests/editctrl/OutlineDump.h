// Outline trees as short strings for test expectations, and a whole text parsed into one.
#pragma once

#include "editctrl/CodeOutlineParser.h"

#include <gtest/gtest.h>

#include <string>

// Per node "start-end", then "/h" for a header of h characters, the label when asked,
// "o" or "c" for an open or a close without partner, "+" when collapsed, and the children
// in parentheses; siblings separated by spaces.
inline std::string DumpOutline(const CCodeOutlineNode& node, bool bLabels = false)
{
    std::string out;
    for (const CCodeOutlineNode* pChild : node.GetChildren()) {
        if (!out.empty())
            out += ' ';
        out += std::to_string(pChild->m_nStart) + "-" + std::to_string(pChild->m_nEnd);
        if (pChild->m_nHeaderLength)
            out += "/" + std::to_string(pChild->m_nHeaderLength);
        if (bLabels)
            out += CStringA(pChild->m_strReplacement).GetString();
        if (pChild->m_nFlags == OUTLINE_NODE_OPEN)
            out += "o";
        if (pChild->m_nFlags == OUTLINE_NODE_CLOSE)
            out += "c";
        if (pChild->IsCollapsed())
            out += "+";
        if (!pChild->GetChildren().empty())
            out += "(" + DumpOutline(*pChild, bLabels) + ")";
    }
    return out;
}

// The tree a parser makes of a whole text, its invariants checked.
inline std::string ParseOutline(CCodeOutlineParser& parser, const std::wstring& source, bool bLabels = false)
{
    CCodeOutlineNode root;
    CString text(source.c_str());
    CODE_EDIT_OUTLINE_CHANGES changes(0, text.GetLength());
    parser.ParseRange(text, 0, text.GetLength(), &root, &changes);
    CString reason;
    EXPECT_TRUE(root.Check(&reason)) << reason.GetString();
    return DumpOutline(root, bLabels);
}
