// The document's side of the secure viewers: the plaintext handed to the secure text
// editor, decrypted in memory and never written to disk, and the editor opened on it.
#include "app/jobs/ParvettoDoc.h"

#include "app/jobs/TempFiles.h"
#include "core/FileCipher.h"
#include "framework/base/File.h"
#include "framework/base/MessageBox.h"
#include "viewers/EditorOpenFailure.h"
#include "viewers/EditorWindow.h"

#include <shlwapi.h>

CViewerText::~CViewerText()
{
    if (!m_bytes.empty())
        SecureZeroMemory(m_bytes.data(), m_bytes.size());
}

int CViewerText::Load(LPCWSTR path)
{
    if (!m_bytes.empty())
        SecureZeroMemory(m_bytes.data(), m_bytes.size());
    m_bytes.clear();
    m_displayName.Empty();
    if (IsEncryptedFilePath(path)) {
        // The cipher wipes its own buffer when it goes; the copy here is wiped by this
        // object. A damaged text is handed over too, for the editor to show read-only.
        CFileCipher cipher;
        CString name;
        int result = cipher.DecryptToMemory(path, name, TRUE);
        if (result != 0 && result != CFileCipher::kCrcMismatch)
            return result;
        m_bytes.assign(cipher.m_pDecrypted, cipher.m_pDecrypted + cipher.m_nDecryptedSize);
        m_displayName = name;
        return result;
    }
    HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return -2;
    LARGE_INTEGER size;
    int result = 0;
    if (!::GetFileSizeEx(file, &size) || size.QuadPart < 0)
        result = -2;
    else if (static_cast<uint64_t>(size.QuadPart) > CFileCipher::kMemoryLimit)
        result = -1;
    if (result == 0) {
        m_bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        if (!m_bytes.empty() &&
            (!::ReadFile(file, m_bytes.data(), static_cast<DWORD>(m_bytes.size()), &got, nullptr) ||
             got != m_bytes.size()))
            result = -2;
    }
    ::CloseHandle(file);
    if (result != 0) {
        SecureZeroMemory(m_bytes.data(), m_bytes.size());
        m_bytes.clear();
        return result;
    }
    m_displayName = ::PathFindFileNameW(path);
    return 0;
}

bool CParvettoDoc::OpenInSecureViewer(LPCWSTR path, int kind)
{
    // Clears a block-level stop left by an earlier job.
    CFileCipher cipher;
    if (kind == 0)
        OpenInTextEditor(path);
    if (kind == 1)
        OpenImageViewer(path);
    return false;
}

bool CParvettoDoc::OpenInTextEditor(LPCWSTR path)
{
    CViewerText text;
    const int result = text.Load(path);
    // A text whose data does not match its CRC is shown only after the user has been
    // told, and read-only: saved, the damage would be stored under a new CRC and a
    // renewed recovery record, beyond repair.
    const bool damaged = result == CFileCipher::kCrcMismatch;
    if (result != 0 && !damaged) {
        AfxMessageBox(DescribeEditorOpenFailure(path, IsEncryptedFilePath(path), result), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (damaged)
        AfxMessageBox(DescribeDamagedEditorText(path, text.m_displayName), MB_OK | MB_ICONEXCLAMATION);
    // The window copies the text, loads it into its control and wipes its copy; this
    // one is wiped when `text` goes.
    auto* pEditor = new CEditorWindow(nullptr);
    pEditor->SetTextBuffer(text.m_bytes.data(), static_cast<int>(text.m_bytes.size()));
    pEditor->m_pOwner = this;
    pEditor->m_bNoFileLoad = 1;
    pEditor->m_strFileName = text.m_displayName;
    pEditor->m_strSourcePath = path;
    pEditor->m_bSourceEncrypted = IsEncryptedFilePath(path);
    pEditor->m_bSourceDamaged = damaged;
    // A window that could not be created has deleted itself.
    return pEditor->CreateModeless(nullptr) != FALSE;
}
