#include "zip/ZipCentralDir.h"

#include "core/TextConversion.h"
#include "zip/ZipArchive.h"
#include "zip/ZipBytes.h"
#include "zip/ZipException.h"
#include "zip/ZipStorage.h"

#include <algorithm>
#include <cstring>
#include <memory>

CZipCentralDir::~CZipCentralDir()
{
    ClearHeaders();
}

CString CZipCentralDir::ArchivePath() const
{
    return m_pStorage ? m_pStorage->CurrentPath() : CString();
}

void CZipCentralDir::RaiseDirError(int code) const
{
    RaiseZipError(code, ArchivePath());
}

void CZipCentralDir::ClearHeaders()
{
    for (CZipFileHeader* h : m_headers)
        delete h;
    m_headers.clear();
}

void CZipCentralDir::Init()
{
    Release();
    m_checkMask = 0x300;
    m_pOpenedFile = nullptr;
}

void CZipCentralDir::Release()
{
    ClearHeaders();
    m_info = EndRecordInfo();
    m_pOpenedFile = nullptr;
}

void CZipCentralDir::ReadDirectory()
{
    CZipStorage& s = *m_pStorage;
    if (!s.IsBinarySplit())
        s.m_pFile->MoveToEnd();
    LONGLONG found = s.FindEndRecord();
    if (found < 0)
        RaiseDirError(CZipException::noEndRecord);
    ULONGLONG position = static_cast<ULONGLONG>(found);
    m_info.m_endRecordPosition = position;
    auto seekRaw = [&s](ULONGLONG at) {
        if (s.IsBinarySplit()) {
            s.SwitchToVolume(0);
            s.SeekAcrossVolumes(static_cast<LONGLONG>(at), true);
        } else {
            s.m_pFile->MoveTo(static_cast<LONGLONG>(at), CZipAbstractFile::begin);
        }
    };
    seekRaw(position + 4);
    BYTE b[18];
    s.ReadBytes(b, 18, true);
    m_info.m_thisDisk = ZipGet16(b);
    m_info.m_centralDirDisk = ZipGet16(b + 2);
    m_info.m_entriesOnDisk = ZipGet16(b + 4);
    m_info.m_totalEntries = ZipGet16(b + 6);
    m_info.m_size = ZipGet32(b + 8);
    m_info.m_offset = ZipGet32(b + 12);
    WORD commentLength = ZipGet16(b + 16);
    m_info.m_comment.Prepare(commentLength);
    if (commentLength)
        s.ReadBytes(m_info.m_comment.GetBuffer(), commentLength, true);

    if ((m_info.m_thisDisk == 0xFFFF || m_info.m_centralDirDisk == 0xFFFF || m_info.m_entriesOnDisk == 0xFFFF ||
         m_info.m_totalEntries == 0xFFFF || m_info.m_size == 0xFFFFFFFF || m_info.m_offset == 0xFFFFFFFF) &&
        position >= 20) {
        seekRaw(position - 20);
        BYTE locator[4];
        s.ReadBytes(locator, 4, true);
        if (memcmp(locator, kZip64LocatorSignature, 4) == 0)
            RaiseDirError(CZipException::zip64Required);
    }
    if (!(m_checkMask & checkDiskNumbers) && m_info.m_thisDisk == 0 &&
        (m_info.m_totalEntries != m_info.m_entriesOnDisk || m_info.m_centralDirDisk != 0))
        RaiseDirError(CZipException::damagedArchive);
    s.ApplyDiskNumber(m_info.m_thisDisk);
    ULONGLONG directoryEnd = static_cast<ULONGLONG>(m_info.m_offset) + m_info.m_size;
    if (!s.IsSegmented() && position < directoryEnd)
        RaiseDirError(CZipException::damagedArchive);
    if (!s.m_bytesBeforeKnown && m_info.m_thisDisk == 0) {
        if (position < directoryEnd)
            RaiseDirError(CZipException::damagedArchive);
        s.m_bytesBeforeArchive = position - directoryEnd;
        s.m_bytesBeforeKnown = true;
    }
    if ((m_info.m_size == 0) != (m_info.m_totalEntries == 0))
        RaiseDirError(CZipException::damagedArchive);
    m_info.m_inPlace = true;
    if (!s.IsBinarySplit())
        s.SwitchToVolume(m_info.m_centralDirDisk);
    if (m_info.m_size)
        ReadHeaders();
}

