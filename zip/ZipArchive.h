// CZipArchive: the ZIP library's public object. It opens or creates one archive at a
// time (on disk, in memory, or in volumes), adds files and folders, tests and extracts
// entries, copies, replaces and renames entries, and finishes the archive by writing
// its central directory.
//
// States: closed -> OpenOrCreate -> idle; idle -> BeginEntryWrite -> writing ->
// EndEntryWrite -> idle; idle -> BeginEntryRead -> reading -> EndEntryRead -> idle;
// FinishAndClose from any open state -> closed. Errors are thrown as CZipException
// (or CFileException) pointers; after one the caller ends the open entry with the
// after-exception flag. Refused operations return false.
#pragma once

#include "core/ZipAutoBuffer.h"
#include "framework/base/String.h"
#include "zip/ZipActionCallback.h"
#include "zip/ZipCentralDir.h"
#include "zip/ZipCompressor.h"
#include "zip/ZipCryptograph.h"
#include "zip/ZipStorage.h"

#include <functional>
#include <memory>
#include <vector>

class CZipAbstractFile;
class CZipDeflateAhead;
class CZipFile;
class CZipMemFile;

// One file or folder to add.
struct CZipAddRequest {
    enum Smartness {
        smartFolderPlain = 0x01,   // folders without encryption
        smartEmptyPlain = 0x02,    // empty files without encryption
        smartStoreTiny = 0x04,     // files shorter than 5 bytes stored
        smartStoreIfNoGain = 0x08, // added again stored when deflating made them larger
        smartTrialInMemory = 0x10, // with 0x08: the trial compression in memory
        smartStoredRetry = 0xF000, // set by the library on the stored retry
    };

    CZipAddRequest() { SetDefaults(); }
    CZipAddRequest(LPCWSTR path, bool fullPath)
    {
        SetDefaults();
        m_path = path;
        m_fullPath = fullPath;
    }
    void SetDefaults();

    CZipAbstractFile* m_pSource;
    CString m_path;
    CString m_nameInArchive;
    bool m_fullPath;
    int m_level;
    int m_smartness;
    WORD m_replaceIndex;
    DWORD m_bufferSize;
};

class CZipArchive {
public:
    enum State { stateIdle = 0, stateWriting = 1, stateReading = -1 };
    enum CloseMode { closeNormal = 0, closeAfterException = 1, closeAfterExceptionWriting = 2 };
    enum Overwrite { overwriteReadOnly = 0x01, overwriteOnlyNewer = 0x02, overwriteToRecycleBin = 0x04 };

    CZipArchive();
    virtual ~CZipArchive();
    CZipArchive(const CZipArchive&) = delete;
    CZipArchive& operator=(const CZipArchive&) = delete;

    virtual void MakeCryptograph(int encryptionMethod);
    virtual void MakeCompressor(WORD method);

    // Opening and closing.
    void ConfigureBuffers(DWORD writeBufferSize, DWORD generalBufferSize, DWORD searchBufferSize);
    bool OpenOrCreate(LPCWSTR path, int mode, ULONGLONG volumeSize = 0);
    bool OpenOrCreate(CZipMemFile& memory, int mode);
    CString FinishAndClose(int mode = closeNormal, bool setArchiveTime = false);
    bool IsOpen() const { return m_storage.IsOpen(); }
    bool IsIdle() const { return m_state == stateIdle; }
    CString GetArchivePath() const;
    void SetVolumeCallbacks(CZipVolumeCallback* spanned, CZipVolumeCallback* split);

    // Settings.
    bool AssignPassword(LPCWSTR password, int codePage = -1);
    CString GetPasswordText() const;
    void AssignRootFolder(LPCWSTR folder);
    void AssignTempFolder(LPCWSTR folder, bool create);
    bool SetHostSystem(int host);
    void SetSkippedChecks(DWORD mask) { m_centralDir.SetSkippedChecks(mask); }
    void SetCallback(CZipActionCallback* callback, int kinds) { m_callbacks.Set(callback, kinds); }
    CZipActionCallback* GetCallback(int kind) const { return m_callbacks.Get(kind); }
    bool SetArchiveComment(LPCWSTR comment);
    CString GetArchiveComment() const { return m_centralDir.GetComment(); }

