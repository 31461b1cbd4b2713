// CDockablePane: a pane with a caption strip, shown in the frame's pane column.
// Simplified: panes do not float, tab, auto-hide or move between edges. They sit in one
// column at the left of the frame, in docking order from top to bottom, with dividers
// the user drags to resize the column and the panes; the caption strip (non-client area)
// shows the title and a close button that hides the pane. The creation options for
// gripper, tabs and floating are accepted and have no effect.
#pragma once

#include "framework/BasePane.h"

// Option words of Create, accepted for compatibility.
#define AFX_CBRS_REGULAR_TABS 0x0000
#define AFX_DEFAULT_DOCKING_PANE_STYLE 0x000F
#define CBRS_RIGHT_ALIGNED_STYLE 0x0000

class CDockablePane : public CPane {
    DECLARE_DYNAMIC(CDockablePane)
public:
    BOOL Create(LPCWSTR lpszCaption, CWnd* pParentWnd, const RECT& rect, BOOL bHasGripper, UINT nID,
                DWORD dwStyle, DWORD dwTabbedStyle = AFX_CBRS_REGULAR_TABS,
                DWORD dwControlBarStyle = AFX_DEFAULT_DOCKING_PANE_STYLE);
    // Puts this pane next to pTargetWindow in the column (CBRS_ALIGN_BOTTOM: below it).
    void DockToWindow(CDockablePane* pTargetWindow, DWORD dwAlignment);

    // The pane's size when it was created: the column width and the pane's own height.
    CSize GetInitialSize() const { return m_sizeInitial; }

protected:
    void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
    void OnNcPaint();
    LRESULT OnNcHitTest(CPoint point);
    void OnNcLButtonDown(UINT nHitTest, CPoint point);
    LRESULT OnSetText(WPARAM wParam, LPARAM lParam);

    int CaptionHeight() const;
    CRect CloseButtonRect(const CRect& window) const;   // in window coordinates

    CSize m_sizeInitial;

    DECLARE_MESSAGE_MAP()
};
