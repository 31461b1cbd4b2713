// CCodeEditCtrlDropTarget: the OLE drop target of an edit control. It accepts data that
// offers "CODE_TEXT" or CF_UNICODETEXT and hands everything else to the control.
#pragma once

#include "framework/OleDropTarget.h"

class CCodeEditCtrl;

class CCodeEditCtrlDropTarget : public COleDropTarget {
public:
    // Binds the target to the control's window.
    BOOL RegisterControl(CCodeEditCtrl* pCtrl);

    DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    void OnDragLeave(CWnd* pWnd) override;
    // Handles every drop itself: the default effect when the control took the data.
    DROPEFFECT OnDropEx(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropDefault, DROPEFFECT dropList,
                        CPoint point) override;

private:
    CCodeEditCtrl* m_pCtrl = nullptr;
};