    // Entries.
    WORD GetEntryCount() const { return m_centralDir.GetEntryCount(); }
    bool CopyEntryHeader(CZipFileHeader& header, WORD index) const;
    bool AppendFile(CZipAddRequest& request);
    // Starts deflating `paths` on other threads, in this order, for the AppendFile calls
    // that follow: a plain file added without a password or a callback, at `level` and
    // in pieces of `pieceSize`, then takes its deflate stream instead of deflating it
    // here. The entries are the same bytes either way. Ends at FinishAndClose.
    void DeflateAhead(std::vector<CString> paths, int level, DWORD pieceSize = 65536);
    bool BeginEntryWrite(CZipFileHeader& templ, int level, WORD replaceIndex);
    // Feeds data to the entry being written.
    bool WriteEntryData(const void* data, DWORD count);
    bool EndEntryWrite(bool afterException = false);
    bool BeginEntryRead(WORD index);
    // Reads decompressed data of the entry being read; 0 at its end.
    DWORD ReadEntryData(void* buffer, DWORD count);
    int EndEntryRead(LPCWSTR extractedPath = nullptr, bool afterException = false);
    bool VerifyEntry(WORD index, DWORD bufferSize = 65536);
    bool UnpackEntry(WORD index, LPCWSTR folder, bool fullPath = true, LPCWSTR newName = nullptr,
                     int overwrite = 0, DWORD bufferSize = 65536);
    bool RemoveLastIfNoGain(bool force);
    bool RenameEntry(WORD index, LPCWSTR newName);

    // Copying, replacing, renaming.
    bool CopyEntryFrom(CZipArchive& other, WORD replaceIndex, CZipActionCallback* callback);
    bool CommitRenames();
    bool CanRename() { return m_centralDir.CanRename(); }

    // Names.
    CString NameInArchive(LPCWSTR path, bool fullPath, int kind) const;
    CString DestinationPath(const CString& entryName, LPCWSTR folder, bool fullPath, LPCWSTR newName) const;
    CString RootRelativeName(LPCWSTR path) const;
    static bool StripRootFolder(LPCWSTR root, CString& path);

    [[noreturn]] void RaiseArchiveError(int code, LPCWSTR path = nullptr) const;

    bool m_stripDrive = true;
    int m_commitMode = 1;

private:
    friend class CZipPasswordSuspender;

    bool OpenWith(const std::function<void()>& openStorage, int mode);
    void AfterOpen(int mode);
    bool CheckReplaceIndex(WORD& index);
    // Gives the extracted file its entry's times, flushes it to the drive when `flush`
    // (a flush that fails throws, as a close that fails does), closes it and ends the
    // entry's read: 1 good, -2 the times could not be set, else EndEntryRead's result.
    int FinishExtractedFile(CZipFile& file, bool flush);
    // 1 added, 0 refused, -1 the trial could not be made (add directly).
    int AddThroughTrial(CZipAddRequest& request, ULONGLONG size);
    void MakeSpaceFor(WORD replaceIndex, ULONGLONG needed, const CString& name);
    void MoveRange(ULONGLONG start, ULONGLONG end, LONGLONG distance, CZipActionCallback* callback,
                   bool lastStep);
    bool AppendFileStep(CZipAddRequest& request);
    void AbandonEntryWrite();

    ZipLib::CZipCallbackProvider m_callbacks;
    CZipStorage m_storage;
    CZipCentralDir m_centralDir;
    int m_state = stateIdle;
    CString m_rootFolder;
    CString m_tempFolder;
    int m_hostSystem = 0;
    CZipAutoBuffer m_password;
    CZipCryptograph* m_pCryptograph = nullptr;
    CZipCompressor* m_pCompressor = nullptr;
    int m_encryptionMethod = 0;
    WORD m_compressionMethod = 8;
    CZipAutoBuffer m_workBuffer;
    DWORD m_workBufferSize = 65536;
    CZipCompressor::COptionsMap m_compressorOptions;
    std::unique_ptr<CZipDeflateAhead> m_pAhead;
};

// Entry names that are safe to extract under a folder: relative, and every component
// one plain file name by the rule for names read from outside (no drive, ":",
// wildcard or control character, no "..", no device name such as CON or aux.txt, no
// trailing dot or space). Empty and "." components name no file and pass. The rule
// does not depend on the destination: below a long one the system would create
// names that it refuses in a short one.
bool ZipIsSafeRelativeName(const CString& name);
