// CJobPass: what the encryption and decryption passes share: the walk over a job's list
// (the files in list order, then the folders from the last to the first), the error and
// skip counters, and the log lines both write. Each pass derives from it and supplies
// the step of one file and of one folder; a failure is a log line and a count, never
// the end of the walk. Every line that reports a failure names the file or folder it
// happened to, so that the log's errors-only view still tells which one.
#pragma once

#include "app/jobs/AddInfo.h"
#include "app/jobs/LinkedNames.h"
#include "core/FileCipher.h"
#include "core/FileIdentity.h"

class CFileUtility;
class CParvettoDoc;
struct CFileTimes;

class CJobPass {
public:
    explicit CJobPass(CParvettoDoc& doc) : m_doc(doc) {}
    virtual ~CJobPass() = default;
    CJobPass(const CJobPass&) = delete;
    CJobPass& operator=(const CJobPass&) = delete;

    // Every file entry in list order (a folder entry only reports its progress); false
    // when a stop request ended the walk. At its end, stopped or not, the warnings still
    // held for files whose other names were to come (see CLinkedNames) are given: those
    // names were not all done, so the content remains under one of them.
    bool ProcessFiles(CAddInfoList& list);
    // Every folder entry from the last to the first: each folder comes after everything
    // inside it, so the paths of the entries still to come are unchanged.
    void ProcessFolders(CAddInfoList& list);
    // The summary lines of the originals left because they changed, of those whose
    // content stays under other names and of those taken away by another program, when
    // there are any.
    void LogChangedSummary();
    // The final line of a pass without errors: "Finished with No Errors", unless
    // originals were left because they changed, which it says instead: they are still
    // there as they were, unencrypted or still encrypted.
    void LogFinishedWithoutErrors();

    int m_errors = 0;
    int m_skipped = 0;
    // Files done, but not quite as asked (a name shortened to fit the encrypted file).
    int m_warnings = 0;
    // Files done whose original was replaced or changed after it was read: it stays,
    // beside the job's result. Counted as warnings; the log always opens for them,
    // since such an original is not what the user asked for (plaintext left behind).
    int m_changed = 0;
    // Files done whose original has other names (hard links) that are still there: only
    // its own name went, without an overwrite, and its content is still readable under
    // the others. The log always opens for them too: the user asked for that content to
    // be wiped. A name whose other names were all in the job, and went wiped with the
    // last of them, is not counted.
    int m_linked = 0;
    // Files done whose original another program took away (deleted or moved) before the
    // job came to delete it: the job's result is in place, but the original was not
    // removed, nor wiped, by the job. The log always opens for a plaintext original
    // (encrypting): the user asked for it to go, and it may have gone elsewhere whole; an
    // encrypted one is a warning like the others.
    int m_gone = 0;

protected:
    // Whether the pass works on a file of this name; SkipFile logs one it leaves alone.
    virtual bool TakesFile(const CString& name) const = 0;
    virtual void SkipFile(const CString& name) = 0;
    // One file; true when it is done. `stopped` is set when a stop request came after
    // its contents were processed: the file is then as it was, and not counted.
    virtual bool ProcessFile(const CString& path, const CString& name, bool& stopped) = 0;
    virtual void ProcessFolder(const CString& path) = 0;

    void Log(int code, const CString& text);
    // A failure line: the program's text (formatted with `value` when it holds "%d"),
    // then ": " and the path of the file or folder.
    void LogError(LPCWSTR text, const CString& path);
    void LogError(LPCWSTR format, int value, const CString& path);
    // A failed rename of `path`: the text, the path and the system's reason, which
    // `utility` kept from the failure.
    void LogRenameFailure(LPCWSTR text, const CString& path, const CFileUtility& utility);
    // The error of a file whose new form could not be written to the drive (`error`,
    // the system's code, says why): the original stays as it was.
    void LogNotWritten(const CString& path, DWORD error);
    // The last steps of a file whose new form is in place at `target` (under the name
    // `newName`), on the drive: its dates, then the original removed, only while it is
    // still the file that was read. False when the target cannot be read (the file is
    // not done); a failed removal is an error of a done file, never "Ok". An original
    // replaced or changed since it was read, one whose other names keep its content
    // (not overwritten), and one another program took away before the deletion, are
    // warnings in red that name it and say what is still there,
    // so that "Show Errors Only" keeps them too; the second waits while another name of
    // the file is still to come in the list (that name's own step may wipe the content).
    // `warning`, when given, replaces the "Ok" line of a done file and counts as a
    // warning.
    bool FinishFile(const CString& path, const CString& name, const CString& newName, const CString& target,
                    const CFileTimes& times, const CString& warning = CString());
    // The lines of the cipher's results that both passes log alike (source not
    // readable, destination not writable), naming the file; false for any other result.
    bool LogFileFailure(int result, const CString& path);

    CParvettoDoc& m_doc;
    CFileCipher m_cipher;
    // Whether a skipped file reports its progress (the decryption's does).
    bool m_progressAfterSkip = false;
    // Whether an original is plaintext (encrypting) or an encrypted file (decrypting):
    // the lines of one left because it changed say what is still there.
    bool m_originalIsPlain = false;
    // The file being processed as it was just before the pass read it.
    CFileIdentity m_read;

private:
    // The walk of ProcessFiles.
    bool WalkFiles(CAddInfoList& list);
    // The red warning of an original whose content remains under its other names.
    void LogLinked(const CString& line);
    // Gives the warnings held for the file of `m_read`: a name of it remains.
    void LogHeldLinked();

    // The list being walked and the entry being processed.
    const CAddInfoList* m_list = nullptr;
    int m_index = 0;
    CLinkedNames m_linkedNames;
};
