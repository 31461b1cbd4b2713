// CParvettoView: the menu and toolbar commands: the find box, list styles, the
// document's jobs on the current folder or the selection, the viewer settings, and the
// commands the file list sends.
#include "app/jobs/ParvettoDoc.h"
#include "app/jobs/SettingsDlg.h"
#include "app/shell/FindComboButton.h"
#include "app/shell/MainFrame.h"
#include "app/shell/ParvettoApp.h"
#include "app/shell/ParvettoView.h"
#include "app/shell/ParvettoViewSettings.h"
#include "core/FileUtility.h"
#include "framework/CmdUI.h"
#include "framework/ComboBox.h"
#include "framework/FrameworkIds.h"
#include "framework/base/MessageBox.h"
#include "framework/ShellManager.h"
#include "framework/WinApp.h"
#include "res/Resource.h"
#include "viewers/MultipleSelectorBrowser.h"

namespace {

// Commands the file list may send with WM_LIST_COMMAND besides "Open File (Temp Decypt)".
constexpr UINT kListCopyPath = 32790;
constexpr UINT kListDeleteFile = 32794;

const wchar_t kSelectFirst[] = L"Select files and/or folders in the list first";

} // namespace

int ReadViewSetting(LPCWSTR name, int defaultValue)
{
    CWinApp* pApp = AfxGetApp();
    return pApp ? static_cast<int>(pApp->GetProfileInt(kViewSettings, name, defaultValue)) : defaultValue;
}

void WriteViewSetting(LPCWSTR name, int value)
{
    if (CWinApp* pApp = AfxGetApp())
        pApp->WriteProfileInt(kViewSettings, name, value);
}

void CParvettoView::OnFind()
{
    auto* pFrame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (CFindComboButton* pFind = pFrame ? pFrame->GetFocusedFindCombo() : nullptr) {
        // The box posts the command with its own window as the source.
        const MSG& msg = AfxGetCurrentMessage();
        const bool fromBox = msg.message == WM_COMMAND && LOWORD(msg.wParam) == ID_FIND_COMBO &&
                             msg.lParam == reinterpret_cast<LPARAM>(pFind->GetHwnd());
        if (fromBox)
            g_findText = pFind->GetText();
        if (!g_findText.IsEmpty()) {
            if (CComboBox* pCombo = pFind->GetComboBox()) {
                // FindStringExact ignores case; the box keeps texts that differ in case.
                for (int i = pCombo->GetCount() - 1; i >= 0; --i) {
                    CString entry;
                    pCombo->GetLBText(i, entry);
                    if (entry == g_findText)
                        pCombo->DeleteString(static_cast<UINT>(i));
                }
                pCombo->InsertString(0, g_findText);
                pCombo->SetCurSel(0);
            }
            if (!fromBox)
                pFind->SetText(g_findText);
        }
    }
    CParvettoDoc* pDoc = GetDocument();
    if (!pDoc || g_findText.IsEmpty())
        return;
    CString target;
    if (g_findText != m_lastFindText) {
        m_findHits.RemoveAll();
        m_nHitIndex = 0;
        pDoc->SearchFolder(GetCurrentFolder(), g_findText, m_findHits);
        if (m_findHits.GetSize() > 0)
            target = m_findHits[0];
    } else if (m_findHits.GetSize() > 0) {
        ++m_nHitIndex;
        target = m_findHits[m_nHitIndex % m_findHits.GetSize()];
    }
    m_lastFindText = g_findText;
    m_wndList.SelectItemByPath(target);
}

namespace {

DWORD ListStyleOf(UINT nID)
{
    switch (nID) {
    case ID_VIEW_LARGEICON:
        return LVS_ICON;
    case ID_VIEW_SMALLICON:
        return LVS_SMALLICON;
    case ID_VIEW_LIST:
        return LVS_LIST;
    default:
        return LVS_REPORT;
    }
}

} // namespace

void CParvettoView::OnViewStyle(UINT nID)
{
    m_wndList.ModifyStyle(LVS_TYPEMASK, ListStyleOf(nID));
}

void CParvettoView::OnUpdateViewStyle(CCmdUI* pCmdUI)
{
    // The five views are one choice: while the thumbnail browser lies over the list,
    // "Show Thumbnails" carries the mark, not the hidden list's style beside it.
    pCmdUI->SetRadio(!m_pThumbBrowser && (m_wndList.GetStyle() & LVS_TYPEMASK) == ListStyleOf(pCmdUI->m_nID));
}

