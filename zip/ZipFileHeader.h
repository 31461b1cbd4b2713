// CZipFileHeader: one entry of an archive as its local and central records describe
// it (little-endian PKWARE layouts without Zip64), with its extra fields, times,
// attributes converted through the host-system table, and its name and comment.
//
// A header bound to an archive's central directory asks the archive before its
// attributes or name change; a free-standing header (a template or a copy) does not.
#pragma once

#include "core/ZipAutoBuffer.h"
#include "framework/base/String.h"
#include "zip/ZipExtraField.h"

#include <ctime>

class CZipCentralDir;
class CZipStorage;

class CZipFileHeader {
public:
    enum Flags : WORD {
        flagEncrypted = 0x0001,
        flagLevelBits = 0x0006,
        flagDataDescriptor = 0x0008,
    };
    enum Hosts : BYTE {
        hostDos = 0,
        hostUnix = 3,
        hostOs2 = 6,
        hostMac = 7,
        hostWindowsNtfs = 11,
        hostVfat = 15,
        hostOsX = 20,
    };
    static const BYTE encryptionNone = 255;
    static const BYTE encryptionTraditional = 0;
    static const DWORD stateRenamed = 0x20;

    CZipFileHeader() = default;
    explicit CZipFileHeader(CZipCentralDir* centralDir) : m_pCentralDir(centralDir) {}
    CZipFileHeader(const CZipFileHeader& other) { *this = other; }
    virtual ~CZipFileHeader() = default;
    CZipFileHeader& operator=(const CZipFileHeader& other);

    // Record I/O; the readers return false for a malformed record. ReadCentral gives
    // the bytes the record takes in the central directory.
    bool ReadCentral(CZipStorage* storage, DWORD& recordSize);
    bool ReadLocal(CZipCentralDir* centralDir);
    void WriteLocal(CZipStorage* storage);
    DWORD WriteCentral(CZipStorage* storage);
    void WriteDataDescriptor(CZipStorage* storage);
    void PatchLocalSizes(CZipStorage* storage);
    bool CheckDataDescriptor(CZipStorage* storage) const;

    void PrepareForNew(int level, bool segmented);

    time_t GetModificationTime() const;
    void SetModificationTime(time_t seconds, bool keepNtfs);
    DWORD GetSystemAttributes() const;
    bool SetSystemAttributes(DWORD attributes);
    bool IsFolderEntry() const { return (GetSystemAttributes() & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    void ChangeHost(BYTE host);

    CString GetEntryName(bool dropRaw = false);
    CString GetEntryName() const;
    bool SetEntryName(LPCWSTR name);
    CString GetComment() const;
    void SetComment(LPCWSTR comment);
    DWORD RawNameLength();
    DWORD RawCommentLength();
    // Encodes the cached name and comment into their stored bytes when needed.
    void PrepareRawText();

    bool IsEncrypted() const { return m_encryptionMethod != encryptionNone; }
    DWORD EncryptionHeaderSize() const { return m_encryptionMethod == encryptionTraditional ? 12 : 0; }
    DWORD DescriptorSize(const CZipStorage* storage) const;
    DWORD LocalHeaderLength() { return 30 + RawNameLength() + m_localExtra.ExtraSize(); }
    int DeflateLevelFromFlags() const;
    bool CompressedNotLarger() const;

    UINT NameCodePage() const;
    UINT CommentCodePage() const;

    BYTE m_versionMadeBy = 0;
    WORD m_versionNeeded = 0;
    WORD m_flags = 0;
    WORD m_method = 8;
    WORD m_dosTime = 0;
    WORD m_dosDate = 0;
    DWORD m_crc32 = 0;
    DWORD m_compressedSize = 0;
    DWORD m_uncompressedSize = 0;
    WORD m_diskStart = 0;
    WORD m_internalAttributes = 0;
    DWORD m_localCompressedSize = 0;
    DWORD m_localUncompressedSize = 0;
    DWORD m_localHeaderOffset = 0;
    CZipExtraField m_localExtra;
    CZipExtraField m_centralExtra;
    time_t m_ntfsModified = 0;
    time_t m_ntfsAccessed = 0;
    time_t m_ntfsCreated = 0;
    DWORD m_externalAttributes = 0;
    WORD m_localNameLength = 0;
    BYTE m_encryptionMethod = encryptionNone;
    DWORD m_localHeaderSize = 0;
    CZipCentralDir* m_pCentralDir = nullptr;
    DWORD m_state = 0;
    CZipAutoBuffer m_rawName;
    CZipAutoBuffer m_rawComment;
    BYTE m_hostSystem = hostDos;

private:
    void ReadNtfsTimes();
    bool AttributesKnownHost() const;

    CString m_nameText;
    bool m_hasNameText = false;
    CString m_commentText;
    bool m_hasCommentText = false;
};

// Windows attributes <-> Unix mode, as stored in the high half of the external attributes.
DWORD ZipUnixModeToAttributes(DWORD mode);
DWORD ZipAttributesToUnixMode(DWORD attributes);
