// CParvettoDoc: the program's one document. It holds the job options, the password and
// the path lists and runs the jobs on its worker thread.
#pragma once

#include "framework/Document.h"

class CParvettoDoc : public CDocument {
    DECLARE_DYNCREATE(CParvettoDoc)
public:
    CParvettoDoc() = default;
    ~CParvettoDoc() override;

protected:
    DECLARE_MESSAGE_MAP()
};
