// The rarer paths of the engine: trial compression into a temporary archive, copying
// an entry's raw data between archives, replacing an entry in place (moving the rest
// of the archive to make exactly the room it needs) and renaming entries.
#include "zip/ZipArchive.h"

#include "zip/ZipException.h"
#include "zip/ZipMemFile.h"
#include "zip/ZipPlatform.h"

#include <algorithm>
#include <memory>
#include <vector>

bool CZipArchive::CheckReplaceIndex(WORD& index)
{
    if (index == 0xFFFF)
        return true;
    if (m_storage.IsSegmented() || !m_storage.IsWritable() || m_state != stateIdle || index >= GetEntryCount())
        return false;
    if (index == GetEntryCount() - 1) {
        // Replacing the last entry is removing it and appending the new one.
        RemoveLastIfNoGain(true);
        index = 0xFFFF;
    }
    return true;
}

int CZipArchive::AddThroughTrial(CZipAddRequest& request, ULONGLONG size)
{
    bool inMemory = (request.m_smartness & CZipAddRequest::smartTrialInMemory) != 0;
    CString tempName;
    if (!inMemory) {
        tempName = ZipMakeTempFileName(m_tempFolder.IsEmpty() ? nullptr : m_tempFolder.GetString(), size);
        if (tempName.IsEmpty())
            return -1;
    }
    CZipArchive temp;
    std::unique_ptr<CZipMemFile> memory;
    bool ok = false;
    try {
        if (inMemory) {
            memory = std::make_unique<CZipMemFile>();
            temp.OpenOrCreate(*memory, CZipStorage::modeCreate);
        } else {
            temp.OpenOrCreate(tempName, CZipStorage::modeCreate, 0);
        }
        temp.AssignRootFolder(m_rootFolder);
        temp.m_password = m_password;
        if (m_encryptionMethod == 0 || m_encryptionMethod == CZipFileHeader::encryptionNone)
            temp.m_encryptionMethod = m_encryptionMethod;
        temp.SetHostSystem(m_hostSystem);
        temp.SetCallback(GetCallback(CZipActionCallback::kindAdd), CZipActionCallback::kindAdd);

        CZipAddRequest trial = request;
        trial.m_smartness = 0;
        trial.m_replaceIndex = 0xFFFF;
        ok = temp.AppendFile(trial);
        request.m_nameInArchive = trial.m_nameInArchive;
        bool result = false;
        if (ok) {
            CZipFileHeader* entry = temp.m_centralDir.GetHeader(0);
            if ((request.m_smartness & CZipAddRequest::smartStoreIfNoGain) && !entry->CompressedNotLarger()) {
                CZipAddRequest stored = request;
                stored.m_level = 0;
                stored.m_smartness = CZipAddRequest::smartStoredRetry;
                result = AppendFile(stored);
            } else {
                temp.m_storage.DrainWriteBuffer();
                m_workBuffer.Prepare(m_workBufferSize);
                result = CopyEntryFrom(temp, request.m_replaceIndex, GetCallback(CZipActionCallback::kindCopyTrial));
            }
        }
        temp.FinishAndClose(ok ? closeNormal : closeAfterException);
        memory.reset();
        if (!tempName.IsEmpty())
            ZipDeleteDiskFile(0, tempName, false);
        m_workBuffer.FreeData();
        return result ? 1 : 0;
    } catch (...) {
        try {
            temp.FinishAndClose(closeAfterException);
        } catch (CException* e) {
            e->Delete();
        }
        memory.reset();
        if (!tempName.IsEmpty())
            ZipDeleteDiskFile(0, tempName, false);
        m_workBuffer.FreeData();
        throw;
    }
}

