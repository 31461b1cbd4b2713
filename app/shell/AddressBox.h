// CAddressBox: the address box in the rebar. Accessibility tools read its name as
// "Address". Enter in its edit field reaches the frame as the command IDOK.
#pragma once

#include "framework/ComboBox.h"

class CAddressBox : public CComboBoxEx {
public:
    CAddressBox();
    HRESULT get_accName(VARIANT varChild, BSTR* pszName) override;

protected:
    BOOL OnEndEdit(NMHDR* pNMHDR, LRESULT* pResult);

    DECLARE_MESSAGE_MAP()
};
