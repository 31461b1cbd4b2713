// CParvettoView: the view of the main frame. It follows the current folder and keeps
// the history of visited folders behind Back, Forward and the history menu.
#pragma once

#include "framework/Collections.h"
#include "framework/View.h"

class CParvettoDoc;

class CParvettoView : public CView {
    DECLARE_DYNCREATE(CParvettoView)
public:
    CParvettoView() = default;
    ~CParvettoView() override;

    CParvettoDoc* GetDocument() const;
    // Visited folders, oldest first.
    const CStringArray& GetHistory() const { return m_history; }

    void OnDraw(CDC* pDC) override;

protected:
    CStringArray m_history;

    DECLARE_MESSAGE_MAP()
};
