// CMultipleSelectorBrowser: what the grid lists. A folder shows its sub-folders (in the
// file list's order, by the names the user sees) and then its pictures (by the name the
// user sees), each filtered by the typed search text; the root view shows the pictures
// folder, the desktop and the drives.
#include "viewers/MultipleSelectorBrowser.h"

#include "core/NameCipher.h"
#include "framework/CmdTarget.h"
#include "framework/ShellManager.h"
#include "framework/base/FileFind.h"

#include <algorithm>
#include <utility>

namespace {

CString Lower(CString text)
{
    text.MakeLower();
    return text;
}

// The folder part of a path, up to and including its last "\".
CString FolderOf(const CString& path)
{
    return path.Left(path.ReverseFind(L'\\') + 1);
}

} // namespace

bool CMultipleSelectorBrowser::FolderExists(LPCWSTR path)
{
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

const CBrowserEntry* CMultipleSelectorBrowser::GetEntry(int index) const
{
    return index >= 0 && index < GetEntryCount() ? m_entries[static_cast<size_t>(index)].get() : nullptr;
}

CString CMultipleSelectorBrowser::GetEntryPath(int index) const
{
    const CBrowserEntry* entry = GetEntry(index);
    return entry ? entry->m_path : CString();
}

void CMultipleSelectorBrowser::AddEntry(const CString& path, const CString& displayName, BOOL folder)
{
    auto entry = std::make_unique<CBrowserEntry>();
    entry->m_path = path;
    entry->m_displayName = displayName;
    entry->m_bFolder = folder ? 1 : 0;
    m_entries.push_back(std::move(entry));
}

void CMultipleSelectorBrowser::ClearEntries()
{
    m_entries.clear();
}

bool CMultipleSelectorBrowser::IsImageFile(const CString& path, CString& displayName)
{
    displayName.Empty();
    if (IsListedFileName(path))
        return true;
    if (!IsEncryptedFilePath(path))
        return false;
    // Without the key the stored name does not read and the file is not listed.
    const CString stored = m_fileCipher.ReadStoredName(path);
    if (!stored.IsEmpty())
        displayName = FolderOf(path) + stored;
    return IsPictureFileName(displayName);
}

bool CMultipleSelectorBrowser::MatchesSearch(const CString& name) const
{
    return m_strSearch.IsEmpty() || Lower(name).Find(m_strSearch) >= 0;
}

CString CMultipleSelectorBrowser::NormaliseFolder(CString path)
{
    if (path.GetLength() > 2 && path.Right(3) == L"\\..") {
        path.Truncate(path.GetLength() - 3);
        const int slash = path.ReverseFind(L'\\');
        path = slash < 0 ? CString() : path.Left(slash);
    }
    if (!path.IsEmpty() && !FolderExists(path))
        path.Empty();
    return path;
}

void CMultipleSelectorBrowser::ListRoot(bool special)
{
    m_strCurrentFolder.Empty();
    if (special) {
        if (!m_strPicturesFolder.IsEmpty())
            AddEntry(m_strPicturesFolder, CString(), TRUE);
        if (!m_strDesktopFolder.IsEmpty())
            AddEntry(m_strDesktopFolder, CString(), TRUE);
    }
    for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
        const wchar_t root[] = {letter, L':', L'\\', 0};
        const UINT type = GetDriveTypeW(root);
        if (type == DRIVE_FIXED || type == DRIVE_REMOVABLE || type == DRIVE_REMOTE)
            AddEntry(CString(root), CString(), TRUE);
    }
}

void CMultipleSelectorBrowser::ListFolder(CString folder)
{
    m_strSearch.MakeLower();
    if (m_hWnd)
        SetFocus();
    if (folder.Right(1) != L"\\")
        folder += L'\\';
    m_strCurrentFolder = folder;

    struct Folder {
        CString path, displayName;
        CString shown, onDisk;   // the names the order goes by
    };
    std::vector<Folder> folders;
    std::vector<std::pair<CString, CString>> files;   // path, display name
    CFileFind finder;
    BOOL more = finder.FindFile(folder + L"*.*");
    while (more) {
        more = finder.FindNextFile();
        const CString name = finder.GetFileName();
        if (name.IsEmpty() || name == L"." || name == L"..")
            continue;
        const CString path = finder.GetFilePath();
        if (finder.IsDirectory()) {
            if (name[0] == L'.')
                continue;
            CString displayName;
            if (IsCipheredPathName(path)) {
                const CString plain = CNameCipher().DecryptPathName(path);
                if (plain != path)
                    displayName = plain;
            }
            // The filter tests the name the user sees.
            const CString shown = displayName.IsEmpty() ? name : NameOfPath(displayName);
            if (MatchesSearch(shown))
                folders.push_back({path, displayName, shown, name});
        } else {
            CString displayName;
            if (IsImageFile(path, displayName) && MatchesSearch(displayName.IsEmpty() ? name : NameOfPath(displayName)))
                files.emplace_back(path, displayName);
        }
    }
    // Folders as the file list orders them, so that an encrypted one keeps its place by
    // the name the user sees, not by its enciphered name; folders shown alike by their
    // names on disk, compared the same way.
    std::stable_sort(folders.begin(), folders.end(), [](const Folder& a, const Folder& b) {
        const int order = AfxCompareShownNames(TRUE, a.shown, TRUE, b.shown);
        return (order != 0 ? order : AfxCompareShownNames(TRUE, a.onDisk, TRUE, b.onDisk)) < 0;
    });
    // A stable sort: the order of a bubble sort that swaps only greater neighbours.
    std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        const CString& keyA = a.second.IsEmpty() ? a.first : a.second;
        const CString& keyB = b.second.IsEmpty() ? b.first : b.second;
        return Lower(keyA).Compare(Lower(keyB)) < 0;
    });
    if (m_strSearch.IsEmpty())
        AddEntry(folder + L"..", CString(), TRUE);
    for (const Folder& found : folders)
        AddEntry(found.path, found.displayName, TRUE);
    for (const auto& [path, displayName] : files)
        AddEntry(path, displayName, FALSE);
}

void CMultipleSelectorBrowser::BrowseFolder(LPCWSTR path)
{
    CWaitCursor wait;
    // The picture enlarged belongs to the folder being left.
    CloseEnlarged();
    ClearEntries();
    ResetThumbnailsAndImages();
    ResumeLoading();
    m_strSearch.Empty();
    if (m_hWnd)
        SetFocus();
    const CString folder = NormaliseFolder(path ? CString(path) : CString());
    if (folder.IsEmpty())
        ListRoot(true);
    else
        ListFolder(folder);
    m_grid.m_offset = 0;
    m_pressedIndex = -1;
    m_focusIndex = -1;
    if (m_hWnd)
        Invalidate();
}

void CMultipleSelectorBrowser::Refresh()
{
    ClearEntries();
    const CString folder = NormaliseFolder(m_strCurrentFolder);
    if (folder.IsEmpty())
        ListRoot(false);
    else
        ListFolder(folder);
}

void CMultipleSelectorBrowser::RefreshAndTop()
{
    Refresh();
    m_grid.m_offset = 0;
    if (m_hWnd)
        Invalidate();
}
