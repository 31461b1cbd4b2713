// Writing the central directory and the end record, and turning a segmented archive
// that never left its first volume into a plain one.
#include "zip/ZipArchive.h"
#include "zip/ZipBytes.h"
#include "zip/ZipCentralDir.h"
#include "zip/ZipException.h"
#include "zip/ZipStorage.h"

#include <cstring>

namespace {

const DWORD kNtfsRecordSize = 4 + CZipExtraField::ntfsDataSize;

// Flag bit 3 on an unencrypted entry of a segmented archive: its data is followed
// by a 16-byte descriptor that the plain form drops.
bool DropsDescriptor(const CZipFileHeader* h)
{
    return !h->IsEncrypted() && (h->m_flags & CZipFileHeader::flagDataDescriptor);
}

} // namespace

void CZipCentralDir::WriteDirectory()
{
    if (m_info.m_inPlace)
        return;
    CZipStorage& s = *m_pStorage;
    m_info.m_totalEntries = GetEntryCount();
    if (!s.IsSegmented()) {
        s.DrainWriteBuffer();
        s.m_pFile->MoveToEnd();
    }
    m_info.m_size = 0;
    bool converted = false;
    if (s.IsSegmented() && s.CurrentVolume() == 0)
        converted = ConvertToPlain();
    if (s.IsSegmented() && !converted && !s.IsBinarySplit()) {
        ULONGLONG estimate = 22 + m_info.m_comment.GetSize();
        for (CZipFileHeader* h : m_headers)
            estimate += 46 + h->RawNameLength() + h->RawCommentLength() + h->m_centralExtra.ExtraSize();
        s.MakeRoom(estimate);
    }
    try {
        WriteHeaders(converted || !s.IsSegmented());
        WriteEndRecord();
        if (converted && s.CurrentVolume() != 0)
            RaiseDirError(CZipException::damagedArchive);
    } catch (...) {
        if (converted) {
            s.FinishSegmentedWrite();
            m_info.m_thisDisk = 0;
        }
        throw;
    }
    m_info.m_inPlace = true;
}

bool CZipCentralDir::ConvertToPlain()
{
    CZipStorage& s = *m_pStorage;
    ULONGLONG estimate = 22 + m_info.m_comment.GetSize();
    ULONGLONG dropped = 0;
    for (CZipFileHeader* h : m_headers) {
        bool ntfs = h->m_ntfsModified || h->m_ntfsAccessed || h->m_ntfsCreated;
        estimate += 46 + h->RawNameLength() + h->RawCommentLength() + h->m_centralExtra.ExtraSize() +
                    (ntfs ? kNtfsRecordSize : 0);
        if (DropsDescriptor(h))
            dropped += 16;
    }
    ULONGLONG needed = estimate > 4 + dropped ? estimate - 4 - dropped : 0;
    if (s.RoomLeft() < needed)
        return false;
    DWORD bufferSize = s.m_writeBuffer.GetSize();
    if (s.m_volumeWritten == 0 && bufferSize - s.m_bufferedCount >= needed) {
        s.m_bufferedCount = ConvertInMemory(reinterpret_cast<BYTE*>(s.m_writeBuffer.GetBuffer()), s.m_bufferedCount);
        return true;
    }
    s.DrainWriteBuffer();
    auto* file = dynamic_cast<CZipFile*>(s.m_pFile);
    ULONGLONG length = s.m_pFile->GetLength();
    if (!file || length == 0 || length > 0x7FFFFFFF)
        return false;
    // The mapping has no name: nothing else can open it.
    HANDLE mapping = CreateFileMappingW(file->m_hFile, nullptr, PAGE_READWRITE, 0, 0, nullptr);
    if (!mapping)
        return false;
    void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0);
    if (!view) {
        CloseHandle(mapping);
        return false;
    }
    DWORD newLength = ConvertInMemory(static_cast<BYTE*>(view), static_cast<DWORD>(length));
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    s.m_pFile->SetLength(newLength);
    s.m_pFile->MoveToEnd();
    s.m_volumeWritten = newLength;
    return true;
}

