// CEditorWindow: the Edit menu's commands and their update handlers, and finding.
#include "viewers/EditorWindow.h"

#include "editctrl/CodeEditUndo.h"
#include "framework/CmdUI.h"
#include "viewers/CustomEditCtrl.h"

#include <algorithm>

void CEditorWindow::OnEditUndo()
{
    if (m_pEditCtrl)
        m_pEditCtrl->UndoStep(TRUE, TRUE);
}

void CEditorWindow::OnEditRedo()
{
    if (m_pEditCtrl)
        m_pEditCtrl->RedoStep(TRUE, TRUE);
}

void CEditorWindow::OnEditCut()
{
    if (m_pEditCtrl && m_pEditCtrl->IsCutAllowed())
        m_pEditCtrl->CutSelection();
}

void CEditorWindow::OnEditCopy()
{
    if (m_pEditCtrl && m_pEditCtrl->IsCopyAllowed())
        m_pEditCtrl->CopySelection();
}

void CEditorWindow::OnEditPaste()
{
    if (m_pEditCtrl && m_pEditCtrl->IsPasteAllowed())
        m_pEditCtrl->PasteFromClipboard(-1);
}

void CEditorWindow::OnEditSelectAll()
{
    if (m_pEditCtrl)
        m_pEditCtrl->SelectByAction(EDIT_SELECT_ALL);
}

void CEditorWindow::OnUpdateEditCut(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pEditCtrl && m_pEditCtrl->IsCutAllowed());
}

void CEditorWindow::OnUpdateEditCopy(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pEditCtrl && m_pEditCtrl->IsCopyAllowed());
}

void CEditorWindow::OnUpdateEditPaste(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pEditCtrl && m_pEditCtrl->IsPasteAllowed());
}

void CEditorWindow::OnUpdateEditUndo(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pEditCtrl && m_pEditCtrl->HasUndoStep());
}

void CEditorWindow::OnUpdateEditRedo(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pEditCtrl && m_pEditCtrl->HasRedoStep());
}

BOOL CEditorWindow::FindInText(LPCWSTR lpszText, int nOptions)
{
    if (!m_pEditCtrl)
        return FALSE;
    const BOOL forward = (nOptions & EDITOR_FIND_FORWARD) != 0;
    const BOOL matchCase = (nOptions & EDITOR_FIND_MATCH_CASE) != 0;
    const BOOL wholeWord = (nOptions & EDITOR_FIND_WHOLE_WORD) != 0;
    if (nOptions & EDITOR_FIND_REPLACE_NEXT)
        return m_pEditCtrl->ReplaceNextMatch(lpszText, g_editorReplaceText, forward, matchCase, wholeWord);
    if (nOptions & EDITOR_FIND_REPLACE_ALL)
        return m_pEditCtrl->ReplaceAllMatches(lpszText, g_editorReplaceText, forward, matchCase, wholeWord) > 0;
    return m_pEditCtrl->SearchAndSelect(lpszText, forward, matchCase, wholeWord);
}

void CEditorWindow::GetFindSeed(CString& text)
{
    if (!m_pEditCtrl || !g_editorFindSeedOn)
        return;
    // The seed is decrypted text: every copy on the way is overwritten, and so is the
    // old text before it is replaced (a longer text would leave it in freed memory).
    auto seed = [&text](CString& found) {
        WipeEditString(text);
        text = found;
        WipeEditString(found);
    };
    int first, second;
    m_pEditCtrl->GetSelectionRange(first, second);
    const int start = std::min(first, second), end = std::max(first, second);
    if (start >= 0 && start < end) {
        CString selected = m_pEditCtrl->GetTextBuffer().Mid(start, end - start);
        if (selected.Find(L'\n') >= 0) {
            WipeEditString(selected);   // a selection over several lines seeds nothing
            return;
        }
        selected.Replace(L'\t', L' ');
        seed(selected);
        return;
    }
    CString word;
    if (m_pEditCtrl->GetWordAtOffset(m_pEditCtrl->GetCaretOffset(), word))
        seed(word);
}

void CEditorWindow::OnFindButton()
{
    WipeEditString(g_editorFindText);
    m_wndFindEdit.GetWindowText(g_editorFindText);
    FindInText(g_editorFindText, g_editorFindOptions);
}

void CEditorWindow::OnEditFind()
{
    GetFindSeed(g_editorFindText);
    m_wndFindEdit.SetWindowText(g_editorFindText);
    m_wndFindEdit.SetFocus();
    OnFindButton();
}
