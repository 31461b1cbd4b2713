// CMFCReBar: the common rebar control along the top of the frame. Each bar added becomes
// a band (a window-less bar such as the native menu's CMFCMenuBar adds none); its height
// follows its bands, and a change of height lays the frame out again.
#pragma once

#include "framework/BasePane.h"

#include <commctrl.h>

class CMFCReBar : public CPane {
    DECLARE_DYNAMIC(CMFCReBar)
public:
    BOOL Create(CWnd* pParentWnd, DWORD dwCtrlStyle = RBS_BANDBORDERS,
                DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_TOP,
                UINT nID = AFX_IDW_REBAR);
    // dwStyle: band styles (RBBS_...); RBBS_BREAK starts a new row.
    BOOL AddBar(CWnd* pBar, LPCWSTR pszText = nullptr, DWORD dwStyle = RBBS_GRIPPERALWAYS | RBBS_FIXEDBMP);
    int GetBandCount() const { return static_cast<int>(SendMessage(RB_GETBANDCOUNT)); }

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;

protected:
    void OnHeightChange(NMHDR* pNMHDR, LRESULT* pResult);

    DECLARE_MESSAGE_MAP()
};
