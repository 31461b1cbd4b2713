#include "app/shell/FindComboButton.h"

#include "res/Resource.h"

CFindComboButton::CFindComboButton() : CMFCToolBarComboBoxButton(ID_FIND_COMBO, 8, CBS_DROPDOWN) {}

BOOL CFindComboButton::NotifyCommand(int iNotifyCode)
{
    BOOL handled = CMFCToolBarComboBoxButton::NotifyCommand(iNotifyCode);
    // Focus changes of the box are no commands.
    if (iNotifyCode == CBN_SETFOCUS || iNotifyCode == CBN_KILLFOCUS)
        return TRUE;
    return handled;
}
