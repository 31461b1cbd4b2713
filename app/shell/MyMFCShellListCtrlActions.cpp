// The file list's reactions: selection, double-click and Enter, the shell's default
// action, the clipboard and dragging files out of the list.
#include "app/shell/MyMFCShellListCtrl.h"

#include "app/shell/ParvettoApp.h"
#include "framework/base/MessageBox.h"
#include "res/Resource.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <cstring>

namespace {

const wchar_t* const kImageExtensions[] = {L".jpeg", L".jpg", L".png", L".bmp", L".tif", L".tiff", L".gif", L".psd"};
const wchar_t* const kTextExtensions[] = {L".cs",  L".cpp", L".c",   L".hpp", L".h",   L".txt", L".nfo", L".asp",
                                          L".htm", L".html", L".bas", L".pas", L".asm", L".js",  L".sql", L".xml"};

template <size_t N>
bool IsOneOf(const CString& lower, const wchar_t* const (&list)[N])
{
    for (const wchar_t* entry : list) {
        if (lower == entry)
            return true;
    }
    return false;
}

} // namespace

SCODE CDropSource::QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState)
{
    return COleDropSource::QueryContinueDrag(bEscapePressed, dwKeyState);
}

SCODE CDropSource::GiveFeedback(DROPEFFECT dropEffect)
{
    m_nLastEffect = dropEffect;
    return COleDropSource::GiveFeedback(dropEffect);
}

BOOL CDropSource::OnBeginDrag(CWnd* pWnd)
{
    m_nLastEffect = 0;
    m_bDragStarted = 1;
    return COleDropSource::OnBeginDrag(pWnd);
}

void CMyMFCShellListCtrl::SendToParent(UINT message, WPARAM wParam)
{
    if (CWnd* pParent = GetParent())
        pParent->SendMessage(message, wParam);
}

CString CMyMFCShellListCtrl::NoProgramMessage(const CString& type)
{
    if (type.IsEmpty())
        return L"No program on this computer opens files without a type.";
    return L"No program on this computer opens files of the type \"" + type + L"\".";
}

BOOL CMyMFCShellListCtrl::IsTextExtension(LPCWSTR lpszExtension)
{
    CString lower = lpszExtension ? lpszExtension : L"";
    lower.MakeLower();
    return IsOneOf(lower, kTextExtensions);
}

void CMyMFCShellListCtrl::OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    auto* pChange = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
    if (!(pChange->uChanged & LVIF_STATE) || !(pChange->uNewState & LVIS_SELECTED))
        return;
    int focused = GetNextItem(-1, LVNI_FOCUSED);
    if (focused < 0)
        return;
    CString path;
    GetItemPath(path, focused);
    if (path.IsEmpty())
        return;
    m_selectedPath = path;
    m_selectedName = GetItemText(focused, 0);
    SendToParent(WM_LIST_SELCHANGE);
}

void CMyMFCShellListCtrl::OnClick(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
}

int CMyMFCShellListCtrl::ItemAtPoint(CPoint point) const
{
    UINT flags = 0;
    int item = HitTest(point, &flags);
    return item >= 0 && (flags & (LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON)) ? item : -1;
}

