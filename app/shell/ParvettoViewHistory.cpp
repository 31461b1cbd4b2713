// CParvettoView: following the list's current folder: history, Back, Forward, Up, the
// refreshes and the folder-change watch.
#include "app/jobs/ParvettoDoc.h"
#include "app/shell/MainFrame.h"
#include "app/shell/ParvettoView.h"
#include "core/FileUtility.h"
#include "core/NameCipher.h"
#include "framework/CmdUI.h"
#include "framework/WinApp.h"
#include "res/Resource.h"

namespace {

CMainFrame* MainFrame()
{
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}

CMyMFCShellTreeCtrl* FolderTree()
{
    CMainFrame* pFrame = MainFrame();
    if (!pFrame || !pFrame->GetFolderBar().GetTree().m_hWnd)
        return nullptr;
    return &pFrame->GetFolderBar().GetTree();
}

// A folder path as the encryption and decryption jobs leave it: every component that
// no longer exists is looked for under its enciphered name, or under its deciphered
// name when it is an enciphered one (the jobs rename folders only so). Empty when the
// folder is not found that way, as for a folder that was removed.
CString FollowRenamedFolder(const CString& path)
{
    const CNameCipher cipher;
    CString found;
    int start = 0;
    while (start <= path.GetLength()) {
        int end = path.Find(L'\\', start);
        if (end < 0)
            end = path.GetLength();
        const CString name = path.Mid(start, end - start);
        CString next = found + name;
        // The drive ("C:") and empty components stay as they are.
        if (start > 0 && !name.IsEmpty() && CFileUtility::GetPathKind(next) != 2) {
            const CString other = IsCipheredName(name) ? cipher.DecryptName(name) : cipher.EncryptName(name);
            next = found + other;
            if (other == name || CFileUtility::GetPathKind(next) != 2)
                return CString();
        }
        found = end < path.GetLength() ? next + L"\\" : next;
        start = end + 1;
    }
    return found == path ? CString() : found;
}

} // namespace

CString CParvettoView::GetCurrentFolder() const
{
    CString folder;
    if (!m_wndList.GetCurrentFolder(folder))
        folder.Empty();
    return folder;
}

CString CParvettoView::GetFolderText() const
{
    CString folder;
    if (!m_wndList.GetCurrentFolder(folder) && !m_wndList.GetCurrentFolderName(folder))
        folder = L"????";
    return folder;
}

LRESULT CParvettoView::OnChangeCurrentFolder(WPARAM, LPARAM)
{
    const CString folder = GetFolderText();
    CMainFrame* pFrame = MainFrame();
    if (pFrame && pFrame->m_hWnd)
        pFrame->OnFolderChanged(folder);
    BrowseThumbnails(folder, false);
    if (CParvettoDoc* pDoc = GetDocument())
        pDoc->m_lastPreviewPath.Empty();   // the next selection previews again

    // A folder already visited only moves the index: the entries after it stay, so a new
    // folder after Back is appended at the end.
    m_historyIndex = -1;
    for (INT_PTR i = 0; i < m_history.GetSize(); ++i) {
        if (m_history[i] == folder) {
            m_historyIndex = static_cast<int>(i);
            break;
        }
    }
    if (m_historyIndex < 0) {
        m_historyIndex = static_cast<int>(m_history.Add(folder));
        if (m_history.GetSize() > kMaxHistory) {
            m_history.RemoveAt(0);
            --m_historyIndex;
        }
    }

    // Only a file-system path is watched: a display name would name a folder relative
    // to the program's working folder.
    StopFolderWatch();
    StartFolderWatch(GetCurrentFolder());
    return 0;
}

void CParvettoView::StartFolderWatch(const CString& folder)
{
    if (m_hChangeHandle || folder.IsEmpty() || folder[0] == L'\\')
        return;
    CString path = folder;
    if (path[path.GetLength() - 1] != L'\\')
        path += L'\\';
    HANDLE handle = ::FindFirstChangeNotificationW(path, FALSE,
                                                   FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME);
    m_hChangeHandle = handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

void CParvettoView::StopFolderWatch()
{
    if (m_hChangeHandle) {
        ::FindCloseChangeNotification(m_hChangeHandle);
        m_hChangeHandle = nullptr;
    }
}

LRESULT CParvettoView::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
    if (m_hChangeHandle && ::WaitForSingleObject(m_hChangeHandle, 0) == WAIT_OBJECT_0) {
        ::FindNextChangeNotification(m_hChangeHandle);
        m_bRefreshPending = 1;
    }
    if (m_bRefreshPending)
        RefreshList();
    return 0;
}

LRESULT CParvettoView::OnAfterShellCommand(WPARAM wParam, LPARAM)
{
    // The shell's delete, cut and paste commands change the folder's contents.
    if (wParam == 17 || wParam == 18 || wParam == 27)
        SetRefreshPending();
    return 0;
}

void CParvettoView::RefreshList()
{
    if (CMyMFCShellTreeCtrl* pTree = FolderTree())
        pTree->RefreshSelected();
    m_wndList.Refresh();
    m_bRefreshPending = 0;
}

void CParvettoView::SyncTreeToList()
{
    if (CMyMFCShellTreeCtrl* pTree = FolderTree()) {
        pTree->Refresh();
        pTree->SelectPidlByName(m_wndList.GetCurrentItemIdList(), TRUE);
    }
}

void CParvettoView::OnJobDone()
{
    RefreshList();
    SetTimer(kWatchTimer, 500);
    BrowseThumbnails(GetCurrentFolder(), true);
}

void CParvettoView::OnRefresh()
{
    RefreshList();
}

void CParvettoView::OnFolderUp()
{
    m_wndList.DisplayParentFolder();
}

void CParvettoView::OnUpdateFolderUp(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_wndList.IsDesktop());
}

bool CParvettoView::ShowHistoryEntry(INT_PTR i)
{
    if (SUCCEEDED(m_wndList.DisplayFolder(m_history[i])))
        return true;
    const CString renamed = FollowRenamedFolder(m_history[i]);
    if (renamed.IsEmpty())
        return false;
    // The change of folder then finds this entry and makes it the current one.
    m_history[i] = renamed;
    return SUCCEEDED(m_wndList.DisplayFolder(renamed));
}

void CParvettoView::ShowHistoryFrom(INT_PTR i, int step)
{
    for (; i >= 0 && i < m_history.GetSize(); i += step) {
        if (ShowHistoryEntry(i))
            return;
    }
}

void CParvettoView::OnBack()
{
    if (AfxGetMainWnd())
        ShowHistoryFrom(m_historyIndex - 1, -1);
}

void CParvettoView::OnUpdateBack(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_historyIndex > 0);
}

void CParvettoView::OnForward()
{
    if (AfxGetMainWnd())
        ShowHistoryFrom(m_historyIndex + 1, 1);
}

void CParvettoView::OnUpdateForward(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_historyIndex < m_history.GetSize() - 1);
}

void CParvettoView::OnHistoryFolder(UINT nID)
{
    const INT_PTR i = static_cast<INT_PTR>(nID) - ID_HISTORY_FIRST;
    if (i >= 0 && i < m_history.GetSize())
        ShowHistoryEntry(i);
}

void CParvettoView::OnClearHistory()
{
    m_history.RemoveAll();
    m_historyIndex = -1;
}
