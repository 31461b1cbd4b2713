// Reading and writing an entry's local header, central header and data descriptor.
#include "zip/ZipBytes.h"
#include "zip/ZipCentralDir.h"
#include "zip/ZipException.h"
#include "zip/ZipFileHeader.h"
#include "zip/ZipPlatform.h"
#include "zip/ZipStorage.h"

#include <cstring>

namespace {

const DWORD kMaxField = 0xFFFF;

[[noreturn]] void RaiseFor(const CZipStorage* storage, int code)
{
    storage->RaiseStorageError(code);
}

} // namespace

void CZipFileHeader::ReadNtfsTimes()
{
    m_ntfsModified = m_ntfsAccessed = m_ntfsCreated = 0;
    const CZipExtraData* ntfs = m_centralExtra.FindNtfsField();
    if (!ntfs || ntfs->m_data.GetSize() < CZipExtraField::ntfsDataSize)
        return;
    const BYTE* d = reinterpret_cast<const BYTE*>(ntfs->m_data.GetBuffer());
    if (ZipGet16(d + 4) != 1 || ZipGet16(d + 6) != 24)
        return;
    time_t* targets[3] = {&m_ntfsModified, &m_ntfsAccessed, &m_ntfsCreated};
    for (int i = 0; i < 3; ++i) {
        ULONGLONG t = ZipGet64(d + 8 + 8 * i);
        FILETIME ft{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
        time_t seconds = 0;
        if (!ZipFileTimeToTime(ft, seconds) || seconds <= 0)
            seconds = 0;
        *targets[i] = seconds;
    }
}

bool CZipFileHeader::ReadCentral(CZipStorage* storage, DWORD& recordSize)
{
    BYTE b[46];
    recordSize = 0;
    storage->ReadBytes(b, 46, true);
    if (memcmp(b, kZipCentralSignature, 4) != 0)
        return false;
    m_versionMadeBy = b[4];
    m_hostSystem = b[5];
    m_versionNeeded = ZipGet16(b + 6);
    m_flags = ZipGet16(b + 8);
    m_method = ZipGet16(b + 10);
    m_dosTime = ZipGet16(b + 12);
    m_dosDate = ZipGet16(b + 14);
    m_crc32 = ZipGet32(b + 16);
    m_compressedSize = ZipGet32(b + 20);
    m_uncompressedSize = ZipGet32(b + 24);
    WORD nameLength = ZipGet16(b + 28);
    WORD extraLength = ZipGet16(b + 30);
    WORD commentLength = ZipGet16(b + 32);
    recordSize = 46u + nameLength + extraLength + commentLength;
    m_diskStart = ZipGet16(b + 34);
    m_internalAttributes = ZipGet16(b + 36);
    m_externalAttributes = ZipGet32(b + 38);
    m_localHeaderOffset = ZipGet32(b + 42);
    m_encryptionMethod = (m_flags & flagEncrypted) ? encryptionTraditional : encryptionNone;

    WORD volume = storage->CurrentVolume();
    m_hasNameText = m_hasCommentText = false;
    m_rawName.Prepare(nameLength);
    if (nameLength)
        storage->ReadBytes(m_rawName.GetBuffer(), nameLength, true);
    if (!m_centralExtra.ReadExtra(storage, extraLength))
        return false;
    ReadNtfsTimes();
    m_centralExtra.RemoveInternalFields();
    m_rawComment.Prepare(commentLength);
    if (commentLength)
        storage->ReadBytes(m_rawComment.GetBuffer(), commentLength, true);
    return storage->IsBinarySplit() || storage->CurrentVolume() == volume;
}

bool CZipFileHeader::ReadLocal(CZipCentralDir* centralDir)
{
    CZipStorage* storage = centralDir->m_pStorage;
    DWORD mask = centralDir->m_checkMask;
    storage->SeekTo(m_diskStart, m_localHeaderOffset);
    BYTE b[30];
    storage->ReadBytes(b, 30, true);
    WORD volume = storage->CurrentVolume();
    if (memcmp(b, kZipLocalSignature, 4) != 0)
        return false;
    WORD flags = ZipGet16(b + 6);
    WORD method = ZipGet16(b + 8);
    DWORD crc = ZipGet32(b + 14);
    DWORD compressed = ZipGet32(b + 18);
    DWORD uncompressed = ZipGet32(b + 22);
    WORD nameLength = ZipGet16(b + 26);
    WORD extraLength = ZipGet16(b + 28);
    if (!(mask & 0x010) && (flags & 0xF) != (m_flags & 0xF))
        return false;
    if (!(mask & 0x002) && method != m_method)
        return false;
    if (!(flags & flagDataDescriptor) && !(mask & 0x00C)) {
        if (crc != m_crc32 || (compressed != 0 && compressed != m_compressedSize) ||
            uncompressed != m_uncompressedSize)
            return false;
    }
    if (nameLength) {
        CZipAutoBuffer name(nameLength);
        storage->ReadBytes(name.GetBuffer(), nameLength, true);
    }
    if (!m_localExtra.ReadExtra(storage, extraLength))
        return false;
    if (method == 99 && IsEncrypted())
        RaiseFor(storage, CZipException::aesRequired);
    if (!storage->IsBinarySplit() && storage->CurrentVolume() != volume)
        return false;
    m_localNameLength = nameLength;
    m_localHeaderSize = 30u + nameLength + extraLength;
    m_localCompressedSize = compressed;
    m_localUncompressedSize = uncompressed;
    return true;
}

void CZipFileHeader::WriteLocal(CZipStorage* storage)
{
    m_localExtra.RemoveLocalInternalFields();
    if (m_flags & flagDataDescriptor)
        m_localCompressedSize = m_localUncompressedSize = 0;
    PrepareRawText();
    DWORD nameLength = m_rawName.GetSize();
    DWORD extraLength = m_localExtra.ExtraSize();
    if (nameLength > kMaxField || m_rawComment.GetSize() > kMaxField || extraLength > kMaxField)
        RaiseFor(storage, CZipException::fieldTooLong);
    DWORD size = 30 + nameLength + extraLength;
    CZipAutoBuffer record(size);
    BYTE* b = reinterpret_cast<BYTE*>(record.GetBuffer());
    memcpy(b, kZipLocalSignature, 4);
    ZipPut16(b + 4, m_versionNeeded);
    ZipPut16(b + 6, m_flags);
    ZipPut16(b + 8, m_method);
    ZipPut16(b + 10, m_dosTime);
    ZipPut16(b + 12, m_dosDate);
    // With a data descriptor the format wants CRC and sizes zero here (a copied entry
    // already knows its CRC; readers that compare the fields would call it inconsistent).
    ZipPut32(b + 14, (m_flags & flagDataDescriptor) ? 0 : m_crc32);
    ZipPut32(b + 18, m_localCompressedSize);
    ZipPut32(b + 22, m_localUncompressedSize);
    ZipPut16(b + 26, static_cast<WORD>(nameLength));
    ZipPut16(b + 28, static_cast<WORD>(extraLength));
    if (nameLength)
        memcpy(b + 30, m_rawName.GetBuffer(), nameLength);
    m_localExtra.WriteExtra(b + 30 + nameLength);
    storage->WriteBytes(b, size, true);
    m_diskStart = storage->IsBinarySplit() ? 0 : storage->CurrentVolume();
    ULONGLONG offset = storage->ArchivePosition() - size;
    if (offset > 0xFFFFFFFFull)
        RaiseFor(storage, CZipException::fileTooLarge);
    m_localHeaderOffset = static_cast<DWORD>(offset);
    m_localNameLength = static_cast<WORD>(nameLength);
    m_localHeaderSize = size;
    m_localExtra.RemoveLocalInternalFields();
    m_hasNameText = false;
}

DWORD CZipFileHeader::WriteCentral(CZipStorage* storage)
{
    m_centralExtra.RemoveInternalFields();
    if (m_ntfsModified || m_ntfsAccessed || m_ntfsCreated) {
        CZipExtraData* ntfs = m_centralExtra.AddNtfsField();
        BYTE* d = reinterpret_cast<BYTE*>(ntfs->m_data.Prepare(CZipExtraField::ntfsDataSize, true));
        ZipPut16(d + 4, 1);
        ZipPut16(d + 6, 24);
        const time_t times[3] = {m_ntfsModified, m_ntfsAccessed, m_ntfsCreated};
        for (int i = 0; i < 3; ++i) {
            FILETIME ft = ZipTimeToFileTime(times[i]);
            ZipPut64(d + 8 + 8 * i, static_cast<ULONGLONG>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime);
        }
    }
    PrepareRawText();
    DWORD nameLength = m_rawName.GetSize();
    DWORD commentLength = m_rawComment.GetSize();
    DWORD extraLength = m_centralExtra.ExtraSize();
    if (nameLength > kMaxField || commentLength > kMaxField || extraLength > kMaxField)
        RaiseFor(storage, CZipException::fieldTooLong);
    DWORD size = 46 + nameLength + extraLength + commentLength;
    CZipAutoBuffer record(size);
    BYTE* b = reinterpret_cast<BYTE*>(record.GetBuffer());
    memcpy(b, kZipCentralSignature, 4);
    b[4] = m_versionMadeBy;
    b[5] = m_hostSystem;
    ZipPut16(b + 6, m_versionNeeded);
    ZipPut16(b + 8, m_flags);
    ZipPut16(b + 10, m_method);
    ZipPut16(b + 12, m_dosTime);
    ZipPut16(b + 14, m_dosDate);
    ZipPut32(b + 16, m_crc32);
    ZipPut32(b + 20, m_compressedSize);
    ZipPut32(b + 24, m_uncompressedSize);
    ZipPut16(b + 28, static_cast<WORD>(nameLength));
    ZipPut16(b + 30, static_cast<WORD>(extraLength));
    ZipPut16(b + 32, static_cast<WORD>(commentLength));
    ZipPut16(b + 34, m_diskStart);
    ZipPut16(b + 36, m_internalAttributes);
    ZipPut32(b + 38, m_externalAttributes);
    ZipPut32(b + 42, m_localHeaderOffset);
    if (nameLength)
        memcpy(b + 46, m_rawName.GetBuffer(), nameLength);
    m_centralExtra.WriteExtra(b + 46 + nameLength);
    if (commentLength)
        memcpy(b + 46 + nameLength + extraLength, m_rawComment.GetBuffer(), commentLength);
    storage->WriteBytes(b, size, true);
    m_centralExtra.RemoveInternalFields();
    m_hasNameText = false;
    return size;
}

DWORD CZipFileHeader::DescriptorSize(const CZipStorage* storage) const
{
    if (!(m_flags & flagDataDescriptor))
        return 0;
    return (storage->IsSegmented() || IsEncrypted()) ? 16 : 12;
}

void CZipFileHeader::WriteDataDescriptor(CZipStorage* storage)
{
    DWORD size = DescriptorSize(storage);
    if (size == 0)
        return;
    BYTE b[16];
    BYTE* p = b;
    if (size == 16) {
        memcpy(p, kZipDescriptorSignature, 4);
        p += 4;
    }
    ZipPut32(p, m_crc32);
    ZipPut32(p + 4, m_compressedSize);
    ZipPut32(p + 8, m_uncompressedSize);
    storage->WriteBytes(b, size, true);
}

void CZipFileHeader::PatchLocalSizes(CZipStorage* storage)
{
    if (storage->IsSegmented() || (m_flags & flagDataDescriptor))
        return;
    storage->DrainWriteBuffer();
    ULONGLONG position = storage->m_pFile->GetPosition();
    m_localCompressedSize = m_compressedSize;
    m_localUncompressedSize = m_uncompressedSize;
    BYTE b[12];
    ZipPut32(b, m_crc32);
    ZipPut32(b + 4, m_compressedSize);
    ZipPut32(b + 8, m_uncompressedSize);
    storage->m_pFile->MoveTo(static_cast<LONGLONG>(m_localHeaderOffset + storage->m_bytesBeforeArchive + 14),
                             CZipAbstractFile::begin);
    storage->m_pFile->Write(b, 12);
    storage->m_pFile->MoveTo(static_cast<LONGLONG>(position), CZipAbstractFile::begin);
}

bool CZipFileHeader::CheckDataDescriptor(CZipStorage* storage) const
{
    if (!(m_flags & flagDataDescriptor))
        return true;
    BYTE b[16];
    storage->ReadBytes(b, 12, false);
    const BYTE* p = b;
    if (memcmp(b, kZipDescriptorSignature, 4) == 0) {
        storage->ReadBytes(b + 12, 4, false);
        p = b + 4;
    }
    return ZipGet32(p) == m_crc32 && ZipGet32(p + 4) == m_compressedSize && ZipGet32(p + 8) == m_uncompressedSize;
}
