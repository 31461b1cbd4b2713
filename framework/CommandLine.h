// The standard command line of a single-document program: no argument creates a new
// document, a file name opens it; flags are accepted and ignored (the program adds none).
#pragma once

#include "framework/base/Object.h"
#include "framework/base/String.h"

class CCommandLineInfo : public CObject {
public:
    enum { FileNothing = -1, FileNew = 0, FileOpen = 1 };

    virtual ~CCommandLineInfo() = default;
    virtual void ParseParam(const wchar_t* pszParam, BOOL bFlag, BOOL bLast);

    int m_nShellCommand = FileNew;
    CString m_strFileName;
};
