// Opening, closing, settings and entry names of the archive engine.
#include "zip/ZipArchive.h"

#include "core/PathName.h"
#include "core/TextConversion.h"
#include "zip/ZipDeflateAhead.h"
#include "zip/ZipException.h"
#include "zip/ZipMemFile.h"
#include "zip/ZipPathComponent.h"
#include "zip/ZipPlatform.h"

#include <algorithm>

namespace {

bool IsKnownHost(int host)
{
    return host == 0 || host == 3 || host == 6 || host == 7 || host == 11 || host == 15 || host == 20;
}

} // namespace

void CZipAddRequest::SetDefaults()
{
    m_pSource = nullptr;
    m_path.Empty();
    m_nameInArchive.Empty();
    m_fullPath = true;
    m_level = -1;
    m_smartness = 7;
    m_replaceIndex = 0xFFFF;
    m_bufferSize = 65536;
}

CZipArchive::CZipArchive()
{
    m_centralDir.Bind(this, &m_storage);
}

CZipArchive::~CZipArchive()
{
    m_pAhead.reset();
    delete m_pCompressor;
    delete m_pCryptograph;
    m_centralDir.Release();
    SecureZeroMemory(m_password.GetBuffer(), m_password.GetSize());
    if (m_storage.IsOpen())
        m_storage.CloseArchiveFile(false, false);
}

void CZipArchive::MakeCryptograph(int encryptionMethod)
{
    if (m_pCryptograph && m_pCryptograph->SupportsMethod(encryptionMethod))
        return;
    delete m_pCryptograph;
    m_pCryptograph = nullptr;
    if (encryptionMethod != CZipFileHeader::encryptionNone)
        m_pCryptograph = new CZipCrc32Cryptograph;
}

void CZipArchive::MakeCompressor(WORD method)
{
    if (m_pCompressor && m_pCompressor->HandlesMethod(method))
        return;
    delete m_pCompressor;
    m_pCompressor = nullptr;
    m_pCompressor = new ZipLib::CDeflateCompressor(&m_storage);
    if (const CZipCompressor::COptions* options = m_compressorOptions.Get(1))
        m_pCompressor->ApplyOptions(options);
}

void CZipArchive::ConfigureBuffers(DWORD writeBufferSize, DWORD generalBufferSize, DWORD searchBufferSize)
{
    if (IsOpen())
        return;
    m_storage.m_writeBufferSize = std::max<DWORD>(writeBufferSize, 1024);
    m_workBufferSize = std::max<DWORD>(generalBufferSize, 1024);
    m_storage.m_searchBufferSize = std::max<DWORD>(searchBufferSize, 1024);
}

void CZipArchive::SetVolumeCallbacks(CZipVolumeCallback* spanned, CZipVolumeCallback* split)
{
    m_storage.SetCallbacks(spanned, split);
}

bool CZipArchive::OpenOrCreate(LPCWSTR path, int mode, ULONGLONG volumeSize)
{
    return OpenWith([&] { m_storage.OpenArchiveFile(path, mode, volumeSize); }, mode);
}

bool CZipArchive::OpenOrCreate(CZipMemFile& memory, int mode)
{
    return OpenWith([&] { m_storage.OpenOnMemory(&memory, mode); }, mode);
}

bool CZipArchive::OpenWith(const std::function<void()>& openStorage, int mode)
{
    if (IsOpen())
        return false;
    try {
        openStorage();
        AfterOpen(mode);
    } catch (...) {
        // A failed open closes at once and writes nothing to the file.
        m_centralDir.Release();
        m_storage.CloseArchiveFile(false, false);
        throw;
    }
    return true;
}

void CZipArchive::AfterOpen(int mode)
{
    SecureZeroMemory(m_password.GetBuffer(), m_password.GetSize());
    m_password.FreeData();
    m_state = stateIdle;
    m_rootFolder.Empty();
    m_centralDir.Init();
    m_hostSystem = 0;
    if (mode & 1) {
        m_centralDir.ReadDirectory();
        if (GetEntryCount() > 0 && IsKnownHost(m_centralDir.GetHeader(0)->m_hostSystem))
            m_hostSystem = m_centralDir.GetHeader(0)->m_hostSystem;
    }
}

CString CZipArchive::FinishAndClose(int mode, bool setArchiveTime)
{
    m_pAhead.reset();
    bool hasFile = m_storage.m_pFile && !m_storage.m_pFile->IsUnopened();
    if (!IsOpen() && !(mode != closeNormal && hasFile))
        return CString();
    if (m_state == stateReading)
        EndEntryRead(nullptr, mode != closeNormal);
    else if (m_state == stateWriting)
        EndEntryWrite(mode != closeNormal);
    if (mode == closeNormal)
        CommitRenames();
    bool written = false;
    if (mode != closeAfterException && m_storage.IsWritable() && hasFile) {
        m_centralDir.WriteDirectory();
        written = true;
    }
    time_t newest = 0;
    if (setArchiveTime) {
        for (WORD i = 0; i < GetEntryCount(); ++i)
            newest = std::max(newest, m_centralDir.GetHeader(i)->GetModificationTime());
    }
    m_centralDir.Release();
    m_centralDir.m_requestedSkippedChecks = 0;
    // The final path is reported in every mode, also when nothing was written.
    CString path = m_storage.CloseArchiveFile(written, true);
    SecureZeroMemory(m_password.GetBuffer(), m_password.GetSize());
    m_password.FreeData();
    m_state = stateIdle;
    if (setArchiveTime && !path.IsEmpty())
        ZipSetFileTimes(path, &newest, nullptr, nullptr);
    return path;
}

