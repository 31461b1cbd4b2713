#include "app/jobs/TempWipeList.h"

#include "app/jobs/TempFiles.h"
#include "core/FileUtility.h"
#include "framework/WinApp.h"

#include <cwchar>

namespace {

const wchar_t kSection[] = L"Settings";
const wchar_t kEntry[] = L"TempFilesLeft";
// "|" cannot stand in a Windows path, so it separates the remembered paths.
const wchar_t kSeparator = L'|';

CString TempFolder()
{
    wchar_t folder[MAX_PATH + 1];
    DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH)
        return CString();
    return folder;   // ends with a backslash
}

} // namespace

bool IsProgramTempFile(const CString& path)
{
    const CString folder = TempFolder();
    if (folder.IsEmpty() || path.GetLength() <= folder.GetLength() ||
        path.Left(folder.GetLength()).CompareNoCase(folder) != 0)
        return false;
    const CString name = path.Mid(folder.GetLength());
    if (name.GetLength() < 4 || name.Left(3).CompareNoCase(L"ENC") != 0 || name == L"." || name.Find(L"..") >= 0)
        return false;
    for (int i = 0; i < name.GetLength(); ++i) {
        if (name[i] < 32 || wcschr(L"\\/:*?\"<>|", name[i]))
            return false;
    }
    return true;
}

void CTempWipeList::Add(const CString& path)
{
    if (!path.IsEmpty() && !Contains(path))
        m_paths.Add(path);
}

bool CTempWipeList::Contains(const CString& path) const
{
    for (INT_PTR i = 0; i < m_paths.GetSize(); ++i) {
        if (m_paths[i].CompareNoCase(path) == 0)
            return true;
    }
    return false;
}

bool CTempWipeList::Wipe(const CString& path)
{
    if (!WipeOne(path))
        return false;
    const int dot = path.ReverseFind(L'.');
    if (dot > 0 && Contains(path.Left(dot)))
        WipeOne(path.Left(dot));
    return true;
}

bool CTempWipeList::WipeOne(const CString& path)
{
    for (INT_PTR i = m_paths.GetSize() - 1; i >= 0; --i) {
        if (m_paths[i].CompareNoCase(path) != 0)
            continue;
        if (CFileUtility::GetPathKind(path) != 0 && !(IsFileFree(path) && WipeTemporaryFile(path)))
            return false;
        m_paths.RemoveAt(i);
    }
    return CFileUtility::GetPathKind(path) == 0;
}

int CTempWipeList::WipeReleased()
{
    for (INT_PTR i = m_paths.GetSize() - 1; i >= 0; --i) {
        const CString& path = m_paths[i];
        if (CFileUtility::GetPathKind(path) == 0 || (IsFileFree(path) && WipeTemporaryFile(path)))
            m_paths.RemoveAt(i);
    }
    return static_cast<int>(m_paths.GetSize());
}

void CTempWipeList::Save() const
{
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return;
    if (m_paths.GetSize() == 0) {
        pApp->WriteProfileString(kSection, kEntry, nullptr);
        return;
    }
    CString value;
    for (INT_PTR i = 0; i < m_paths.GetSize(); ++i) {
        if (!value.IsEmpty())
            value += kSeparator;
        value += m_paths[i];
    }
    pApp->WriteProfileString(kSection, kEntry, value);
}

void CTempWipeList::Load()
{
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return;
    const CString value = pApp->GetProfileString(kSection, kEntry, L"");
    int start = 0;
    while (start <= value.GetLength()) {
        int end = value.Find(kSeparator, start);
        if (end < 0)
            end = value.GetLength();
        const CString path = value.Mid(start, end - start);
        if (IsProgramTempFile(path))
            Add(path);
        start = end + 1;
    }
}