DWORD CZipCentralDir::ConvertInMemory(BYTE* data, DWORD length)
{
    // The data loses the spanning signature; each unencrypted entry loses its descriptor
    // and gets its sizes in the local header; everything moves down over the gaps.
    DWORD shift = 4;
    DWORD write = 0;
    for (size_t i = 0; i < m_headers.size(); ++i) {
        CZipFileHeader* h = m_headers[i];
        DWORD start = h->m_localHeaderOffset;
        DWORD end = i + 1 < m_headers.size() ? m_headers[i + 1]->m_localHeaderOffset : length;
        if (start < 4 || end < start || end > length)
            RaiseDirError(CZipException::internalError);
        DWORD drop = 0;
        if (DropsDescriptor(h)) {
            h->m_flags &= static_cast<WORD>(~CZipFileHeader::flagDataDescriptor);
            h->m_localCompressedSize = h->m_compressedSize;
            h->m_localUncompressedSize = h->m_uncompressedSize;
            BYTE* local = data + start;
            ZipPut16(local + 6, h->m_flags);
            ZipPut32(local + 14, h->m_crc32);
            ZipPut32(local + 18, h->m_compressedSize);
            ZipPut32(local + 22, h->m_uncompressedSize);
            drop = end - start >= 16 ? 16 : 0;
        }
        DWORD count = end - start - drop;
        memmove(data + write, data + start, count);
        h->m_localHeaderOffset = start - shift;
        write += count;
        shift += drop;
    }
    return write;
}

void CZipCentralDir::WriteHeaders(bool safeAbort)
{
    CZipStorage& s = *m_pStorage;
    m_info.m_entriesOnDisk = 0;
    if (s.IsBinarySplit()) {
        s.MakeRoom(1);
        m_info.m_centralDirDisk = 0;
    } else {
        m_info.m_centralDirDisk = s.CurrentVolume();
    }
    ULONGLONG offset = s.ArchivePosition();
    ULONGLONG size = 0;
    CZipActionCallback* callback = m_pArchive ? m_pArchive->GetCallback(CZipActionCallback::kindSave) : nullptr;
    if (callback) {
        callback->BeginReport(nullptr, ArchivePath());
        callback->SetReportTotal(m_headers.size());
    }
    for (size_t i = 0; i < m_headers.size(); ++i) {
        WORD volume = s.CurrentVolume();
        size += m_headers[i]->WriteCentral(&s);
        if (s.CurrentVolume() == volume || s.IsBinarySplit()) {
            ++m_info.m_entriesOnDisk;
        } else {
            m_info.m_entriesOnDisk = 1;
            if (i == 0) {
                offset = 0;
                m_info.m_centralDirDisk = s.CurrentVolume();
            }
        }
        if (callback && !callback->Step(1)) {
            callback->EndReport();
            if (safeAbort) {
                s.m_bufferedCount = 0;
                s.m_pFile->SetLength(s.m_bytesBeforeArchive + offset);
                RaiseZipError(CZipException::actionAbortedSafely);
            }
            RaiseZipError(CZipException::actionAborted);
        }
    }
    if (callback) {
        callback->LastStep();
        callback->EndReport();
    }
    if (offset > 0xFFFFFFFFull || size > 0xFFFFFFFFull)
        RaiseDirError(CZipException::fileTooLarge);
    m_info.m_offset = static_cast<DWORD>(offset);
    m_info.m_size = static_cast<DWORD>(size);
}

void CZipCentralDir::WriteEndRecord()
{
    CZipStorage& s = *m_pStorage;
    DWORD commentLength = m_info.m_comment.GetSize();
    if (s.IsSegmented()) {
        WORD volume = s.CurrentVolume();
        if (s.IsBinarySplit()) {
            s.MakeRoom(1);
            m_info.m_thisDisk = 0;
        } else {
            s.MakeRoom(22 + commentLength);
            m_info.m_thisDisk = s.CurrentVolume();
            if (s.CurrentVolume() != volume)
                m_info.m_entriesOnDisk = 0;
        }
    } else {
        m_info.m_thisDisk = 0;
    }
    CZipAutoBuffer record(22 + commentLength);
    BYTE* b = reinterpret_cast<BYTE*>(record.GetBuffer());
    memcpy(b, kZipEndSignature, 4);
    ZipPut16(b + 4, m_info.m_thisDisk);
    ZipPut16(b + 6, m_info.m_centralDirDisk);
    ZipPut16(b + 8, m_info.m_entriesOnDisk);
    ZipPut16(b + 10, m_info.m_totalEntries);
    ZipPut32(b + 12, m_info.m_size);
    ZipPut32(b + 16, m_info.m_offset);
    ZipPut16(b + 20, static_cast<WORD>(commentLength));
    if (commentLength)
        memcpy(b + 22, m_info.m_comment.GetBuffer(), commentLength);
    s.WriteBytes(b, 22 + commentLength, true);
}
