// CJobPass: what the encryption and decryption passes share: the walk over a job's list
// (the files in list order, then the folders from the last to the first), the error and
// skip counters, and the log lines both write. Each pass derives from it and supplies
// the step of one file and of one folder; a failure is a log line and a count, never
// the end of the walk.
#pragma once

#include "app/jobs/AddInfo.h"
#include "core/FileCipher.h"

class CParvettoDoc;
struct CFileTimes;

class CJobPass {
public:
    explicit CJobPass(CParvettoDoc& doc) : m_doc(doc) {}
    virtual ~CJobPass() = default;
    CJobPass(const CJobPass&) = delete;
    CJobPass& operator=(const CJobPass&) = delete;

    // Every file entry in list order (a folder entry only reports its progress); false
    // when a stop request ended the walk.
    bool ProcessFiles(CAddInfoList& list);
    // Every folder entry from the last to the first: each folder comes after everything
    // inside it, so the paths of the entries still to come are unchanged.
    void ProcessFolders(CAddInfoList& list);

    int m_errors = 0;
    int m_skipped = 0;

protected:
    // Whether the pass works on a file of this name; SkipFile logs one it leaves alone.
    virtual bool TakesFile(const CString& name) const = 0;
    virtual void SkipFile(const CString& name) = 0;
    // One file; true when it is done. `stopped` is set when a stop request came after
    // its contents were processed: the file is then as it was, and not counted.
    virtual bool ProcessFile(const CString& path, const CString& name, bool& stopped) = 0;
    virtual void ProcessFolder(const CString& path) = 0;

    void Log(int code, const CString& text);
    // The last steps of a file whose new form is in place at `target` (under the name
    // `newName`): its dates, then the original removed. False when the target cannot
    // be read (the file is not done); a failed removal is an error of a done file,
    // never "Ok".
    bool FinishFile(const CString& path, const CString& name, const CString& newName, const CString& target,
                    const CFileTimes& times);
    // The lines of the cipher's results that both passes log alike (source not
    // readable, destination not writable); false for any other result.
    bool LogFileFailure(int result);

    CParvettoDoc& m_doc;
    CFileCipher m_cipher;
    // Whether a skipped file reports its progress (the decryption's does).
    bool m_progressAfterSkip = false;
};
