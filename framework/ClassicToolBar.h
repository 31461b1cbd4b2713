// CToolBar: a plain toolbar for a window that is no frame (a dialog): the common toolbar
// control with the buttons and images of a toolbar resource (ToolBarResource.h). Its
// buttons send WM_COMMAND to the parent. Nothing updates the buttons at idle time: the
// owner calls UpdateButtons, which asks the owner's update handlers (a button whose
// command has no handler is disabled).
// Simplified: no docking, floating, gripper or customisation; the bar style is stored
// and its CBRS_TOOLTIPS bit gives the buttons tooltips from the commands' strings.
#pragma once

#include "framework/BasePane.h"
#include "framework/Wnd.h"

#include <commctrl.h>

class CCmdTarget;

class CToolBar : public CWnd {
    DECLARE_DYNAMIC(CToolBar)
public:
    CToolBar() = default;
    ~CToolBar() override;
    CToolBar(const CToolBar&) = delete;
    CToolBar& operator=(const CToolBar&) = delete;

    BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT,
                  DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect rcBorders = CRect(0, 0, 0, 0),
                  UINT nID = AFX_IDW_TOOLBAR);
    // The buttons of the layout resource and the images of the bitmap of the same id.
    BOOL LoadToolBar(UINT nIDResource);
    void SetBarStyle(DWORD dwStyle) { m_dwBarStyle = dwStyle; }
    DWORD GetBarStyle() const { return m_dwBarStyle; }
    // The height the control wants for one row of buttons.
    int GetBarHeight() const;
    // Enables each button as its command's update handler in pTarget asks.
    void UpdateButtons(CCmdTarget* pTarget);
    BOOL IsButtonEnabled(UINT nID) const;

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    HIMAGELIST m_hImages = nullptr;
    DWORD m_dwBarStyle = 0;
    CString m_strTip;   // the text of the tooltip shown now
};
