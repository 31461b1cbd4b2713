// CParvettoView: the view of the main frame. It follows the current folder, keeps the
// history of visited folders behind Back, Forward and the history menu, and keeps the
// viewer settings ("Autopreview", "TextView", "ImageView", "AsyncVideo" in the profile
// section "Settings"), which the Settings dialog changes.
#pragma once

#include "app/shell/MyMFCShellListCtrl.h"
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
    // Binds the Folders tree to the file list and opens "Settings"/"LastPath" in it.
    void OnInitialUpdate() override;

    CMyMFCShellListCtrl& GetFileList() { return m_wndList; }

    int m_bAutoPreview;
    int m_bTextView;
    int m_bImageView;
    int m_bAsyncVideo;

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnSize(UINT nType, int cx, int cy);
    void OnSetFocus(CWnd* pOldWnd);
    BOOL OnEraseBkgnd(CDC* pDC);
    // The list shows another folder: the frame takes its path (or display name).
    LRESULT OnChangeCurrentFolder(WPARAM wParam, LPARAM lParam);
    // "Enter Password...": the document asks for it; names show deciphered afterwards.
    void OnEnterPassword();
    // "Settings...": the settings dialog, pre-filled and stored back on OK.
    void OnSettings();

    CStringArray m_history;
    CMyMFCShellListCtrl m_wndList;

    DECLARE_MESSAGE_MAP()
};
