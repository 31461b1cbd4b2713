// CFileUtility: status, removal, moving, path queries and comparison. Copying is in
// FileUtilityCopy.cpp, the secure delete in FileUtilityWipe.cpp, the deletion of an
// unchanged file in FileUtilityDelete.cpp.
#include "core/FileUtility.h"

#include "framework/base/FileFind.h"
#include "framework/base/MessageBox.h"

#include <cstdio>
#include <cstring>
#include <memory>

IMPLEMENT_DYNAMIC(CFExeption, CException)

CFExeption::CFExeption(DWORD errorCode) : m_errorCode(errorCode)
{
    LPWSTR text = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, errorCode, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                             reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    if (n && text)
        m_errorText = text;
    else
        m_errorText.Format(L"System error %lu", errorCode);
    if (text)
        LocalFree(text);
}

CFExeption::CFExeption(const CString& text) : m_errorText(text) {}

CFExeption* CFExeption::UserCancel()
{
    CFExeption* e = new CFExeption(DWORD(0));
    e->m_bUserCancel = true;
    return e;
}

BOOL CFExeption::GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext) const
{
    if (helpContext)
        *helpContext = 0;
    return AfxCopyErrorMessage(m_errorText, error, maxError);
}

CFileUtility::CFileUtility()
{
    ResetStatus();
}

void CFileUtility::ResetStatus()
{
    m_errorText = L"No error";
    m_errorCode = 0;
    m_bAskReadOnly = 1;
    m_bOverwrite = 1;
    m_bSkipped = 0;
    m_depthLimit = -1;
}

void CFileUtility::KeepError(CFExeption* error)
{
    m_errorText = error->m_errorText;
    m_errorCode = error->m_errorCode;
    error->Delete();
}

bool CFileUtility::RemovePath(LPCWSTR path)
{
    try {
        RemoveTreeOrThrow(path);
        return true;
    } catch (CFExeption* e) {
        bool cancelled = e->m_bUserCancel;
        KeepError(e);
        return cancelled;
    }
}

void CFileUtility::MovePathOrThrow(const CString& source, const CString& target)
{
    // Without MOVEFILE_COPY_ALLOWED the system only renames, and says when the target is
    // on another drive.
    if (MoveFileExW(source, target, 0))
        return;
    const DWORD error = GetLastError();
    if (error != ERROR_NOT_SAME_DEVICE)
        throw new CFExeption(error);
    MoveAcrossDrivesOrThrow(source, target);
}

bool CFileUtility::MovePath(LPCWSTR source, LPCWSTR target)
{
    try {
        MovePathOrThrow(source, target);
        return true;
    } catch (CFExeption* e) {
        KeepError(e);
        return false;
    }
}

CString CFileUtility::SystemErrorText(DWORD code)
{
    CString text = CFExeption(code).m_errorText;
    text.TrimRight(L"\r\n .");
    return text;
}

bool CFileUtility::CanOpenForRead(LPCWSTR path)
{
    HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

int CFileUtility::GetPathKind(LPCWSTR path)
{
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : -1;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 2 : 1;
}

bool CFileUtility::IsFolderLink(const CString& path)
{
    constexpr DWORD kLinkFolder = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & kLinkFolder) != kLinkFolder)
        return false;
    // Junctions and symbolic links are name surrogates; other reparse folders (cloud
    // placeholders and the like) hold their own files and are entered. A tag of 0 is
    // what Wine reports for a Unix symbolic link: a link as well.
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(path, &found);
    if (h == INVALID_HANDLE_VALUE)
        return true;
    FindClose(h);
    DWORD tag = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? found.dwReserved0 : 0;
    return tag == 0 || IsReparseTagNameSurrogate(tag);
}

bool CFileUtility::PrepareReadOnly(const CString& path)
{
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if (!(attributes & FILE_ATTRIBUTE_READONLY))
        return true;
    if (m_bAskReadOnly) {
        CString question = path.Mid(path.ReverseFind(L'\\') + 1) + L" is read only. Do you want delete it?";
        int answer = AfxShowMessageBox(nullptr, question, L"Warning", MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL) {
            m_bSkipped = 1;
            throw CFExeption::UserCancel();
        }
        if (answer != IDYES)
            return false;
    }
    return SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL) != FALSE;
}

void CFileUtility::RemoveTreeOrThrow(const CString& path)
{
    if (GetPathKind(path) == 1) {
        if (!PrepareReadOnly(path))
            m_bSkipped = 1;
        else if (!DeleteFileW(path))
            throw new CFExeption(GetLastError());
        return;
    }
    // A folder link goes by itself; what it points to is not ours to delete.
    if (!IsFolderLink(path)) {
        CFileFind finder;
        BOOL more = finder.FindFile(path + L"\\*.*");
        while (more) {
            more = finder.FindNextFile();
            if (!finder.IsDots())
                RemoveTreeOrThrow(finder.GetFilePath());
        }
    }
    if (!RemoveDirectoryW(path) && !m_bSkipped)
        throw new CFExeption(GetLastError());
}

bool CFileUtility::CompareFiles(LPCWSTR first, LPCWSTR second)
{
    if (!CanOpenForRead(first) || !CanOpenForRead(second))
        return false;
    struct Closer {
        void operator()(FILE* f) const { fclose(f); }
    };
    std::unique_ptr<FILE, Closer> a(_wfopen(first, L"rb")), b(_wfopen(second, L"rb"));
    if (!a || !b)
        return false;
    constexpr size_t kChunk = 10000;
    auto bufferA = std::make_unique<unsigned char[]>(kChunk);
    auto bufferB = std::make_unique<unsigned char[]>(kChunk);
    for (;;) {
        size_t n = fread(bufferA.get(), 1, kChunk, a.get());
        size_t m = fread(bufferB.get(), 1, kChunk, b.get());
        if (n != m || memcmp(bufferA.get(), bufferB.get(), n) != 0)
            return false;
        // A read error counts as a difference; it also ends a loop that would
        // otherwise read nothing forever.
        if (ferror(a.get()) || ferror(b.get()))
            return false;
        if (feof(a.get()) || feof(b.get()))
            return true;
    }
}
