// CFolderBar: the "Folders" pane. It holds the folder tree and registers for the shell's
// notifications about the Recycle Bin while it exists: when items reach or leave the
// bin, the view bound to the tree shows its folder afresh (it stays where it is).
#pragma once

#include "app/shell/MyMFCShellTreeCtrl.h"
#include "framework/DockablePane.h"

class CFolderBar : public CDockablePane {
public:
    CMyMFCShellTreeCtrl& GetTree() { return m_tree; }
    // The shell notification registration, 0 when there is none.
    ULONG GetNotifyId() const { return m_notifyId; }

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnSize(UINT nType, int cx, int cy);
    void OnSetFocus(CWnd* pOldWnd);
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnDestroy();
    // g_recycleBinNotifyMsg: wParam the event's item lists, lParam the event. Result 1.
    LRESULT OnNotifyRecycleBin(WPARAM wParam, LPARAM lParam);

    CMyMFCShellTreeCtrl m_tree;
    ULONG m_notifyId = 0;

    DECLARE_MESSAGE_MAP()
};
