#include "app/shell/AddressBox.h"

#include "framework/FrameWnd.h"

BEGIN_MESSAGE_MAP(CAddressBox, CComboBoxEx)
    ON_NOTIFY_REFLECT_EX(CBEN_ENDEDITW, &CAddressBox::OnEndEdit)
END_MESSAGE_MAP()

CAddressBox::CAddressBox()
{
    EnableActiveAccessibility();
}

HRESULT CAddressBox::get_accName(VARIANT, BSTR* pszName)
{
    *pszName = ::SysAllocString(L"Address");
    return *pszName ? S_OK : E_OUTOFMEMORY;
}

BOOL CAddressBox::OnEndEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    // The combo box reports Enter only as the end of the edit: it becomes the frame's
    // IDOK command, with the typed text still in the edit field.
    auto* info = reinterpret_cast<NMCBEENDEDITW*>(pNMHDR);
    *pResult = FALSE;
    if (info->iWhy == CBENF_RETURN) {
        if (CWnd* pFrame = GetParentFrame())
            pFrame->SendMessage(WM_COMMAND, IDOK, 0);
    }
    return FALSE;
}