bool CZipArchive::CopyEntryFrom(CZipArchive& other, WORD replaceIndex, CZipActionCallback* callback)
{
    if (&other == this || !IsOpen() || !other.IsOpen() || m_state != stateIdle || other.m_state != stateIdle ||
        !m_storage.IsWritable() || other.GetEntryCount() == 0)
        return false;
    other.m_centralDir.OpenLocal(0);
    other.m_centralDir.m_pOpenedFile = nullptr;
    CZipFileHeader source = *other.m_centralDir.GetHeader(0);
    source.m_pCentralDir = nullptr;
    if (source.m_flags & CZipFileHeader::flagDataDescriptor) {
        if (source.m_localCompressedSize == 0)
            source.m_localCompressedSize = source.m_compressedSize;
        if (source.m_localUncompressedSize == 0)
            source.m_localUncompressedSize = source.m_uncompressedSize;
    }
    if (source.m_encryptionMethod == CZipFileHeader::encryptionTraditional && source.m_localCompressedSize >= 12)
        source.m_localCompressedSize -= 12;
    // Names and comments are decoded in the source's code page and encoded again in ours.
    source.GetEntryName(true);
    source.SetComment(source.GetComment());
    source.ChangeHost(static_cast<BYTE>(m_hostSystem));
    if (!CheckReplaceIndex(replaceIndex))
        return false;
    if (replaceIndex != 0xFFFF && m_storage.IsSegmented())
        return false;

    bool encrypting = false;
    bool clearDescriptor = false;
    if ((source.m_flags & CZipFileHeader::flagDataDescriptor) || !source.IsEncrypted()) {
        if (!source.IsEncrypted() && m_password.GetSize() && m_encryptionMethod != CZipFileHeader::encryptionNone) {
            source.m_encryptionMethod = CZipFileHeader::encryptionTraditional;
            MakeCryptograph(source.m_encryptionMethod);
            encrypting = true;
        }
    } else {
        clearDescriptor = true;
    }
    if (!encrypting) {
        delete m_pCryptograph;
        m_pCryptograph = nullptr;
    }
    if (m_workBuffer.GetSize() == 0)
        m_workBuffer.Prepare(m_workBufferSize);

    CZipFileHeader* entry = m_centralDir.AddNewEntry(source, replaceIndex, source.DeflateLevelFromFlags(), true);
    if (clearDescriptor)
        entry->m_flags &= static_cast<WORD>(~CZipFileHeader::flagDataDescriptor);
    entry->PrepareRawText();
    ULONGLONG amount = entry->m_compressedSize;
    CString name = entry->GetEntryName(false);
    if (replaceIndex != 0xFFFF)
        MakeSpaceFor(replaceIndex,
                     amount + (encrypting ? 12 : 0) + entry->LocalHeaderLength() + entry->DescriptorSize(&m_storage),
                     name);
    if (callback) {
        callback->BeginReport(name, other.GetArchivePath());
        callback->SetReportTotal(amount);
    }
    entry->WriteLocal(&m_storage);
    if (encrypting)
        m_pCryptograph->PrepareEncryption(m_password, *entry, m_storage);

    ULONGLONG left = amount;
    bool aborted = false;
    while (left > 0) {
        DWORD n = static_cast<DWORD>(std::min<ULONGLONG>(m_workBuffer.GetSize(), left));
        other.m_storage.ReadBytes(m_workBuffer.GetBuffer(), n, false);
        if (encrypting)
            m_pCryptograph->EncryptBytes(m_workBuffer.GetBuffer(), n);
        m_storage.WriteBytes(m_workBuffer.GetBuffer(), n, false);
        left -= n;
        if (callback && !callback->Step(n)) {
            aborted = true;
            break;
        }
    }
    if (!aborted && callback && !callback->LastStep())
        aborted = true;
    m_centralDir.m_pOpenedFile = nullptr;
    if (left == 0) {
        if (m_pCryptograph)
            m_pCryptograph->EndEncryption(*entry, m_storage);
        entry->WriteDataDescriptor(&m_storage);
    }
    m_storage.DrainWriteBuffer();
    if (aborted) {
        callback->EndReport();
        delete m_pCryptograph;
        m_pCryptograph = nullptr;
        if (left == 0)
            RaiseZipError(CZipException::actionAbortedSafely);
        if (!m_storage.IsSegmented() && replaceIndex == 0xFFFF) {
            m_centralDir.RemoveLastEntry(entry);
            RaiseZipError(CZipException::actionAbortedSafely);
        }
        RaiseZipError(CZipException::actionAborted);
    }
    if (left > 0)
        RaiseArchiveError(CZipException::damagedArchive);
    if (callback)
        callback->EndReport();
    delete m_pCryptograph;
    m_pCryptograph = nullptr;
    return true;
}

