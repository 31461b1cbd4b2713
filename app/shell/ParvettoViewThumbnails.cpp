// CParvettoView: the thumbnail browser laid over the file list: opening and closing it,
// its sizes, and following the folder it moves into.
#include "app/shell/ParvettoView.h"
#include "app/shell/ParvettoViewSettings.h"
#include "core/FileCipher.h"
#include "framework/CmdUI.h"
#include "res/Resource.h"
#include "viewers/MultipleSelectorBrowser.h"

namespace {

// The thumbnail width of each ThumbSize (any other stored value gives the first).
int ThumbWidthOf(int size)
{
    switch (size) {
    case 1:
        return 240;
    case 2:
        return 360;
    default:
        return 170;
    }
}

} // namespace

void CParvettoView::OnViewThumbnails()
{
    if (m_pThumbBrowser) {
        CloseThumbnails();
        return;
    }
    auto* browser = new CMultipleSelectorBrowser;
    browser->m_grid.m_requestedWidth = ThumbWidthOf(m_nThumbSize);
    CRect client;
    GetClientRect(&client);
    if (!browser->CreateAndShow(client, this)) {
        delete browser;
        return;
    }
    m_pThumbBrowser = browser;
    m_wndList.ShowWindow(SW_HIDE);
    browser->ShowWindow(SW_SHOW);
    browser->SetFocus();
    browser->RecalcLayout();
    browser->SetupThumbnailCells();
    browser->BrowseFolder(GetCurrentFolder());
}

void CParvettoView::CloseThumbnails()
{
    if (!m_pThumbBrowser)
        return;
    CMultipleSelectorBrowser* browser = m_pThumbBrowser;
    m_pThumbBrowser = nullptr;
    if (!browser->m_strCurrentItem.IsEmpty())
        m_wndList.SelectItemByPath(browser->m_strCurrentItem);
    m_wndList.ShowWindow(SW_SHOW);
    if (browser->m_hWnd)
        browser->DestroyWindow();
    delete browser;
    m_wndList.SetFocus();
}

void CParvettoView::OnUpdateViewThumbnails(CCmdUI* pCmdUI)
{
    pCmdUI->SetRadio(m_pThumbBrowser != nullptr);
}

void CParvettoView::ApplyThumbSize()
{
    WriteViewSetting(L"ThumbSize", m_nThumbSize);
    if (!m_pThumbBrowser)
        return;
    m_pThumbBrowser->m_folderTile.Release();
    m_pThumbBrowser->m_parentTile.Release();
    m_pThumbBrowser->m_grid.m_requestedWidth = ThumbWidthOf(m_nThumbSize);
    m_pThumbBrowser->RecalcLayout();
    m_pThumbBrowser->ResetThumbnails();
    m_pThumbBrowser->SetupThumbnailCells();
    m_pThumbBrowser->Invalidate();
}

void CParvettoView::OnThumbSize(UINT nID)
{
    m_nThumbSize = static_cast<int>(nID - ID_THUMB_SMALL);
    ApplyThumbSize();
}

void CParvettoView::OnUpdateThumbSize(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_nThumbSize == static_cast<int>(pCmdUI->m_nID - ID_THUMB_SMALL));
}

void CParvettoView::OnNextThumbSize()
{
    m_nThumbSize = m_nThumbSize >= 0 && m_nThumbSize < 2 ? m_nThumbSize + 1 : 0;
    ApplyThumbSize();
}

void CParvettoView::OnUpdateNextThumbSize(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pThumbBrowser != nullptr);
}

void CParvettoView::PauseThumbnails()
{
    if (m_pThumbBrowser)
        m_pThumbBrowser->PauseLoading();
}

void CParvettoView::ResumeThumbnails()
{
    if (m_pThumbBrowser)
        m_pThumbBrowser->ResumeLoading();
}

bool CParvettoView::TakeThumbnailItem()
{
    if (!m_pThumbBrowser)
        return false;
    m_wndList.m_selectedPath = m_pThumbBrowser->m_strCurrentItem;
    return true;
}

bool CParvettoView::IsThumbnailPicture(const CString& path)
{
    // Encrypted files are listed only when their stored name is a picture's.
    return IsEncryptedFilePath(path) || IsPictureFileName(path);
}

LRESULT CParvettoView::OnShowFolder(WPARAM, LPARAM)
{
    // The root view (drives) has no folder the list could show.
    if (m_pThumbBrowser && !m_pThumbBrowser->m_strCurrentFolder.IsEmpty())
        m_wndList.DisplayFolder(m_pThumbBrowser->m_strCurrentFolder);
    return 0;
}

BOOL CParvettoView::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt)
{
    if (m_pThumbBrowser)
        m_pThumbBrowser->ScrollByWheel(nFlags, zDelta, pt.x, pt.y);
    return CView::OnMouseWheel(nFlags, zDelta, pt);
}

void CParvettoView::BrowseThumbnails(const CString& folder, bool again)
{
    if (!m_pThumbBrowser)
        return;
    if (!again) {
        // The list follows a folder the browser entered itself: listing it a second
        // time would only drop the thumbnails it is making.
        CString shown = m_pThumbBrowser->m_strCurrentFolder;
        CString wanted = folder;
        shown.TrimRight(L'\\');
        wanted.TrimRight(L'\\');
        if (!shown.IsEmpty() && shown.CompareNoCase(wanted) == 0)
            return;
    }
    m_pThumbBrowser->BrowseFolder(folder);
}
