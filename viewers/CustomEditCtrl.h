// CCustomEditCtrl: the program's edit control: the code edit control with tag colouring
// for HTML and XML text, element outlining (CXmlOutlineParser), collapsed blocks that stay
// collapsed when their text is parsed again, and quieter failure notification.
#pragma once

#include "editctrl/CodeEditCtrl.h"

class CCustomEditCtrl : public CCodeEditCtrl {
    DECLARE_DYNAMIC(CCustomEditCtrl)
public:
    CCustomEditCtrl();
    ~CCustomEditCtrl() override = default;

    // Inside "<...>" (not "<%...%>"): uncoloured characters red, "=" blue; "<", ">" and
    // "/" blue everywhere; outside tags the scheme's colours are dropped.
    void AdjustCharColor(wchar_t ch, int nOffset, COLORREF& clrText, COLORREF& clrBack) override;
    CCodeOutlineParser* MakeOutlineParser() override;
    // Blocks parsed again with the same range and type keep their collapsed state.
    void ApplyOutlineChanges(CODE_EDIT_OUTLINE_CHANGES* pChanges, BOOL bRedraw) override;
    // A beep, except for the silent codes (no selection, indent, drop); never a message box.
    void NotifyOperationFailed(DWORD dwCode) override;
    static BOOL BeepsFor(DWORD dwCode);

    // Element outlining of the control's parser on or off.
    void SetTagOutlining(BOOL bOn);
    // The member-access token (".", "->", "::") ending at nOffset; the offset then moves
    // before its first character.
    virtual BOOL MatchMemberAccessToken(const CString& text, int& nOffset, CString& token);

    BOOL m_bTagColoring = FALSE;   // set by the editor window for HTML and XML
};
