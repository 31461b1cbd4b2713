// The buttons of a CMFCToolBar: a plain command button, a button with a drop-down menu
// and a button that is a combo box. A button is a description (command, image, text)
// until its toolbar attaches it; a combo box button then creates its control window.
#pragma once

#include "framework/ComboBox.h"

#include <memory>

class CMFCToolBar;

class CMFCToolBarButton : public CObject {
    DECLARE_DYNAMIC(CMFCToolBarButton)
public:
    explicit CMFCToolBarButton(UINT uiID = 0, int iImage = -1, LPCWSTR lpszText = nullptr);
    CMFCToolBarButton(const CMFCToolBarButton& other);
    ~CMFCToolBarButton() override = default;
    CMFCToolBarButton& operator=(const CMFCToolBarButton&) = delete;

    virtual CMFCToolBarButton* Clone() const { return new CMFCToolBarButton(*this); }
    BOOL IsSeparator() const { return m_nID == 0; }

    // How the button appears in the native toolbar.
    virtual BYTE GetNativeStyle() const;
    virtual int GetNativeWidth() const { return 0; }   // a control's width; 0: an image button
    // The toolbar created or removed the native button; rect is its place in the toolbar.
    virtual void OnAttach(CMFCToolBar*) {}
    virtual void OnMove(const RECT&) {}
    virtual void OnDetach() {}
    // The control window standing for the button, if any.
    virtual HWND GetHwnd() const { return nullptr; }
    // A notification from the button's control; TRUE when the button handled it.
    virtual BOOL NotifyCommand(int iNotifyCode);

    UINT m_nID;       // the command; (UINT)-1 for a button without one
    int m_iImage;
    CString m_strText;
    UINT m_nNativeID = 0;   // the id of the native button (m_nID unless that is -1)
    CMFCToolBar* m_pToolBar = nullptr;
};

class CMFCToolBarMenuButton : public CMFCToolBarButton {
    DECLARE_DYNAMIC(CMFCToolBarMenuButton)
public:
    // Keeps a copy of hMenu's items. With a command (uiID != -1) the button runs it and its
    // arrow drops the menu down; without one, the whole button drops the menu down.
    CMFCToolBarMenuButton(UINT uiID, HMENU hMenu, int iImage, LPCWSTR lpszText = nullptr);
    CMFCToolBarMenuButton(const CMFCToolBarMenuButton& other);
    ~CMFCToolBarMenuButton() override;

    CMFCToolBarButton* Clone() const override { return new CMFCToolBarMenuButton(*this); }
    BYTE GetNativeStyle() const override;
    // A new popup menu with copies of the items; the caller destroys it.
    HMENU CreateMenu() const;

private:
    HMENU m_hMenu = nullptr;
};

// The combo box of a combo box button. Enter in its edit field and a choice from its
// list run the button's command, as if the button had been pressed.
class CMFCToolBarComboBoxCtrl : public CComboBox {
public:
    explicit CMFCToolBarComboBoxCtrl(class CMFCToolBarComboBoxButton* pButton) : m_pButton(pButton) {}
    BOOL PreTranslateMessage(MSG* pMsg) override;

private:
    class CMFCToolBarComboBoxButton* m_pButton;
};

class CMFCToolBarComboBoxButton : public CMFCToolBarButton {
    DECLARE_DYNAMIC(CMFCToolBarComboBoxButton)
public:
    // dwStyle: CBS_DROPDOWN (editable) or CBS_DROPDOWNLIST; iWidth 0 gives the default width.
    CMFCToolBarComboBoxButton(UINT uiID, int iImage, DWORD dwStyle = CBS_DROPDOWNLIST, int iWidth = 0);
    CMFCToolBarComboBoxButton(const CMFCToolBarComboBoxButton& other);
    ~CMFCToolBarComboBoxButton() override;

    CMFCToolBarButton* Clone() const override { return new CMFCToolBarComboBoxButton(*this); }
    BYTE GetNativeStyle() const override;
    int GetNativeWidth() const override { return m_iWidth; }
    void OnAttach(CMFCToolBar* pToolBar) override;
    void OnMove(const RECT& rect) override;
    void OnDetach() override;
    HWND GetHwnd() const override;
    BOOL NotifyCommand(int iNotifyCode) override;

    CComboBox* GetComboBox() const { return m_pCombo.get(); }
    HWND GetEditHwnd() const;
    CString GetText() const;
    void SetText(LPCWSTR lpszText);
    // Runs the button's command through its toolbar, as the button itself would.
    void PostCommand();

protected:
    DWORD m_dwStyle;
    int m_iWidth;
    std::unique_ptr<CMFCToolBarComboBoxCtrl> m_pCombo;
};