void CZipArchive::MoveRange(ULONGLONG start, ULONGLONG end, LONGLONG distance, CZipActionCallback* callback,
                            bool lastStep)
{
    if (m_workBuffer.GetSize() == 0)
        m_workBuffer.Prepare(m_workBufferSize);
    CZipAbstractFile& file = *m_storage.m_pFile;
    ULONGLONG before = m_storage.m_bytesBeforeArchive;
    DWORD size = m_workBuffer.GetSize();
    char* buffer = m_workBuffer.GetBuffer();
    ULONGLONG moved = 0;
    ULONGLONG total = end > start ? end - start : 0;
    // Towards the end the pieces go from the back, towards the start from the front,
    // so that no byte is overwritten before it was read.
    while (moved < total) {
        DWORD n = static_cast<DWORD>(std::min<ULONGLONG>(size, total - moved));
        ULONGLONG from = distance > 0 ? end - moved - n : start + moved;
        file.MoveTo(static_cast<LONGLONG>(from + before), CZipAbstractFile::begin);
        UINT got = file.Read(buffer, n);
        if (got == 0)
            break;
        if (distance > 0 && got != n)
            break;
        file.MoveTo(static_cast<LONGLONG>(from + before) + distance, CZipAbstractFile::begin);
        file.Write(buffer, got);
        moved += got;
        if (callback && !callback->Step(got)) {
            callback->EndReport();
            RaiseZipError(CZipException::actionAborted);
        }
    }
    if (lastStep && callback && !callback->LastStep()) {
        callback->EndReport();
        RaiseZipError(CZipException::actionAborted);
    }
    if (moved != total)
        RaiseArchiveError(CZipException::internalError);
}

void CZipArchive::MakeSpaceFor(WORD replaceIndex, ULONGLONG needed, const CString& name)
{
    m_storage.DrainWriteBuffer();
    CZipAbstractFile& file = *m_storage.m_pFile;
    ULONGLONG before = m_storage.m_bytesBeforeArchive;
    ULONGLONG position = file.GetPosition() - before;
    ULONGLONG length = file.GetLength() - before;
    const CZipFileHeader* replaced = m_centralDir.GetHeader(replaceIndex);
    ULONGLONG next = length;
    for (WORD i = 0; i < GetEntryCount(); ++i) {
        const CZipFileHeader* h = m_centralDir.GetHeader(i);
        if (h != replaced && h->m_localHeaderOffset > position)
            next = std::min<ULONGLONG>(next, h->m_localHeaderOffset);
    }
    ULONGLONG room = next - position;
    if (room == needed)
        return;
    ULONGLONG toMove = length - next;
    CZipActionCallback* callback = GetCallback(CZipActionCallback::kindMoveReplaced);
    if (callback) {
        callback->BeginReport(name, GetArchivePath());
        callback->SetReportTotal(toMove);
    }
    LONGLONG difference;
    if (needed > room) {
        difference = static_cast<LONGLONG>(needed - room);
        if (length + static_cast<ULONGLONG>(difference) > 0xFFFFFFFFull)
            RaiseArchiveError(CZipException::fileTooLarge);
        file.SetLength(length + before + static_cast<ULONGLONG>(difference));
        MoveRange(next, length, difference, callback, true);
    } else {
        difference = -static_cast<LONGLONG>(room - needed);
        MoveRange(next, length, difference, callback, true);
        file.SetLength(length + before - (room - needed));
    }
    file.MoveTo(static_cast<LONGLONG>(position + before), CZipAbstractFile::begin);
    for (WORD i = 0; i < GetEntryCount(); ++i) {
        CZipFileHeader* h = m_centralDir.GetHeader(i);
        if (h != replaced && h->m_localHeaderOffset >= next)
            h->m_localHeaderOffset = static_cast<DWORD>(static_cast<LONGLONG>(h->m_localHeaderOffset) + difference);
    }
    if (callback)
        callback->EndReport();
}