void CZipCentralDir::ReadHeaders()
{
    m_pStorage->SeekTo(m_info.m_centralDirDisk, m_info.m_offset);
    ClearHeaders();
    m_headers.reserve(m_info.m_totalEntries);
    // The records read must fill the directory exactly. The end record's 16-bit count
    // wraps for an archive of more than 65,535 entries written without the 64-bit
    // records: more records than the count are refused, never silently dropped.
    ULONGLONG consumed = 0;
    for (WORD i = 0; i < m_info.m_totalEntries; ++i) {
        m_headers.push_back(new CZipFileHeader(this));
        DWORD recordSize = 0;
        if (!m_headers.back()->ReadCentral(m_pStorage, recordSize))
            RaiseDirError(CZipException::damagedArchive);
        consumed += recordSize;
        if (consumed > m_info.m_size)
            RaiseDirError(CZipException::damagedArchive);
    }
    if (consumed < m_info.m_size) {
        BYTE signature[4] = {};
        if (m_info.m_size - consumed >= sizeof signature) {
            m_pStorage->ReadBytes(signature, sizeof signature, true);
            if (memcmp(signature, kZipCentralSignature, sizeof signature) == 0)
                RaiseDirError(CZipException::tooManyEntries);
        }
        RaiseDirError(CZipException::damagedArchive);
    }
    std::sort(m_headers.begin(), m_headers.end(), [](const CZipFileHeader* a, const CZipFileHeader* b) {
        if (a->m_diskStart != b->m_diskStart)
            return a->m_diskStart < b->m_diskStart;
        return a->m_localHeaderOffset < b->m_localHeaderOffset;
    });
    for (size_t i = 1; i < m_headers.size(); ++i) {
        if (m_headers[i]->m_diskStart == m_headers[i - 1]->m_diskStart &&
            m_headers[i]->m_localHeaderOffset == m_headers[i - 1]->m_localHeaderOffset)
            RaiseZipError(CZipException::damagedArchive);
    }
}

void CZipCentralDir::CheckEntryExtent(WORD index) const
{
    // On a plain archive an entry's local header and data must end before the next
    // local header (or the central directory): overlapping entries are refused.
    if (m_pStorage->IsSegmented())
        return;
    const CZipFileHeader* h = m_headers[index];
    ULONGLONG end = static_cast<ULONGLONG>(h->m_localHeaderOffset) + h->m_localHeaderSize + h->m_compressedSize;
    ULONGLONG limit;
    if (index + 1u < m_headers.size() && m_headers[index + 1]->m_localHeaderOffset > h->m_localHeaderOffset)
        limit = m_headers[index + 1]->m_localHeaderOffset;
    else if (index + 1u == m_headers.size() && m_info.m_inPlace)
        limit = m_info.m_offset;
    else
        return;
    if (end > limit)
        RaiseDirError(CZipException::damagedArchive);
}

void CZipCentralDir::OpenLocal(WORD index)
{
    CZipFileHeader* h = m_headers[index];
    if (!h->ReadLocal(this))
        RaiseDirError(CZipException::damagedArchive);
    CheckEntryExtent(index);
    m_pOpenedFile = h;
}

