#include "app/shell/MyMFCShellListCtrl.h"

#include "app/shell/MyMFCShellTreeCtrl.h"
#include "framework/MessageMap.h"
#include "framework/WinApp.h"
#include "res/Resource.h"

IMPLEMENT_DYNAMIC(CMyMFCShellListCtrl, CMFCShellListCtrl)

BEGIN_MESSAGE_MAP(CMyMFCShellListCtrl, CMFCShellListCtrl)
    ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, &CMyMFCShellListCtrl::OnCustomDraw)
    ON_NOTIFY_REFLECT(NM_CLICK, &CMyMFCShellListCtrl::OnClick)
    ON_NOTIFY_REFLECT(LVN_ITEMCHANGED, &CMyMFCShellListCtrl::OnItemChanged)
    ON_NOTIFY_REFLECT(LVN_BEGINDRAG, &CMyMFCShellListCtrl::OnBeginDrag)
    ON_MESSAGE(WM_LBUTTONDBLCLK, &CMyMFCShellListCtrl::OnLButtonDblClk)
    ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

namespace {

const wchar_t* const kImageEnds[] = {L"jpeg", L".jpg", L".png", L".bmp", L".tif",
                                     L"tiff", L".gif", L".psd", L".pcx", L".tga"};

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

} // namespace

CMyMFCShellListCtrl::CMyMFCShellListCtrl()
{
    if (CWinApp* pApp = AfxGetApp())
        m_bAllowDoubleClick = static_cast<int>(pApp->GetProfileInt(L"Settings", L"allowdoubleclick", 1));
}

bool CMyMFCShellListCtrl::EndsAsImageName(const CString& name)
{
    CString end = name.Right(4);
    end.MakeLower();
    for (const wchar_t* image : kImageEnds) {
        if (end == image)
            return true;
    }
    return false;
}

CString CMyMFCShellListCtrl::TypeWordOf(const CString& storedName)
{
    int dot = storedName.ReverseFind(L'.');
    CString word = dot >= 2 ? storedName.Mid(dot + 1) : storedName;
    word.MakeUpper();
    return word;
}

CMyMFCShellTreeCtrl* CMyMFCShellListCtrl::GetRelatedShellTree() const
{
    if (!m_hwndRelatedTree || !::IsWindow(m_hwndRelatedTree))
        return nullptr;
    return dynamic_cast<CMyMFCShellTreeCtrl*>(CWnd::FromHandlePermanent(m_hwndRelatedTree));
}

void CMyMFCShellListCtrl::OnSetColumns()
{
    while (DeleteColumn(0)) {
    }
    InsertColumn(0, LoadText(IDS_LIST_NAME), LVCFMT_LEFT, 250);
    InsertColumn(1, LoadText(IDS_LIST_SIZE), LVCFMT_RIGHT, 75);
    InsertColumn(2, LoadText(IDS_LIST_TYPE), LVCFMT_LEFT, 140);
    InsertColumn(3, LoadText(IDS_LIST_MODIFIED), LVCFMT_LEFT, 140);
}

HRESULT CMyMFCShellListCtrl::DisplayFolder(LPAFX_SHELLITEMINFO lpItemInfo)
{
    HRESULT hr = LoadFolder(lpItemInfo);
    if (FAILED(hr) || !lpItemInfo)
        return hr;
    CMyMFCShellTreeCtrl* pTree = GetRelatedShellTree();
    if (pTree && !m_bNoNotify) {
        // The tree follows only while its pane is shown (its own visible style: at
        // start-up the frame itself is not shown yet); network paths are not expanded.
        CWnd* pPane = pTree->GetParent();
        if (pPane && (pPane->GetStyle() & WS_VISIBLE)) {
            CString path;
            GetCurrentFolder(path);
            pTree->SelectPidlByName(m_pidlCurFQ, path.Left(2) != L"\\\\");
        }
    }
    NotifyFolderChanged();
    return hr;
}

