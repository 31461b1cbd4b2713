// The document's folder work: the safety check before a folder is encrypted, the
// folder listing every job uses, the lists of the jobs, and the find box's search.
#include "app/jobs/ParvettoDoc.h"

#include "core/FileCipher.h"
#include "core/FileUtility.h"
#include "framework/CmdTarget.h"
#include "framework/base/MessageBox.h"

#include <shlobj.h>

#include <cwchar>

namespace {

// Lower case without trailing "\" characters: the form CheckFolderSafety compares.
CString SafetyForm(CString path)
{
    path.MakeLower();
    path.TrimRight(L'\\');
    return path;
}

bool Refuse(LPCWSTR text)
{
    AfxMessageBox(text, MB_OK);
    return false;
}

CString FileNameOf(const CString& path)
{
    return path.Mid(path.ReverseFind(L'\\') + 1);
}

} // namespace

CString GetSpecialFolderPathForUser(int folderId)
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY | READ_CONTROL, &token))
        token = nullptr;
    wchar_t path[520] = {};
    HRESULT hr = ::SHGetFolderPathW(nullptr, folderId, token, SHGFP_TYPE_CURRENT, path);
    if (token)
        ::CloseHandle(token);
    return SUCCEEDED(hr) ? CString(path) : CString();
}

bool CParvettoDoc::CheckFolderSafety(LPCWSTR path)
{
    CString folder = SafetyForm(path);
    if (folder.GetLength() == 2 && !m_bAllowRoot)
        return Refuse(L"Starting from the Root folder is disabled (see Settings in menu Options)");
    if (folder.GetLength() == 2 && folder[0] == L'c')
        return Refuse(L"Encrypting the root of C:\\ disk is disabled");
    if (folder.IsEmpty() || folder[0] != L'c')
        return true;

    const wchar_t insideProgramFiles[] = L"Encrypting inside Program Files folder is forbidden";
    wchar_t programFiles64[MAX_PATH] = {};
    DWORD length = ::ExpandEnvironmentStringsW(L"%ProgramW6432%", programFiles64, MAX_PATH);
    if (length == 0 || length > MAX_PATH)
        programFiles64[0] = L'\0';
    const struct {
        CString folder;
        LPCWSTR refusal;
    } guarded[] = {
        {SafetyForm(GetSpecialFolderPathForUser(CSIDL_PROGRAM_FILES)), insideProgramFiles},
        {SafetyForm(GetSpecialFolderPathForUser(CSIDL_WINDOWS)), L"Encrypting inside Windows folder is forbidden"},
        {SafetyForm(programFiles64), insideProgramFiles},
    };
    for (const auto& entry : guarded) {
        // A folder the system did not name would be found inside every path.
        if (!entry.folder.IsEmpty() && folder.Find(entry.folder) >= 0)
            return Refuse(entry.refusal);
    }
    return true;
}

int CompareAddInfo(CObject* a, CObject* b, LPARAM)
{
    auto* first = static_cast<CAddInfo*>(a);
    auto* second = static_cast<CAddInfo*>(b);
    if (first->m_bFolder != second->m_bFolder)
        return first->m_bFolder ? -1 : 1;
    return _wcsicmp(first->m_path, second->m_path);
}

bool CParvettoDoc::ListFolder(LPCWSTR folder, CAddInfoList& out)
{
    CString base(folder);
    base.TrimRight(L'\\');

    CAddInfoList files, folders;
    CFileFindEnh finder;
    BOOL more = finder.FindFile(base + L"\\*");
    DWORD endError = more ? ERROR_SUCCESS : ::GetLastError();
    while (more) {
        more = finder.FindNextFile();
        if (!more)
            endError = ::GetLastError();
        if (finder.IsDots())
            continue;
        CString path = base + L"\\" + finder.GetFileName();
        if (finder.IsDirectory())
            folders.Add(new CAddInfo(path, true, 0));
        else
            files.Add(new CAddInfo(path, false, finder.GetLength()));
    }
    // An empty drive root has no entries at all; anything else that ends the listing
    // early leaves files unlisted.
    bool listed = endError == ERROR_NO_MORE_FILES || endError == ERROR_FILE_NOT_FOUND;
    if (!listed)
        m_unlistedFolders.Add(base);

    files.SetCompareFunction(&CompareAddInfo, 0);
    files.Sort();
    folders.SetCompareFunction(&CompareAddInfo, 0);
    folders.Sort();

    out.Append(files);
    files.RemoveAll();
    for (INT_PTR i = 0; i < folders.GetSize(); ++i) {
        CAddInfo* entry = folders[i];
        out.Add(entry);
        folders.SetAt(i, nullptr);
        // A junction or symbolic link is an entry of its own, never a way into the
        // folder it points at.
        if (m_bRecursive && !CFileUtility::IsFolderLink(entry->m_path) && !ListFolder(entry->m_path, out))
            listed = false;
    }
    return listed;
}

bool CParvettoDoc::AddFileToList(LPCWSTR path, CAddInfoList& out)
{
    out.Add(new CAddInfo(path, false, 0));
    return true;
}

void CParvettoDoc::StartList()
{
    m_unlistedFolders.RemoveAll();
    m_listErrors = 0;
}

void CParvettoDoc::ListSource(int listing, CAddInfoList& list)
{
    StartList();
    if (listing)
        ListFolder(m_sourcePath, list);
    else
        AddFileToList(m_sourcePath, list);
    ReportUnlistedFolders();
}

void CParvettoDoc::ListItem(const CString& path, CAddInfoList& list)
{
    if (CFileUtility::GetPathKind(path) != 2) {
        AddFileToList(path, list);
        return;
    }
    // The folder's own entry goes before its contents, so that its name is handled
    // after everything inside it.
    INT_PTR at = list.GetSize();
    ListFolder(path, list);
    list.InsertAt(at, new CAddInfo(path, true, 0));
}

void CParvettoDoc::SearchFolder(LPCWSTR folder, LPCWSTR text, CStringArray& hits)
{
    CWaitCursor wait;
    CAddInfoList list;
    // The search shows what it can list; the record of unlistable folders belongs to
    // the jobs.
    INT_PTR unlisted = m_unlistedFolders.GetSize();
    ListFolder(folder, list);
    m_unlistedFolders.SetSize(unlisted);
    CFileCipher cipher;
    bool keySet = IsFileKeySet();
    CString wanted(text);
    wanted.MakeLower();
    for (INT_PTR i = 0; i < list.GetSize(); ++i) {
        const CAddInfo* entry = list[i];
        if (entry->m_bFolder)
            continue;
        CString name = FileNameOf(entry->m_path);
        if (keySet && IsEncryptedFileName(name)) {
            CString stored = cipher.ReadStoredName(entry->m_path);
            if (!stored.IsEmpty())
                name = stored;
        }
        name.MakeLower();
        if (name.Find(wanted) >= 0)
            hits.Add(entry->m_path);
    }
}
