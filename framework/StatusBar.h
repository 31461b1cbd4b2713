// CMFCStatusBar: the common-control status bar along the frame's bottom edge. Pane 0 is
// the message pane and takes the free width; each other pane shows its indicator's
// string (for example "CAP") while the frame's update handler enables it, and stays
// empty otherwise.
#pragma once

#include "framework/BasePane.h"

#include <vector>

class CMFCStatusBar : public CPane {
    DECLARE_DYNAMIC(CMFCStatusBar)
public:
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT nID = AFX_IDW_STATUS_BAR);
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
    BOOL SetPaneText(int nIndex, LPCWSTR lpszNewText, BOOL bUpdate = TRUE);
    CString GetPaneText(int nIndex) const;
    UINT GetItemID(int nIndex) const;
    int GetCount() const { return static_cast<int>(m_panes.size()); }

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHandler) override;

protected:
    void OnSize(UINT nType, int cx, int cy);
    void UpdateParts();

    struct Pane {
        UINT id;
        CString indicator;   // the indicator's string; empty for the message pane
        CString text;
        int width;
    };
    std::vector<Pane> m_panes;

    DECLARE_MESSAGE_MAP()
};