HRESULT CMyMFCShellListCtrl::EnumObjects(LPSHELLFOLDER pParentFolder, LPITEMIDLIST pidlParent)
{
    HRESULT hr = S_OK;
    m_shownNames.clear();
    IEnumIDList* pEnum = OpenEnumerator(pParentFolder, hr);
    if (!pEnum)
        return hr;
    CString folderPath;
    GetCurrentFolder(folderPath);
    if (folderPath.Right(1) != L"\\")
        folderPath += L"\\";
    CMyMFCShellTreeCtrl* pTree = GetRelatedShellTree();
    int columns = GetColumnCount();

    LPITEMIDLIST pidlChild = nullptr;
    while (pEnum->Next(1, &pidlChild, nullptr) == S_OK) {
        SFGAOF attributes = 0;
        int index = InsertShellItem(pParentFolder, pidlParent, pidlChild, attributes);
        if (index < 0)
            continue;
        LPAFX_SHELLITEMINFO pItem = GetItemInfo(index);
        bool isImage = false;
        CString typeWord;
        for (int column = 0; column < columns; ++column) {
            CString text = OnGetItemText(index, column, pItem);
            if (column == 0) {
                if ((attributes & SFGAO_FOLDER) && pTree)
                    pTree->SetCachedName(pItem->pidlFQ, text);
                ShownName& shown = m_shownNames[reinterpret_cast<LPARAM>(pItem)];
                shown.folder = (attributes & SFGAO_FOLDER) != 0;
                shown.name = text;
                if (IsCipheredName(text)) {
                    CString plain = m_nameCipher.DecryptName(text);
                    if (plain != text) {
                        shown.name = plain;
                        text = plain + L"*";
                    }
                } else if (IsEncryptedFileName(text)) {
                    CString stored = m_fileCipher.ReadStoredName(folderPath + text);
                    if (!stored.IsEmpty()) {
                        isImage = EndsAsImageName(stored);
                        typeWord = TypeWordOf(stored);
                        shown.name = stored;
                        text = stored + L"*";
                    }
                }
            } else if (column == 2) {
                if (isImage)
                    text = L"Image File";
                else if (!typeWord.IsEmpty())
                    text = typeWord + L" File";
            }
            SetItemText(index, column, text);
        }
    }
    pEnum->Release();
    return hr;
}

