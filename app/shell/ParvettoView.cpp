#include "app/shell/ParvettoView.h"

#include "app/jobs/ParvettoDoc.h"
#include "framework/Trace.h"

IMPLEMENT_DYNCREATE(CParvettoView, CView)

BEGIN_MESSAGE_MAP(CParvettoView, CView)
END_MESSAGE_MAP()

CParvettoView::~CParvettoView()
{
    TRACE(L"exit: view destroyed");
}

CParvettoDoc* CParvettoView::GetDocument() const
{
    return static_cast<CParvettoDoc*>(m_pDocument);
}

void CParvettoView::OnDraw(CDC*) {}
