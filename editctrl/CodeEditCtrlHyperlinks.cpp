// CCodeEditCtrl hyperlinks: the link under a point, opening the link under the mouse
// (Ctrl+click) and its tooltip text.
#include "editctrl/CodeEditCtrlInternal.h"

#include "framework/CmdTarget.h"
#include "framework/base/MessageBox.h"

#include <shellapi.h>

BOOL CCodeEditCtrl::OpenHyperlink(int nOffset, const CString& strURL)
{
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    // The link is text of the document: the shell's default action for it may start any
    // program (a "file://" link to one runs it), so the user decides.
    CString question;
    question.Format(L"Open this link with the program the system uses for it?\n\n%s", strURL.GetString());
    BOOL opened = FALSE;
    if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        CWaitCursor wait;
        opened = reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, nullptr, strURL, nullptr, nullptr, SW_HIDE)) > 32;
    }
    m_nHotHyperlink = -1;
    RedrawOffsetRow(nOffset);
    return opened;
}

int CCodeEditCtrl::FindHyperlinkAtPoint(CPoint point)
{
    if (!m_rectTextArea.PtInRect(point))
        return -1;
    const int offset = PointToOffset(point, TRUE, TRUE);
    return offset == -1 || offset >= m_strText.GetLength() ? -1 : FindHyperlinkAt(offset);
}

BOOL CCodeEditCtrl::GetHyperlinkToolTipText(CString& text)
{
    if (m_bHyperlinksOn && m_nHotHyperlink >= 0 && m_nHotHyperlink < static_cast<int>(m_arrHyperlinks.size())) {
        const CODE_EDIT_HYPERLINK_DEF& link = m_arrHyperlinks[m_nHotHyperlink];
        text.Format(L"%s\nCTRL + click to follow the link", link.m_strURL.GetString());
        return AcceptHyperlinkToolTip(link.m_nOffset, text);
    }
    text.Empty();
    return FALSE;
}