void CParvettoView::OnEnterPassword()
{
    if (!GetDocument()->EnterPassword(GetCurrentFolder()))
        return;
    // Names now show deciphered.
    RefreshList();
    SyncTreeToList();
    BrowseThumbnails(GetCurrentFolder(), true);
}

bool CParvettoView::TakeSelection(LPCWSTR emptyMessage)
{
    CParvettoDoc* pDoc = GetDocument();
    pDoc->m_selectedPaths.RemoveAll();
    // While the thumbnail browser lies over the list, what the user sees selected is the
    // browser's current item, not the hidden list's selection.
    if (m_pThumbBrowser)
        pDoc->m_selectedPaths.Add(m_pThumbBrowser->m_strCurrentItem);
    else
        m_wndList.GetSelectedPaths(pDoc->m_selectedPaths);
    // Virtual items have no path.
    for (INT_PTR i = pDoc->m_selectedPaths.GetSize() - 1; i >= 0; --i) {
        if (pDoc->m_selectedPaths[i].IsEmpty())
            pDoc->m_selectedPaths.RemoveAt(i);
    }
    if (pDoc->m_selectedPaths.GetSize() > 0)
        return true;
    AfxMessageBox(emptyMessage);
    return false;
}

void CParvettoView::OnEncryptFolder()
{
    GetDocument()->EncryptCurrentFolder(GetCurrentFolder());
}

void CParvettoView::OnEncryptSelected()
{
    if (TakeSelection(kSelectFirst))
        GetDocument()->EncryptSelected();
}

void CParvettoView::OnDecryptFolder()
{
    GetDocument()->DecryptCurrentFolder(GetCurrentFolder());
}

void CParvettoView::OnDecryptSelected()
{
    if (TakeSelection(L"Select single file or folder in the list first"))
        GetDocument()->DecryptSelected();
}

void CParvettoView::OnDecryptSelectedTo()
{
    CParvettoDoc* pDoc = GetDocument();
    pDoc->m_selectedPaths.RemoveAll();
    const CString source = GetCurrentFolder();
    if (source.IsEmpty() || !TakeSelection(kSelectFirst) || !afxShellManager)
        return;
    CString destination;
    if (!afxShellManager->BrowseForFolder(destination, this, source, L"Decrypt and Copy Selected files/folders to :",
                                          BIF_RETURNONLYFSDIRS))
        return;
    pDoc->DecryptSelectedTo(destination, source);
}

void CParvettoView::OnDecryptFolderTo()
{
    // Offered in the menu; decrypting a whole folder into another is not a command of
    // this program ("DeCrypt Selected To..." copies a selection).
}

void CParvettoView::PickFolderAndShow(LPCWSTR title)
{
    CString folder;
    if (!afxShellManager || !afxShellManager->BrowseForFolder(folder, this, GetCurrentFolder(), title))
        return;
    AfxMessageBox(L"The selected path is: " + folder);
}

void CParvettoView::OnMoveTo()
{
    PickFolderAndShow(L"Move the selected item(s) to the folder:");
}

void CParvettoView::OnCopyTo()
{
    PickFolderAndShow(L"Copy the selected item(s) to the folder:");
}

void CParvettoView::OnVerifyRecovery()
{
    GetDocument()->VerifyRecovery(GetCurrentFolder(), 0);
}

void CParvettoView::OnRepairFiles()
{
    GetDocument()->VerifyRecovery(GetCurrentFolder(), 1);
}

void CParvettoView::OnIntegrityTest()
{
    GetDocument()->IntegrityTest(GetCurrentFolder());
}

void CParvettoView::OnZipFolder()
{
    CParvettoDoc* pDoc = GetDocument();
    // The backup wipes its temporary archive itself, except when that is the only copy
    // of the new archive: then its message says where the archive is kept.
    pDoc->ZipFolder(GetCurrentFolder(), pDoc->MakeTempFileName());
}

void CParvettoView::OnUnzipFolder()
{
    const CString archive = m_wndList.GetFocusedItemPath();
    if (!archive.IsEmpty())
        GetDocument()->UnzipArchive(GetCurrentFolder(), archive);
}

LRESULT CParvettoView::OnListSelChange(WPARAM, LPARAM)
{
    CParvettoDoc* pDoc = GetDocument();
    // The thumbnail browser's item has no displayed name: the document reads it.
    const bool browser = TakeThumbnailItem();
    if (m_bAutoPreview && pDoc)
        pDoc->OnSelectionChanged(m_wndList.m_selectedPath, browser ? CString() : m_wndList.m_selectedName);
    return 0;
}