bool CZipArchive::RenameEntry(WORD index, LPCWSTR newName)
{
    if (!IsOpen() || !m_centralDir.IsValidIndex(index) || !newName || !*newName)
        return false;
    return m_centralDir.GetHeader(index)->SetEntryName(newName);
}

bool CZipArchive::CommitRenames()
{
    if (!IsOpen() || !m_storage.IsWritable() || m_storage.IsSegmented() || m_state != stateIdle)
        return false;
    WORD count = GetEntryCount();
    if (count == 0)
        return true;
    struct Change {
        WORD index;
        ULONGLONG oldOffset;
        ULONGLONG oldDataStart;
        LONGLONG shift;  // running total of size changes up to and including this entry
    };
    std::vector<Change> changes;
    LONGLONG running = 0;
    for (WORD i = 0; i < count; ++i) {
        CZipFileHeader* h = m_centralDir.GetHeader(i);
        if (!(h->m_state & CZipFileHeader::stateRenamed))
            continue;
        if (!h->ReadLocal(&m_centralDir))
            RaiseArchiveError(CZipException::damagedArchive);
        ULONGLONG oldLength = h->m_localHeaderSize;
        running += static_cast<LONGLONG>(h->LocalHeaderLength()) - static_cast<LONGLONG>(oldLength);
        changes.push_back({i, h->m_localHeaderOffset, h->m_localHeaderOffset + oldLength, running});
    }
    if (changes.empty())
        return true;
    m_centralDir.PrepareToAppend();
    m_storage.DrainWriteBuffer();
    CZipAbstractFile& file = *m_storage.m_pFile;
    ULONGLONG before = m_storage.m_bytesBeforeArchive;
    ULONGLONG end = file.GetLength() - before;
    // Stretch k: from the end of flagged entry k's old local header to the next
    // flagged entry's local header (or the end of the data), moved by shift k.
    auto stretchEnd = [&](size_t k) { return k + 1 < changes.size() ? changes[k + 1].oldOffset : end; };
    ULONGLONG total = 0;
    for (size_t k = 0; k < changes.size(); ++k)
        total += stretchEnd(k) - changes[k].oldDataStart;
    CZipActionCallback* callback = GetCallback(CZipActionCallback::kindMoveRenamed);
    if (callback) {
        callback->BeginReport(nullptr, GetArchivePath());
        callback->SetReportTotal(total);
    }
    if (running > 0) {
        if (end + static_cast<ULONGLONG>(running) > 0xFFFFFFFFull)
            RaiseArchiveError(CZipException::fileTooLarge);
        file.SetLength(end + before + static_cast<ULONGLONG>(running));
    }
    for (size_t k = 0; k < changes.size(); ++k)
        if (changes[k].shift < 0)
            MoveRange(changes[k].oldDataStart, stretchEnd(k), changes[k].shift, callback, false);
    for (size_t k = changes.size(); k-- > 0;)
        if (changes[k].shift > 0)
            MoveRange(changes[k].oldDataStart, stretchEnd(k), changes[k].shift, callback, false);
    if (callback && !callback->LastStep()) {
        callback->EndReport();
        RaiseZipError(CZipException::actionAborted);
    }
    if (running < 0)
        file.SetLength(end + before - static_cast<ULONGLONG>(-running));

    // New offsets: entries after a flagged one move with its running total; each
    // flagged entry's header is written where the previous total puts it.
    size_t k = 0;
    LONGLONG shiftBefore = 0;
    for (WORD i = 0; i < count; ++i) {
        CZipFileHeader* h = m_centralDir.GetHeader(i);
        while (k < changes.size() && changes[k].index < i)
            shiftBefore = changes[k++].shift;
        if (k < changes.size() && changes[k].index == i) {
            file.MoveTo(static_cast<LONGLONG>(changes[k].oldOffset + before) + shiftBefore, CZipAbstractFile::begin);
            h->WriteLocal(&m_storage);
            m_storage.DrainWriteBuffer();
            h->m_state &= ~CZipFileHeader::stateRenamed;
        } else {
            h->m_localHeaderOffset = static_cast<DWORD>(static_cast<LONGLONG>(h->m_localHeaderOffset) + shiftBefore);
        }
    }
    file.MoveToEnd();
    if (callback)
        callback->EndReport();
    return true;
}