LRESULT CMyMFCShellListCtrl::OnLButtonDblClk(WPARAM, LPARAM lParam)
{
    CPoint point(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    int focused = GetNextItem(-1, LVNI_FOCUSED);
    if (ItemAtPoint(point) >= 0 && focused >= 0)
        DoDefault(focused);
    else
        DisplayParentFolder();
    return 0;
}

void CMyMFCShellListCtrl::DoDefault(int iItem)
{
    LPAFX_SHELLITEMINFO pItem = GetItemInfo(iItem);
    if (!pItem || !pItem->pidlFQ || !pItem->pidlRel)
        return;
    LPSHELLFOLDER pFolder = pItem->pParentFolder;
    if (pFolder)
        pFolder->AddRef();
    else if (FAILED(::SHGetDesktopFolder(&pFolder)))
        return;

    SFGAOF attributes = SFGAO_FOLDER;
    LPCITEMIDLIST child = pItem->pidlRel;
    if (FAILED(pFolder->GetAttributesOf(1, &child, &attributes)))
        attributes = 0;
    if (attributes & SFGAO_FOLDER) {
        DisplayFolder(pItem);
    } else if (m_bAllowDoubleClick) {
        CString path;
        GetItemPath(path, iItem);
        CString text = GetItemText(iItem, 0);
        bool starred = text.GetLength() > 2 && text[text.GetLength() - 1] == L'*';
        if (starred)
            text = text.Left(text.GetLength() - 1);
        // A starred item opens by the extension of the name stored inside it.
        CString extension = ::PathFindExtensionW(path);
        if (starred && text.ReverseFind(L'.') >= 2)
            extension = text.Mid(text.ReverseFind(L'.'));
        CString lower = extension;
        lower.MakeLower();
        if (m_bImageView && IsOneOf(lower, kImageExtensions)) {
            m_selectedPath = path;
            SendToParent(WM_OPEN_SECURE, 1);
        } else if (m_bTextView && IsTextExtension(extension)) {
            m_selectedPath = path;
            SendToParent(WM_OPEN_SECURE, 0);
        } else if (IsEncryptedFileName(::PathFindFileNameW(path))) {
            m_contextPath = path;
            m_nPendingCommand = ID_OPEN_TEMP_DECRYPT;
            SendToParent(WM_LIST_COMMAND, ID_OPEN_TEMP_DECRYPT);
        } else if (UINT id = InvokeDefaultCommand(pFolder, pItem->pidlRel, pItem->pidlFQ)) {
            SendToParent(AFX_WM_ON_AFTER_SHELL_COMMAND, id);
        } else if (!path.IsEmpty()) {
            AfxMessageBox(NoProgramMessage(::PathFindExtensionW(path)), MB_OK | MB_ICONEXCLAMATION);
        }
    }
    pFolder->Release();
}

BOOL CMyMFCShellListCtrl::InvokeShellCommand(IContextMenu* pMenu, UINT nId)
{
    CMINVOKECOMMANDINFO invoke{};
    invoke.cbSize = sizeof invoke;
    invoke.hwnd = GetParent() ? GetParent()->m_hWnd : m_hWnd;
    invoke.lpVerb = MAKEINTRESOURCEA(nId - 1);
    invoke.nShow = SW_SHOWNORMAL;
    return SUCCEEDED(pMenu->InvokeCommand(&invoke));
}

UINT CMyMFCShellListCtrl::InvokeDefaultCommand(LPSHELLFOLDER pFolder, LPCITEMIDLIST pidlChild, LPCITEMIDLIST pidlFQ,
                                               HANDLE* process)
{
    IContextMenu* pMenu = nullptr;
    if (FAILED(pFolder->GetUIObjectOf(m_hWnd, 1, &pidlChild, IID_IContextMenu, nullptr, reinterpret_cast<void**>(&pMenu))) ||
        !pMenu)
        return 0;
    // Wine gives an empty menu when asked for the default item only: the whole menu is
    // built and its default item taken.
    UINT result = 0;
    HMENU hMenu = ::CreatePopupMenu();
    if (hMenu && SUCCEEDED(pMenu->QueryContextMenu(hMenu, 0, 1, 0x7FFF, CMF_EXPLORE))) {
        UINT id = ::GetMenuDefaultItem(hMenu, FALSE, 0);
        if (id != static_cast<UINT>(-1) && id >= 1 && RunDefaultVerb(pidlFQ, process))
            result = id;
    }
    if (hMenu)
        ::DestroyMenu(hMenu);
    pMenu->Release();
    return result;
}

BOOL CMyMFCShellListCtrl::RunDefaultVerb(LPCITEMIDLIST pidlFQ, HANDLE* process)
{
    // The default item runs as the item's default verb: Wine's file menus report success
    // for their default item without running the registered command.
    SHELLEXECUTEINFOW execute{};
    execute.cbSize = sizeof execute;
    execute.fMask = SEE_MASK_IDLIST | SEE_MASK_FLAG_NO_UI | (process ? SEE_MASK_NOCLOSEPROCESS : 0);
    execute.hwnd = GetParent() ? GetParent()->m_hWnd : m_hWnd;
    execute.lpIDList = const_cast<LPITEMIDLIST>(pidlFQ);
    execute.nShow = SW_SHOWNORMAL;
    const BOOL ran = ::ShellExecuteExW(&execute);
    if (!ran && execute.hProcess) {
        ::CloseHandle(execute.hProcess);
        execute.hProcess = nullptr;
    }
    if (process)
        *process = execute.hProcess;
    return ran;
}

BOOL CMyMFCShellListCtrl::ShellOpen(LPCWSTR lpszPath, HANDLE* process)
{
    if (process)
        *process = nullptr;
    if (!lpszPath || !*lpszPath)
        return FALSE;
    CString folder(lpszPath, static_cast<int>(::PathFindFileNameW(lpszPath) - lpszPath));
    CString name = ::PathFindFileNameW(lpszPath);
    LPSHELLFOLDER pDesktop = nullptr;
    if (name.IsEmpty() || FAILED(::SHGetDesktopFolder(&pDesktop)))
        return FALSE;
    LPITEMIDLIST pidlFolder = nullptr, pidlChild = nullptr;
    LPSHELLFOLDER pFolder = nullptr;
    UINT id = 0;
    if (SUCCEEDED(pDesktop->ParseDisplayName(m_hWnd, nullptr, folder.GetBuffer(), nullptr, &pidlFolder, nullptr)) &&
        SUCCEEDED(pDesktop->BindToObject(pidlFolder, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&pFolder))) &&
        SUCCEEDED(pFolder->ParseDisplayName(m_hWnd, nullptr, name.GetBuffer(), nullptr, &pidlChild, nullptr))) {
        LPITEMIDLIST pidlFQ = ::ILCombine(pidlFolder, pidlChild);
        id = pidlFQ ? InvokeDefaultCommand(pFolder, pidlChild, pidlFQ, process) : 0;
        ::CoTaskMemFree(pidlFQ);
        if (id)
            SendToParent(AFX_WM_ON_AFTER_SHELL_COMMAND, id);
    }
    folder.ReleaseBuffer();
    name.ReleaseBuffer();
    ::CoTaskMemFree(pidlChild);
    ::CoTaskMemFree(pidlFolder);
    if (pFolder)
        pFolder->Release();
    pDesktop->Release();
    return id != 0;
}