LRESULT CParvettoView::OnOpenSecure(WPARAM wParam, LPARAM)
{
    CParvettoDoc* pDoc = GetDocument();
    if (!pDoc)
        return 0;
    const bool fromBrowser = TakeThumbnailItem();
    if (m_wndList.m_selectedPath.IsEmpty())
        return 0;
    if (fromBrowser && !IsThumbnailPicture(m_wndList.m_selectedPath)) {
        // A video in the browser: the image viewer would show nothing; it opens with its
        // own application, through a temporary decrypted copy when it is encrypted.
        OpenTempDecrypted(m_wndList.m_selectedPath);
        return 0;
    }
    pDoc->OpenInSecureViewer(m_wndList.m_selectedPath, static_cast<int>(wParam));
    return 0;
}

namespace {

// Flips a viewer setting and stores it at once.
void ToggleSetting(int& value, LPCWSTR name)
{
    value = !value;
    WriteViewSetting(name, value);
}

} // namespace

void CParvettoView::OnAllowDoubleClick()
{
    ToggleSetting(m_wndList.m_bAllowDoubleClick, L"allowdoubleclick");
}

void CParvettoView::OnUpdateAllowDoubleClick(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_wndList.m_bAllowDoubleClick != 0);
}

void CParvettoView::OnAutoPreview()
{
    ToggleSetting(m_bAutoPreview, L"Autopreview");
}

void CParvettoView::OnUpdateAutoPreview(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bAutoPreview != 0);
}

void CParvettoView::OnSecureTextView()
{
    ToggleSetting(m_bTextView, L"TextView");
    m_wndList.m_bTextView = m_bTextView;
}

void CParvettoView::OnUpdateSecureTextView(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bTextView != 0);
}

void CParvettoView::OnSecureImageView()
{
    ToggleSetting(m_bImageView, L"ImageView");
    m_wndList.m_bImageView = m_bImageView;
}

void CParvettoView::OnUpdateSecureImageView(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bImageView != 0);
}

void CParvettoView::OnSettings()
{
    CParvettoDoc* pDoc = GetDocument();
    CSettingsDlg dialog;
    dialog.m_bAllowRoot = pDoc->m_bAllowRoot;
    dialog.m_bDoubleClickOpens = m_wndList.m_bAllowDoubleClick;
    dialog.m_bAsyncVideo = m_bAsyncVideo;
    dialog.m_bAutoPreview = m_bAutoPreview;
    dialog.m_bImageView = m_bImageView;
    dialog.m_bTextView = m_bTextView;
    if (dialog.DoModal() != IDOK)
        return;
    pDoc->m_bAllowRoot = dialog.m_bAllowRoot;   // never stored
    m_bAsyncVideo = dialog.m_bAsyncVideo;
    m_bAutoPreview = dialog.m_bAutoPreview;
    m_bImageView = dialog.m_bImageView;
    m_bTextView = dialog.m_bTextView;
    m_wndList.m_bAllowDoubleClick = dialog.m_bDoubleClickOpens;
    m_wndList.m_bImageView = m_bImageView;
    m_wndList.m_bTextView = m_bTextView;
    WriteViewSetting(L"allowdoubleclick", dialog.m_bDoubleClickOpens);
    WriteViewSetting(L"AsyncVideo", m_bAsyncVideo);
    WriteViewSetting(L"Autopreview", m_bAutoPreview);
    WriteViewSetting(L"ImageView", m_bImageView);
    WriteViewSetting(L"TextView", m_bTextView);
}

LRESULT CParvettoView::OnListCommand(WPARAM wParam, LPARAM)
{
    m_playbackState = PLAYBACK_NONE;
    const CString path = m_wndList.m_contextPath;
    if (path.IsEmpty())
        return 0;
    switch (wParam) {
    case ID_OPEN_TEMP_DECRYPT:
        OpenTempDecrypted(path);
        break;
    case ID_DECRYPT_FOLDER:
        OnDecryptFolder();
        break;
    case kListDeleteFile: {
        const bool file = CFileUtility::GetPathKind(path) == 1;
        const CString question = CString(file ? L"Delete the Encrypted file?\n"
                                       : L"Delete the Encrypted Directory with everything inside?\n") + path;
        if (AfxMessageBox(question, MB_YESNO) == IDYES) {
            CFileUtility utility;
            utility.RemovePath(path);
        }
        break;
    }
    case kListCopyPath:
        m_wndList.CopyPathToClipboard(path);
        break;
    default:
        break;
    }
    return 0;
}
