// CComboBox and CComboBoxEx: wrappers of the common combo box controls. Items are
// text only; positions are 0-based, CB_ERR (-1) when absent.
#pragma once

#include "framework/Wnd.h"

#include <commctrl.h>

class CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)
public:
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
    int SetCurSel(int nSelect) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(nSelect))); }
    int AddString(LPCWSTR lpszString);
    int InsertString(int nIndex, LPCWSTR lpszString);
    int DeleteString(UINT nIndex) { return static_cast<int>(SendMessage(CB_DELETESTRING, nIndex)); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int FindStringExact(int nIndexStart, LPCWSTR lpszFind) const;
    void GetLBText(int nIndex, CString& rString) const;
    // The edit field of a drop-down combo box (null for a drop-down list).
    HWND GetEditHwnd() const;
};

class CComboBoxEx : public CComboBox {
    DECLARE_DYNAMIC(CComboBoxEx)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) override;

    int InsertItem(const COMBOBOXEXITEMW* pCBItem);
    BOOL GetItem(COMBOBOXEXITEMW* pCBItem) const;
    int DeleteItem(int iIndex) { return static_cast<int>(SendMessage(CBEM_DELETEITEM, static_cast<WPARAM>(iIndex))); }
    // Appends an item that has only a text.
    int AddTextItem(LPCWSTR lpszText);
    void GetItemText(int nIndex, CString& rString) const;
    CWnd* GetEditCtrl() const { return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(CBEM_GETEDITCONTROL))); }
    CWnd* GetComboBoxCtrl() const { return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(CBEM_GETCOMBOCONTROL))); }
};