HGLOBAL CMyMFCShellListCtrl::MakeDropFiles(const CStringArray& paths)
{
    SIZE_T size = sizeof(DROPFILES) + sizeof(wchar_t);
    for (INT_PTR i = 0; i < paths.GetSize(); ++i)
        size += (static_cast<SIZE_T>(paths[i].GetLength()) + 1) * sizeof(wchar_t);
    HGLOBAL hGlobal = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, size);
    auto* pDrop = hGlobal ? static_cast<DROPFILES*>(::GlobalLock(hGlobal)) : nullptr;
    if (!pDrop) {
        ::GlobalFree(hGlobal);
        return nullptr;
    }
    pDrop->pFiles = sizeof(DROPFILES);
    pDrop->fWide = TRUE;
    auto* pText = reinterpret_cast<wchar_t*>(pDrop + 1);
    for (INT_PTR i = 0; i < paths.GetSize(); ++i) {
        memcpy(pText, paths[i].GetString(), paths[i].GetLength() * sizeof(wchar_t));
        pText += paths[i].GetLength() + 1;   // the NUL is already there
    }
    ::GlobalUnlock(hGlobal);
    return hGlobal;
}

void CMyMFCShellListCtrl::CopyPathToClipboard(LPCWSTR lpszPath)
{
    CStringArray paths;
    paths.Add(lpszPath ? lpszPath : L"");
    HGLOBAL hDrop = MakeDropFiles(paths);
    if (!hDrop)
        return;
    if (!::OpenClipboard(m_hWnd)) {
        ::GlobalFree(hDrop);
        return;
    }
    ::EmptyClipboard();
    if (!::SetClipboardData(CF_HDROP, hDrop))
        ::GlobalFree(hDrop);   // still ours when the clipboard did not take it
    ::CloseClipboard();
}

void CMyMFCShellListCtrl::GetSelectedPaths(CStringArray& paths) const
{
    for (int item = GetNextItem(-1, LVNI_SELECTED); item >= 0; item = GetNextItem(item, LVNI_SELECTED)) {
        CString path;
        GetItemPath(path, item);
        paths.Add(path);
    }
}

CString CMyMFCShellListCtrl::GetFocusedItemPath() const
{
    CString path;
    int item = GetNextItem(-1, LVNI_FOCUSED);
    if (item >= 0)
        GetItemPath(path, item);
    return path;
}

DROPEFFECT CMyMFCShellListCtrl::GetDropEffectForKeys(DWORD dwKeyState)
{
    return (dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

DROPEFFECT CMyMFCShellListCtrl::OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint)
{
    if (!pDataObject || pDataObject->IsDataAvailable(static_cast<CLIPFORMAT>(g_shellFileListFormat)) ||
        !pDataObject->IsDataAvailable(CF_HDROP))
        return DROPEFFECT_NONE;
    return GetDropEffectForKeys(dwKeyState);
}

void CMyMFCShellListCtrl::OnBeginDrag(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    CStringArray paths;
    GetSelectedPaths(paths);
    HGLOBAL hDrop = MakeDropFiles(paths);
    if (!hDrop)
        return;
    // A one-byte block under the list's own format marks the data as coming from here.
    HGLOBAL hMark = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, 1);
    if (!hMark) {
        ::GlobalFree(hDrop);
        return;
    }
    auto* pSource = new COleDataSource;
    pSource->CacheGlobalData(CF_HDROP, hDrop);
    pSource->CacheGlobalData(static_cast<CLIPFORMAT>(g_shellFileListFormat), hMark);

    // Drop targets see Ctrl held and copy unless they decide otherwise.
    CDropSource dropSource;
    ::keybd_event(VK_CONTROL, 0, 0, 0);
    DROPEFFECT effect = pSource->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE, &dropSource);
    ::keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
    pSource->InternalRelease();   // frees both blocks once the target has let go too

    if (effect == DROPEFFECT_MOVE) {
        for (int item = GetNextItem(-1, LVNI_SELECTED); item >= 0; item = GetNextItem(item - 1, LVNI_SELECTED))
            DeleteItem(item);
    }
}