CString CZipArchive::GetArchivePath() const
{
    if (!IsOpen())
        return CString();
    return m_storage.CurrentPath();
}

void CZipArchive::RaiseArchiveError(int code, LPCWSTR path) const
{
    if (path && *path)
        RaiseZipError(code, path);
    RaiseZipError(code, IsOpen() ? m_storage.CurrentPath().GetString() : L"");
}

bool CZipArchive::AssignPassword(LPCWSTR password, int codePage)
{
    if (m_state != stateIdle)
        return false;
    SecureZeroMemory(m_password.GetBuffer(), m_password.GetSize());
    m_password.FreeData();
    if (password && *password) {
        UINT cp = codePage == -1 ? ((m_hostSystem == 3 || m_hostSystem == 7 || m_hostSystem == 20) ? CP_UTF8 : CP_ACP)
                                 : static_cast<UINT>(codePage);
        ZipWideToBytes(password, m_password, cp);
    }
    return true;
}

CString CZipArchive::GetPasswordText() const
{
    CString text;
    ZipBufferToText(m_password, text, CP_ACP);
    return text;
}

void CZipArchive::AssignRootFolder(LPCWSTR folder)
{
    if (!IsOpen() || m_state != stateIdle)
        return;
    m_rootFolder = folder;
    m_rootFolder.TrimRight(L"\\/");
}

void CZipArchive::AssignTempFolder(LPCWSTR folder, bool create)
{
    if (create && folder && *folder)
        ZipCreateFolderChain(folder);
    m_tempFolder = folder;
    m_tempFolder.TrimRight(L"\\/");
}

bool CZipArchive::SetHostSystem(int host)
{
    if (!IsOpen() || m_state == stateWriting || !IsKnownHost(host))
        return false;
    m_hostSystem = host;
    return true;
}

bool CZipArchive::SetArchiveComment(LPCWSTR comment)
{
    if (!IsOpen() || !m_centralDir.CanModify())
        return false;
    m_centralDir.SetComment(comment);
    return true;
}

bool CZipArchive::CopyEntryHeader(CZipFileHeader& header, WORD index) const
{
    if (!IsOpen() || index >= GetEntryCount())
        return false;
    header = *m_centralDir.GetHeader(index);
    header.m_pCentralDir = nullptr;  // a copy is free-standing
    return true;
}

bool CZipArchive::StripRootFolder(LPCWSTR root, CString& path)
{
    CString r(root);
    r.TrimRight(L"\\/");
    int n = r.GetLength();
    if (n == 0 || path.GetLength() < n || path.Left(n).CompareNoCase(r) != 0)
        return false;
    if (path.GetLength() == n) {
        path.Empty();
        return true;
    }
    if (path[n] != L'\\' && path[n] != L'/')
        return false;
    path = path.Mid(n);
    path.TrimLeft(L"\\/");
    return true;
}

CString CZipArchive::RootRelativeName(LPCWSTR path) const
{
    CZipPathComponent parts(path);
    if (m_rootFolder.IsEmpty())
        return parts.FileNamePart();
    CString joined = parts.JoinedPath();
    if (StripRootFolder(m_rootFolder, joined))
        return joined;
    return parts.FileNamePart();
}

CString CZipArchive::NameInArchive(LPCWSTR path, bool fullPath, int kind) const
{
    CString p(path);
    if (p.IsEmpty())
        return p;
    bool folder = kind == 0 || (kind != 1 && (p[p.GetLength() - 1] == L'\\' || p[p.GetLength() - 1] == L'/'));
    p.TrimRight(L"\\/");
    if (p.IsEmpty())
        return p;
    CString name;
    if (!fullPath)
        name = RootRelativeName(p);
    else if (m_stripDrive)
        name = CZipPathComponent(p).PathWithoutDrive();
    else
        name = p;
    if (folder)
        name += L'\\';
    return name;
}

CString CZipArchive::DestinationPath(const CString& entryName, LPCWSTR folder, bool fullPath, LPCWSTR newName) const
{
    CString name = newName ? CString(newName) : entryName;
    name.TrimRight(L"\\/");
    if (fullPath) {
        if (m_stripDrive)
            name = CZipPathComponent(name).PathWithoutDrive();
    } else {
        name = RootRelativeName(name);
    }
    CString f(folder);
    f.TrimRight(L"\\/");
    if (name.IsEmpty())
        return f;
    if (!f.IsEmpty())
        f += L'\\';
    return f + name;
}

bool ZipIsSafeRelativeName(const CString& name)
{
    if (name.IsEmpty())
        return true;
    if (name[0] == L'\\' || name[0] == L'/')
        return false;
    for (int i = 0; i < name.GetLength(); ++i) {
        wchar_t c = name[i];
        if (c < 0x20 || c == 0x7F || c == L':')
            return false;
    }
    int start = 0;
    while (start <= name.GetLength()) {
        int end = start;
        while (end < name.GetLength() && name[end] != L'\\' && name[end] != L'/')
            ++end;
        CString part = name.Mid(start, end - start);
        // Windows drops trailing dots and spaces: "..", ". ." and "..." all climb, and
        // "a." would be created as "a" in a short path but kept in a "\\?\" one.
        if (!part.IsEmpty() && part != L"." && !IsPlainFileName(part))
            return false;
        start = end + 1;
    }
    return true;
}
