// CParvettoView: the view of the main frame. It follows the current folder, keeps the
// history of visited folders behind Back, Forward and the history menu, and keeps the
// viewer settings ("Autopreview", "TextView", "ImageView", "AsyncVideo" in the profile
// section "Settings"), which the Settings dialog changes.
#pragma once

#include "framework/Collections.h"
#include "framework/View.h"

class CParvettoDoc;

class CParvettoView : public CView {
    DECLARE_DYNCREATE(CParvettoView)
public:
    CParvettoView();
    ~CParvettoView() override;

    CParvettoDoc* GetDocument() const;
    // Visited folders, oldest first.
    const CStringArray& GetHistory() const { return m_history; }

    void OnDraw(CDC* pDC) override;

    int m_bAutoPreview;
    int m_bTextView;
    int m_bImageView;
    int m_bAsyncVideo;

protected:
    // "Enter Password...": the document asks for it.
    void OnEnterPassword();
    // "Settings...": the settings dialog, pre-filled and stored back on OK.
    void OnSettings();

    CStringArray m_history;

    DECLARE_MESSAGE_MAP()
};
