// CPaneDivider: the bar between the frame's pane column and its view (vertical), or
// between two panes of the column (horizontal). Dragging it resizes them.
#pragma once

#include "framework/Wnd.h"

class CFrameWndEx;
class CDockablePane;

class CPaneDivider : public CWnd {
public:
    // pPaneBelow: the pane whose height a horizontal divider sets; null for the vertical one.
    CPaneDivider(CFrameWndEx* pFrame, CDockablePane* pPaneBelow) : m_pFrame(pFrame), m_pPaneBelow(pPaneBelow) {}
    BOOL Create();
    BOOL IsVertical() const { return m_pPaneBelow == nullptr; }
    static int Thickness() { return 4; }

protected:
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);

    CFrameWndEx* m_pFrame;
    CDockablePane* m_pPaneBelow;
    BOOL m_bDragging = FALSE;

    DECLARE_MESSAGE_MAP()
};
