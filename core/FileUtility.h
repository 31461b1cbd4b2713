// File operations besides encryption: delete, move and copy files and folder trees,
// compare files, securely delete a file by overwriting it before removal, and delete
// a file only while it is still the file a caller read.
//
// CFileUtility is built on the stack by each caller. Its public operations never
// throw: they report a flag (or a small code) and keep the system's error text and
// code of the last failure in the object. Inside, failures travel as thrown
// CFExeption pointers, caught by the public operation that started the work.
//
// Folder links (junctions and symbolic links) are never descended into: removing a
// tree removes the link itself, and copying a tree copies the link as a link.
#pragma once

#include "framework/base/Exception.h"
#include "framework/base/String.h"

#include <windows.h>

struct CFileIdentity;

// A failure inside CFileUtility: the system's message text for a code, or a text of
// its own (code 0). Thrown by pointer and freed by the catcher with Delete().
class CFExeption : public CException {
    DECLARE_DYNAMIC(CFExeption)
public:
    explicit CFExeption(DWORD errorCode);  // text from the system's message table
    explicit CFExeption(const CString& text);
    // The user's Cancel at a read-only question: code 0, marked so that RemovePath
    // can tell it from a failure that merely has no system code.
    static CFExeption* UserCancel();

    BOOL GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext = nullptr) const override;

    CString m_errorText;
    DWORD m_errorCode = 0;
    bool m_bUserCancel = false;
};

class CFileUtility {
public:
    CFileUtility();
    CFileUtility(const CFileUtility&) = delete;
    CFileUtility& operator=(const CFileUtility&) = delete;

    // Back to the values after construction.
    void ResetStatus();

    // Deletes a file, or a folder with everything below it. True on success, and
    // true after the user's Cancel at a read-only question (error code 0 kept).
    bool RemovePath(LPCWSTR path);
    // Renames or moves a file or folder to a `target` that does not exist. On one drive
    // it is a rename. To another drive the source is copied into place (each file on the
    // drive before it takes its name) and removed only once all of it is there, read-only
    // files without a question; a copy that fails removes what it made, keeps the source
    // and returns false with the system's error. A source that cannot be removed
    // afterwards is a failure too, with the whole copy at the target.
    bool MovePath(LPCWSTR source, LPCWSTR target);
    // Copies a file or a folder tree into an existing target: a folder target
    // receives the source by name; a file target is replaced, or with the overwrite
    // flag off the copy takes a free "Copy of" name. A folder copied into the folder
    // that already holds it is left alone (true). The depth limit is -1 afterwards.
    bool CopyOrMove(LPCWSTR source, LPCWSTR target);

    // Copies a file to a new name beside `target`, flushes the copy to the drive and
    // renames it over `target`, replacing an existing file only with `replace`. On
    // failure the copy is wiped, `target` is as it was, and GetLastError() tells why;
    // `notFlushed`, when given, tells whether the copy was made but could not be
    // written to the drive.
    static bool CopyIntoPlace(LPCWSTR source, LPCWSTR target, bool replace, bool* notFlushed = nullptr);

    // True when the file opens for reading with read sharing.
    static bool CanOpenForRead(LPCWSTR path);
    // 0 missing, 1 file, 2 folder, -1 the attribute query failed otherwise.
    static int GetPathKind(LPCWSTR path);
    // True when both files open and hold the same bytes; a read error is "different".
    static bool CompareFiles(LPCWSTR first, LPCWSTR second);
    // A folder link: a junction or symbolic link to a folder, never entered.
    static bool IsFolderLink(const CString& path);

    // The system's text for an error code, without its trailing line end and period.
    static CString SystemErrorText(DWORD code);

    // An overwrite counts only once it has reached the disk: every pass is flushed, and
    // a write or a flush that fails makes the wipe a failed one.
    //
    // Overwrites and deletes one file. 0 only when the file was overwritten and is
    // gone; -1 when it was not overwritten (missing, a folder, a compressed,
    // encrypted or sparse file, a failed wipe) or is still there. The file is
    // deleted in every case where that is possible.
    static int SecureDelete(LPCWSTR path);
    // Overwrites a file in place and deletes it: 0 done; 64 opening, writing, flushing
    // or deleting failed; 65 its read-only attribute could not be cleared.
    static int WipeFile(LPCWSTR path);

