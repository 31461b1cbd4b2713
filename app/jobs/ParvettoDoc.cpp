#include "app/jobs/ParvettoDoc.h"

#include "framework/MessageMap.h"
#include "framework/Trace.h"

IMPLEMENT_DYNCREATE(CParvettoDoc, CDocument)

BEGIN_MESSAGE_MAP(CParvettoDoc, CDocument)
END_MESSAGE_MAP()

CParvettoDoc::~CParvettoDoc()
{
    TRACE(L"exit: document destroyed");
}
