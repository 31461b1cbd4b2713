// CZipCentralDir: the entries of the open archive. It finds and reads the end record
// and every central header with the consistency checks, keeps the headers in archive
// order, opens an entry's local header, adds and removes entries, and writes the
// central directory and end record, turning a segmented archive that never left its
// first volume into a plain one.
//
// Invariants after reading: headers are sorted by (disk, local header offset) and no
// two share a local header; on a plain archive an entry's local header and data end
// before the next entry's local header (or the central directory).
#pragma once

#include "core/ZipAutoBuffer.h"
#include "framework/base/String.h"
#include "zip/ZipFileHeader.h"

#include <vector>

class CZipArchive;
class CZipStorage;

class CZipCentralDir {
public:
    // A set bit skips the check.
    enum Checks : DWORD {
        checkCrc = 0x001,
        checkMethod = 0x002,
        checkSizes = 0x00C,
        checkFlags = 0x010,
        checkDescriptor = 0x100,
        checkDiskNumbers = 0x200,
        checkPasswordByte = 0x400,
    };
    static const WORD noIndex = 0xFFFF;

    struct EndRecordInfo {
        ULONGLONG m_endRecordPosition = 0;
        WORD m_thisDisk = 0;
        WORD m_centralDirDisk = 0;
        WORD m_entriesOnDisk = 0;
        WORD m_totalEntries = 0;
        DWORD m_size = 0;
        DWORD m_offset = 0;
        CZipAutoBuffer m_comment;
        WORD m_lastAddedIndex = noIndex;
        bool m_inPlace = false;
    };

    CZipCentralDir() = default;
    virtual ~CZipCentralDir();
    CZipCentralDir(const CZipCentralDir&) = delete;
    CZipCentralDir& operator=(const CZipCentralDir&) = delete;

    void Bind(CZipArchive* archive, CZipStorage* storage)
    {
        m_pArchive = archive;
        m_pStorage = storage;
    }
    void Init();
    void Release();

    WORD GetEntryCount() const { return static_cast<WORD>(m_headers.size()); }
    void SetSkippedChecks(DWORD mask) { m_requestedSkippedChecks = mask; }
    bool IsValidIndex(WORD index) const { return index < m_headers.size(); }
    CZipFileHeader* GetHeader(WORD index) const { return m_headers[index]; }

    void ReadDirectory();
    void OpenLocal(WORD index);
    CZipFileHeader* AddNewEntry(const CZipFileHeader& templ, WORD replaceIndex, int level, bool keepSizes);
    void PrepareToAppend();
    void CloseNewEntry();
    void WriteDirectory();
    void RemoveEntry(CZipFileHeader* header, WORD index = noIndex);
    void RemoveLastEntry(CZipFileHeader* header = nullptr, WORD index = noIndex);
    bool CanModify();
    bool CanRename();
    WORD IndexOf(const CZipFileHeader* header) const;
    void SetComment(LPCWSTR comment);
    CString GetComment() const;
    CString ArchivePath() const;
    [[noreturn]] void RaiseDirError(int code) const;

    CZipFileHeader* m_pOpenedFile = nullptr;
    DWORD m_checkMask = 0x300;
    CZipArchive* m_pArchive = nullptr;
    CZipStorage* m_pStorage = nullptr;
    DWORD m_requestedSkippedChecks = 0;
    std::vector<CZipFileHeader*> m_headers;
    EndRecordInfo m_info;

private:
    void ReadHeaders();
    void ClearHeaders();
    void CheckEntryExtent(WORD index) const;
    bool ConvertToPlain();
    DWORD ConvertInMemory(BYTE* data, DWORD length);
    void WriteHeaders(bool safeAbort);
    void WriteEndRecord();
};