int CMyMFCShellListCtrl::OnCompareItems(LPARAM lParam1, LPARAM lParam2, int iColumn)
{
    auto* pItem1 = reinterpret_cast<LPAFX_SHELLITEMINFO>(lParam1);
    auto* pItem2 = reinterpret_cast<LPAFX_SHELLITEMINFO>(lParam2);
    if (!pItem1 || !pItem2)
        return 0;
    switch (iColumn) {
    case 0:
        return CompareShownNames(lParam1, lParam2);
    case 1:
    case 3: {
        CString path1, path2;
        WIN32_FILE_ATTRIBUTE_DATA data1{}, data2{};
        if (!GetItemStatus(pItem1, path1, data1))
            return -1;
        if (!GetItemStatus(pItem2, path2, data2))
            return 1;
        if (iColumn == 3)
            return ::CompareFileTime(&data1.ftLastWriteTime, &data2.ftLastWriteTime);
        bool folder1 = (data1.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        bool folder2 = (data2.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (folder1)
            return -1;
        if (folder2)
            return 1;
        uint64_t size1 = (static_cast<uint64_t>(data1.nFileSizeHigh) << 32) | data1.nFileSizeLow;
        uint64_t size2 = (static_cast<uint64_t>(data2.nFileSizeHigh) << 32) | data2.nFileSizeLow;
        return size1 < size2 ? -1 : size1 > size2 ? 1 : 0;
    }
    case 2: {
        CString types[2];
        LPAFX_SHELLITEMINFO items[2] = {pItem1, pItem2};
        for (int i = 0; i < 2; ++i) {
            SHFILEINFOW info{};
            ::SHGetFileInfoW(reinterpret_cast<LPCWSTR>(items[i]->pidlFQ), 0, &info, sizeof info,
                             SHGFI_PIDL | SHGFI_TYPENAME | SHGFI_DISPLAYNAME);
            types[i] = info.szTypeName;
            CString path;
            WIN32_FILE_ATTRIBUTE_DATA data{};
            if (IsEncryptedFileName(info.szDisplayName) && GetItemStatus(items[i], path, data)) {
                CString stored = m_fileCipher.ReadStoredName(path);
                types[i] = stored.IsEmpty() ? CString(L" File") : TypeWordOf(stored) + L" File";
            }
        }
        return types[0].CompareNoCase(types[1]);
    }
    default:
        return 0;
    }
}

int CMyMFCShellListCtrl::CompareShownNames(LPARAM lParam1, LPARAM lParam2)
{
    // Sorting by the names on disk would scatter encrypted items by their enciphered
    // names, an order the user cannot follow.
    const auto one = m_shownNames.find(lParam1), two = m_shownNames.find(lParam2);
    if (one != m_shownNames.end() && two != m_shownNames.end()) {
        const int order = AfxCompareShownNames(one->second.folder, one->second.name, two->second.folder, two->second.name);
        if (order != 0)
            return order;
    }
    return CMFCShellListCtrl::OnCompareItems(lParam1, lParam2, 0);
}

void CMyMFCShellListCtrl::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* pDraw = reinterpret_cast<NMLVCUSTOMDRAW*>(pNMHDR);
    *pResult = CDRF_DODEFAULT;
    int item = static_cast<int>(pDraw->nmcd.dwItemSpec);
    switch (pDraw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        *pResult = CDRF_NOTIFYITEMDRAW;
        break;
    case CDDS_ITEMPREPAINT: {
        CString name = GetItemText(item, 0);
        int length = name.GetLength();
        if (length > 0 && name[length - 1] == L'*') {
            pDraw->clrText = RGB(205, 55, 55);
            if (length > 4 && EndsAsImageName(name.Left(length - 1))) {
                CString end = name.Mid(length - 5, 4);
                end.MakeLower();
                pDraw->clrText = RGB(190, 55, 39);
                pDraw->clrTextBk = end == L".gif" ? RGB(230, 230, 255) : RGB(253, 255, 208);
            }
        }
        if (GetItemState(item, LVIS_SELECTED) & LVIS_SELECTED)
            *pResult = CDRF_NOTIFYPOSTPAINT;
        break;
    }
    case CDDS_ITEMPOSTPAINT: {
        // Without the focus the selection is marked by a dotted frame: black around the
        // focused item, red around the others.
        if (::GetFocus() == m_hWnd || !(GetItemState(item, LVIS_SELECTED) & LVIS_SELECTED))
            break;
        CRect bounds;
        if (!GetItemRect(item, &bounds, LVIR_BOUNDS))
            break;
        ::InflateRect(&bounds, -2, -1);
        bool focused = (GetItemState(item, LVIS_FOCUSED) & LVIS_FOCUSED) != 0;
        HPEN hPen = ::CreatePen(PS_DOT, 1, focused ? RGB(0, 0, 0) : RGB(255, 0, 0));
        HGDIOBJ hOldPen = ::SelectObject(pDraw->nmcd.hdc, hPen);
        HGDIOBJ hOldBrush = ::SelectObject(pDraw->nmcd.hdc, ::GetStockObject(NULL_BRUSH));
        ::Rectangle(pDraw->nmcd.hdc, bounds.left, bounds.top, bounds.right, bounds.bottom);
        ::SelectObject(pDraw->nmcd.hdc, hOldBrush);
        ::SelectObject(pDraw->nmcd.hdc, hOldPen);
        ::DeleteObject(hPen);
        break;
    }
    default:
        break;
    }
}

int CMyMFCShellListCtrl::SelectItemByPath(LPCWSTR lpszPath)
{
    if (!lpszPath || !*lpszPath)
        return 0;
    wchar_t drive[_MAX_DRIVE] = {}, directory[_MAX_DIR] = {};
    if (_wsplitpath_s(lpszPath, drive, _MAX_DRIVE, directory, _MAX_DIR, nullptr, 0, nullptr, 0) != 0)
        return 0;
    CString folder = CString(drive) + directory;
    CString current;
    GetCurrentFolder(current);
    if (current.Right(1) != L"\\")
        current += L"\\";
    if (current != folder)
        DisplayFolder(folder);

    SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    int found = -1;
    for (int i = 0; i < GetItemCount() && found < 0; ++i) {
        CString path;
        GetItemPath(path, i);
        if (path == lpszPath)
            found = i;
    }
    if (found >= 0)
        SetItemState(found, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EnsureVisible(found, FALSE);
    return 0;
}
