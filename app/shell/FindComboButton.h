// CFindComboButton: the find box of the toolbar, an editable combo box that runs the find
// command (103) when the user presses Enter or picks an earlier search.
#pragma once

#include "framework/ToolBarButtons.h"

class CFindComboButton : public CMFCToolBarComboBoxButton {
public:
    CFindComboButton();
    CFindComboButton(const CFindComboButton&) = default;

    CMFCToolBarButton* Clone() const override { return new CFindComboButton(*this); }
    BOOL NotifyCommand(int iNotifyCode) override;
};