    // The results of DeleteUnchanged.
    static constexpr int kDeleted = 0;         // gone; with `wipe`, overwritten first
    static constexpr int kNotDeleted = -1;     // not opened or not deleted
    static constexpr int kFileChanged = -2;    // another file or a changed one: left alone
    static constexpr int kNotOverwritten = -3; // with `wipe`: deleted, but its data was not
                                               // overwritten on the disk
    static constexpr int kOtherNamesKept = -4; // with `wipe` and `spareOtherNames`: the file
                                               // has other names; only this one was deleted,
                                               // nothing overwritten
    static constexpr int kGone = -5;           // no file under the name (nor its folder):
                                               // taken away since it was read
    // Deletes the file that `path` names only while it is still the file `read`
    // describes, unchanged: a newer version saved under the name after the caller
    // read it is never deleted or overwritten. The check and the deletion go through
    // one open handle; with `wipe` the file is first overwritten as WipeFile does,
    // through a handle checked the same way (files whose data an overwrite does not
    // reach are only deleted, as in SecureDelete). With `spareOtherNames` a file that
    // has more than one name (hard links) is not overwritten: its content is that of
    // its other names too, and only `path` is deleted. A read-only attribute is cleared.
    // The name goes at once where the system can delete it so (POSIX semantics), even
    // while another program holds the file open; elsewhere it goes when the last
    // handle to the file is closed.
    static int DeleteUnchanged(LPCWSTR path, const CFileIdentity& read, bool wipe, bool spareOtherNames = false);

    // Status, in this order; see ResetStatus for the initial values.
    CString m_errorText;      // text of the last caught error ("No error")
    DWORD m_errorCode;        // its system code, 0 when it has none
    BYTE m_bAskReadOnly;      // 1: ask before deleting a read-only file; 0: just clear the attribute
    BYTE m_bOverwrite;        // 1: a copy replaces an existing file; 0: it takes a "Copy of" name
    BYTE m_bSkipped;          // a read-only file was kept; its folders may then stay without error
    int m_depthLimit;         // folder levels a tree copy may still enter; -1 unlimited

protected:
    // The working operations; they throw CFExeption pointers.
    void RemoveTreeOrThrow(const CString& path);
    void CopyTreeOrThrow(const CString& pattern, const CString& target, bool move);
    void MovePathOrThrow(const CString& source, const CString& target);
    void CopyOrMoveOrThrow(const CString& source, const CString& target, bool move);
    void CopyOneFileOrThrow(const CString& source, CString target, bool move);
    bool PrepareReadOnly(const CString& path);
    void SetDepthLimit(const CString& source, const CString& target);

    static CString MakeCopyName(const CString& path);
    static CString AddTrailingBackslash(const CString& path);
    static CString GetParentFolderName(const CString& pattern);
    static bool TargetsOwnParent(const CString& source, const CString& target);
    // Overwrites a file of `size` bytes (at least one) with patterns 0, 1 and 2, one
    // pass after the other, each over the whole file, its last byte first, and flushed
    // to the disk before the next. When `large`, patterns 0 and 1 cover only the last
    // byte. False when a write or a flush failed.
    static bool WritePatternPasses(HANDLE file, ULONGLONG size, bool large);

private:
    void KeepError(CFExeption* error);
    void CopyFolderLinkOrThrow(const CString& source, CString target);
    // The move of MovePathOrThrow to another drive.
    void MoveAcrossDrivesOrThrow(const CString& source, const CString& target);
    // RemoveTreeOrThrow without the read-only question: the file was the user's to move.
    void RemoveMovedOrThrow(const CString& path);
    // The wipe of WipeFile; `overwritten` tells whether every byte was overwritten.
    static int OverwriteAndDelete(LPCWSTR path, bool& overwritten);
    // Overwrites every byte of a file open for writing, on the disk; false when a
    // write or a flush failed.
    static bool OverwriteOpenFile(HANDLE file);
};
