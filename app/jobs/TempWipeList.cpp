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

// Wipes a file unless another program holds it open; true when it is gone.
bool WipeIfReleased(const CString& path)
{
    if (CFileUtility::GetPathKind(path) == 0)
        return true;
    return IsFileFree(path) && WipeTemporaryFile(path) && CFileUtility::GetPathKind(path) == 0;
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
    Insert(path, true);
}

void CTempWipeList::AddUntilGone(const CString& path)
{
    Insert(path, false);
}

void CTempWipeList::Insert(const CString& path, bool keep)
{
    if (path.IsEmpty())
        return;
    for (Entry& entry : m_entries) {
        if (entry.path.CompareNoCase(path) == 0) {
            entry.keep = entry.keep || keep;
            return;
        }
    }
    m_entries.push_back({path, keep});
}

bool CTempWipeList::Contains(const CString& path) const
{
    for (const Entry& entry : m_entries) {
        if (entry.path.CompareNoCase(path) == 0)
            return true;
    }
    return false;
}

bool CTempWipeList::Discard(const CString& path)
{
    const int dot = path.ReverseFind(L'.');
    if (dot > 0 && Contains(path.Left(dot)))
        WipeIfReleased(path.Left(dot));
    const bool gone = WipeIfReleased(path);
    if (!gone)
        AddUntilGone(path);
    DropGone();
    return gone;
}

int CTempWipeList::WipeReleased()
{
    int remaining = 0;
    for (const Entry& entry : m_entries) {
        if (!WipeIfReleased(entry.path))
            ++remaining;
    }
    DropGone();
    return remaining;
}

void CTempWipeList::DropGone()
{
    std::erase_if(m_entries,
                  [](const Entry& entry) { return !entry.keep && CFileUtility::GetPathKind(entry.path) == 0; });
}

void CTempWipeList::GetRemaining(CStringArray& files) const
{
    files.RemoveAll();
    for (const Entry& entry : m_entries) {
        if (CFileUtility::GetPathKind(entry.path) != 0)
            files.Add(entry.path);
    }
}

void CTempWipeList::Save() const
{
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return;
    if (m_entries.empty()) {
        pApp->WriteProfileString(kSection, kEntry, nullptr);
        return;
    }
    CString value;
    for (const Entry& entry : m_entries) {
        if (!value.IsEmpty())
            value += kSeparator;
        value += entry.path;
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
            AddUntilGone(path);
        start = end + 1;
    }
}