CZipFileHeader* CZipCentralDir::AddNewEntry(const CZipFileHeader& templ, WORD replaceIndex, int level,
                                            bool keepSizes)
{
    m_pOpenedFile = nullptr;
    auto h = std::make_unique<CZipFileHeader>(templ);
    h->m_pCentralDir = this;
    h->m_state = 0;
    h->m_centralExtra.RemoveInternalFields();
    h->GetComment();
    PrepareToAppend();
    h->PrepareForNew(level, m_pStorage->IsSegmented());
    if (keepSizes) {
        h->m_crc32 = templ.m_crc32;
        h->m_compressedSize = templ.m_compressedSize;
        h->m_uncompressedSize = templ.m_uncompressedSize;
    }
    WORD index;
    if (IsValidIndex(replaceIndex)) {
        if (h->RawNameLength() > 0xFFFF || h->RawCommentLength() > 0xFFFF || h->m_localExtra.ExtraSize() > 0xFFFF)
            RaiseDirError(CZipException::fieldTooLong);
        CZipFileHeader* old = m_headers[replaceIndex];
        m_pStorage->SeekTo(old->m_diskStart, old->m_localHeaderOffset);
        RemoveEntry(old, replaceIndex);
        m_headers.insert(m_headers.begin() + replaceIndex, h.get());
        index = replaceIndex;
    } else {
        m_headers.push_back(h.get());
        m_pStorage->m_pFile->MoveToEnd();
        index = static_cast<WORD>(m_headers.size() - 1);
    }
    m_pOpenedFile = h.release();
    m_info.m_lastAddedIndex = index;
    return m_pOpenedFile;
}

void CZipCentralDir::PrepareToAppend()
{
    if (m_info.m_inPlace) {
        m_pStorage->m_pFile->SetLength(m_pStorage->m_bytesBeforeArchive + m_info.m_offset);
        m_info.m_inPlace = false;
    } else {
        m_pStorage->DrainWriteBuffer();
    }
}

void CZipCentralDir::CloseNewEntry()
{
    m_pOpenedFile->PatchLocalSizes(m_pStorage);
    m_pOpenedFile->WriteDataDescriptor(m_pStorage);
    m_pStorage->DrainWriteBuffer();
    m_pOpenedFile = nullptr;
}

WORD CZipCentralDir::IndexOf(const CZipFileHeader* header) const
{
    auto it = std::find(m_headers.begin(), m_headers.end(), header);
    return it == m_headers.end() ? noIndex : static_cast<WORD>(it - m_headers.begin());
}

void CZipCentralDir::RemoveEntry(CZipFileHeader* header, WORD index)
{
    if (index == noIndex)
        index = IndexOf(header);
    if (!IsValidIndex(index))
        return;
    if (m_pOpenedFile == m_headers[index])
        m_pOpenedFile = nullptr;
    delete m_headers[index];
    m_headers.erase(m_headers.begin() + index);
    if (m_info.m_lastAddedIndex == index)
        m_info.m_lastAddedIndex = noIndex;
    else if (m_info.m_lastAddedIndex != noIndex && index < m_info.m_lastAddedIndex)
        --m_info.m_lastAddedIndex;
}

void CZipCentralDir::RemoveLastEntry(CZipFileHeader* header, WORD index)
{
    if (m_headers.empty())
        return;
    if (!header)
        header = index == noIndex ? m_headers.back() : m_headers[index];
    ULONGLONG offset = header->m_localHeaderOffset;
    RemoveEntry(header, index);
    m_pStorage->DrainWriteBuffer();
    m_pStorage->m_pFile->SetLength(offset + m_pStorage->m_bytesBeforeArchive);
    m_info.m_inPlace = false;
}

bool CZipCentralDir::CanModify()
{
    if (!m_pArchive || !m_pStorage->IsWritable() || !m_pArchive->IsIdle())
        return false;
    PrepareToAppend();
    return true;
}

bool CZipCentralDir::CanRename()
{
    if (!m_pArchive)
        return false;
    if (m_pArchive->m_commitMode == 1)
        return m_pArchive->CommitRenames();
    return m_pStorage->IsWritable() && !m_pStorage->IsSegmented() && m_pArchive->IsIdle();
}

void CZipCentralDir::SetComment(LPCWSTR comment)
{
    CZipAutoBuffer bytes;
    ZipWideToBytes(comment, bytes, CP_ACP);
    m_info.m_comment = bytes;
}

CString CZipCentralDir::GetComment() const
{
    CString text;
    ZipBufferToText(m_info.m_comment, text, CP_ACP);
    return text;
}
