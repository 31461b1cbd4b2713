// CCustomEditCtrl: the program's edit control: the code edit control with tag colouring
// for HTML and XML text, element outlining (CXmlOutlineParser), collapsed blocks that stay
// collapsed when their text is parsed again, line marks in the sidebar (toggled by a
// double-click there while switched on), a find history, tooltips only for hyperlinks,
// collapsed blocks and the words of its tooltip table, and quieter failure notification.
#pragma once

#include "editctrl/CodeEditCtrl.h"

#include <list>
#include <map>
#include <vector>

// Marker types of the program's edit control.
enum : UINT {
    CUSTOM_MARKER_LINE_MARK = 0x10000,    // a dark-red dot in the sidebar
    CUSTOM_MARKER_MARK_COLOR = 0x20000,   // the line colour of a marked line
    CUSTOM_MARKER_FIXED = 0x40000,        // stays on its line number whatever is edited
    CUSTOM_MARKER_YELLOW_DOT = 0x80000,   // a yellow dot with a dark-red outline
};

// The texts searched for in every edit control of the process, most recent last, each
// once (UI thread only). A list, so that its texts never move in memory: they come from
// decrypted text and are overwritten before they go.
extern std::list<CString> g_EditFindHistory;

class CCustomEditCtrl : public CCodeEditCtrl {
    DECLARE_DYNAMIC(CCustomEditCtrl)
public:
    CCustomEditCtrl();
    ~CCustomEditCtrl() override = default;

    // Records the text in g_EditFindHistory, then searches as the base does.
    BOOL SearchAndSelect(LPCWSTR lpszText, BOOL bForward, BOOL bMatchCase, BOOL bWholeWord) override;
    // Line marks as dark-red dots, CUSTOM_MARKER_YELLOW_DOT as yellow ones; other markers
    // as the base draws them.
    void DrawMarker(CDC* pDC, const CRect& rect, CCodeEditMarker* pMarker) override;
    BOOL MayMoveMarker(CCodeEditMarker* pMarker) override { return IsMarkerAdjustable(pMarker); }
    BOOL MayDeleteMarker(CCodeEditMarker* pMarker) override { return IsMarkerAdjustable(pMarker); }
    // FALSE for fixed markers: they neither follow inserted or deleted lines nor go with
    // a deleted line.
    virtual BOOL IsMarkerAdjustable(CCodeEditMarker* pMarker);
    // A hyperlink's or collapsed block's own tooltip as proposed; any other word only when
    // the tooltip table holds it (the text then becomes the table's).
    BOOL AcceptToolTipText(CString& text) override;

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

    // Adds (TRUE) or removes the line mark and its line colour on a row (-1: the caret's).
    BOOL ToggleLineMark(int nRow);
    void ClearLineMarks();
    BOOL GetToggleMarksByDblClick() const { return m_bToggleMarksByDblClick; }
    // Returns the old value.
    BOOL SetToggleMarksByDblClick(BOOL bOn);
    // Words that get a tooltip, with its text; the program adds none.
    std::map<CString, CString>& GetToolTipTable() { return m_mapToolTips; }
    // The member-access token (".", "->", "::") ending at nOffset; the offset then moves
    // before its first character.
    virtual BOOL MatchMemberAccessToken(const CString& text, int& nOffset, CString& token);

    BOOL m_bTagColoring = FALSE;   // set by the editor window for HTML and XML

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    // In the sidebar, with marking by double-click on: toggles the row's line mark.
    void OnLButtonDblClk(UINT nFlags, CPoint point);

private:
    BOOL m_bToggleMarksByDblClick = FALSE;
    std::map<CString, CString> m_mapToolTips;

    DECLARE_MESSAGE_MAP()
};
