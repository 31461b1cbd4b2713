// CParvettoDoc: the program's one document. It holds the password, the job options, the
// paths of the current job and the list's selection, the folder-name cipher and the
// backup archive, and runs one job at a time on its worker thread (its CThread part).
// The worker reports to the main window only through the Notify functions.
//
// Six options are stored in the profile section "Settings" ("VerifyEnc", "SecureDelete",
// "AddRecovery", "KeepDates", "RandomFileNames", "EncryptFolderNames"), read when the
// document is made and written when it goes, together with "StaticNameKey", the key of
// the static encrypted file names. The other options start from fixed values.
#pragma once

#include "app/jobs/AddInfo.h"
#include "app/jobs/JobState.h"
#include "app/jobs/TempWipeList.h"
#include "core/NameCipher.h"
#include "framework/Document.h"
#include "worker/Thread.h"
#include "zip/ZipArchive.h"

#include <functional>

class CCmdUI;
class CFullImgView;
struct CFileIdentity;

class CParvettoDoc : public CDocument, public CThread {
    DECLARE_DYNCREATE(CParvettoDoc)
public:
    CParvettoDoc();
    // Saves the settings, then, while a job runs, sets both stop flags and waits
    // (dispatching messages) until the worker has ended.
    ~CParvettoDoc() override;

    // The job dispatcher: clears the stop flags, runs the job of g_jobCode, then sends
    // NOTIFY_DONE (also for a code without a job).
    void Run() override;

    // Notifications to the application's main window. The ones that only inform (log,
    // total, progress, current file, long operation) go through g_jobNotifyQueue with
    // their text when the main window takes queued notifications and the caller is not
    // its thread; the others set g_jobText when the kind carries text, then send
    // WM_JOB_NOTIFY and return once the window has handled it. Without a main window
    // nothing is set or sent.
    void NotifyBegin(LPCWSTR title);
    void NotifyEnd(int showLog, LPCWSTR text);
    void NotifyCurrentFile(LPCWSTR path);
    // LOG_VERBATIM stores `text` as it is (every line that carries a name); any other
    // value formats the program's own `text` with that one integer ("%%" gives "%").
    void NotifyLog(int code, LPCWSTR text, int value);
    void NotifyTotal(int count);
    void NotifyProgress(int index);
    void NotifyDone();
    void NotifyLongOperation(int on);
    // `complete` (wParam): 1 when the temporary file holds the whole plaintext, 0 after
    // a stop or a failure.
    void NotifyStreamReady(int complete);

    // Password and keys. SetPassword derives the name key and the file key from the
    // password (both cleared for an empty one); it does not store the password.
    void SetPassword(LPCWSTR password);
    // "Enter Password": asks for the password (pre-filled with the current one); on OK
    // keeps and applies it, also an empty one (Reset: no password). False on Cancel.
    bool EnterPassword(LPCWSTR folder);

    // Command entries (UI thread). Each asks for the password and options, keeps them
    // and starts the job; true only when the dialog was confirmed with an empty
    // password (nothing started). The selection entries work on m_selectedPaths.
    bool EncryptCurrentFolder(LPCWSTR folder);
    bool EncryptSelected();
    bool DecryptCurrentFolder(LPCWSTR folder);
    bool DecryptSelected();
    // Copies the selection into `destination` and decrypts the copies there; the
    // source items are never changed. Refused with a message when both are one folder.
    bool DecryptSelectedTo(LPCWSTR destination, LPCWSTR source);

    // "Verify Recovery Records" (repair 0) and "Repair Damaged Files" (repair 1) of a
    // folder: no dialog, the job starts at once. Returns false.
    bool VerifyRecovery(LPCWSTR folder, int repair);
    // "Integrity Test" of a folder: proposes a random test password in its dialog and
    // starts the test under the password confirmed there, which replaces the
    // document's own. Returns false (nothing starts on Cancel or an empty password).
    bool IntegrityTest(LPCWSTR folder);

    // Jobs (worker thread). Listing flag 1 lists m_sourcePath with its contents, 0
    // takes it as the only file. Each sends NOTIFY_BEGIN ... NOTIFY_END and returns true.
    bool DoEncryptFolder(int listing);
    bool DoEncryptSelected();
    bool DoDecryptFolder(int listing);
    bool DoDecryptSelected();
    // The recovery-record walk over m_sourcePath: checks (repair 0) or repairs
    // (repair 1) every encrypted file; always ends with the log window.
    bool DoVerifyRecovery(int repair);
    // Encrypts, decrypts and compares a copy of every file of m_sourcePath under
    // m_password, in two temporary files; forgets the password afterwards.
    bool DoIntegrityTest();
    // The passes over a built list: every file, then (innermost first) every folder
    // name; a failure is a log line and a count, never the end of the pass.
    bool EncryptFileList(CAddInfoList& list);
    bool DecryptFileList(CAddInfoList& list);
    // Deletes a temporary file: clears a read-only attribute, then wipes it when
    // m_bSecureDelete is set, else deletes it. True only when it is gone, and, when
    // wiped, was overwritten first.
    bool DeleteOriginal(LPCWSTR path);
    // Deletes an original after its encryption (or decryption) in the same way, only
    // while `path` still names the file as `read` describes it; one that has other names
    // (hard links) loses only this one, without an overwrite. A
    // CFileUtility::DeleteUnchanged result.
    int DeleteOriginal(LPCWSTR path, const CFileIdentity& read);

    // Temporary decryption (UI thread). OpenEncryptedFile gives the path the shell
    // should open: the path itself for a name without the encrypted form (no password
    // asked); else, after asking for the password when none is set, a temporary file
    // named after the original extension, decrypted at once (up to 10,000,000 bytes) or
    // by the job OP_TEMP_DECRYPT, which reports NOTIFY_STREAM_READY (`background` 1,
    // `large` 1 above 20,000,000 bytes); empty when nothing can be opened (a message
    // says why, and what was written is wiped). A program or script type is decrypted
    // only when the user agrees, asked before anything is written: empty, with nothing
    // written, on "No". The empty file that reserves the copy's name joins m_tempWipes
    // at once; the copy joins it when it is handed to a program.
    CString OpenEncryptedFile(LPCWSTR path, int& passwordEntered, int& background, int& large);
    // The job: decrypts m_fromPath into m_toPath, which others may read while it grows,
    // and ends with NOTIFY_STREAM_READY instead of NOTIFY_DONE. A stop or a failure
    // wipes what was written.
    bool DoTempDecrypt();
    // A new selection of the list (display name: the list's text of the item) or of
    // the thumbnail browser (empty display name): images go to the Image Preview pane,
    // anything else clears it. The same path twice in a row is shown once.
    void OnSelectionChanged(LPCWSTR path, LPCWSTR displayName);
    // Opens the secure text editor (kind 0) or image viewer (kind 1) on a file. Returns 0.
    bool OpenInSecureViewer(LPCWSTR path, int kind);
    // The secure image viewer on a picture, plain or encrypted (shown with the file key
    // in effect, under its original name); it replaces a viewer that is open, at the
    // same place. m_pImageViewer points to it while it is open.
    void OpenImageViewer(LPCWSTR path);
    // Closes the secure image viewer when one is open, storing its place.
    void CloseImageViewer();
    // The text branch: the file's plaintext (decrypted in memory for an encrypted file)
    // handed to a new secure text editor window, which saves back to `path`. False, after
    // a message for an encrypted file, when the text cannot be read.
    bool OpenInTextEditor(LPCWSTR path);

    // Folder backup and restore (UI thread, synchronous, on m_zip). ZipFolder packs
    // `folder` into the archive `tempArchive`, tests it, copies it into the folder as
    // "compressed.zip" and removes the packed items; true only when all of that was
    // done for every item (items left out stay, and a message names them);
    // `tempArchive` is wiped at the end unless it is the only copy of the new archive.
    // CheckArchive tests every entry and compares each file entry with its file in
    // `folder`. UnzipArchive unpacks every entry into `folder`, deciphering the names;
    // true when every entry was unpacked.
    bool ZipFolder(LPCWSTR folder, LPCWSTR tempArchive);
    bool CheckArchive(LPCWSTR folder, LPCWSTR archive);
    bool UnzipArchive(LPCWSTR folder, LPCWSTR archive);
    // Deletes a file (read-only files are left); false for an empty path or a failure,
    // which is shown in a message box when `showMessage` is set.
    bool RemoveTempFile(LPCWSTR path, bool showMessage);

    // The main frame's Terminate: stops the worker (terminating it after 3000 ms) and
    // waits until it has ended. Returns 0.
    int StopWorker();

    void SaveSettings();

    // A new empty file "ENC....tmp" in the user's temporary folder, which the caller
    // deletes; empty when none could be made. Never a name on m_tempWipes. Any thread.
    CString MakeTempFileName();
    // Whether the folder may be encrypted: no drive root unless m_bAllowRoot, never the
    // root of C:, nothing inside the Program Files or Windows folders. A refusal is
    // shown in a message box.
    bool CheckFolderSafety(LPCWSTR path);

    // Appends the folder's contents to `out` (which owns them): its files sorted, then
    // each sub-folder followed by its own listing when m_bRecursive is set. Folder
    // links (junctions, symbolic links) are listed but not entered. A folder that
    // cannot be listed is added to m_unlistedFolders and makes the result false; the
    // rest is listed all the same.
    bool ListFolder(LPCWSTR folder, CAddInfoList& out);
    // Appends `path` as a file entry of size 0; true.
    bool AddFileToList(LPCWSTR path, CAddInfoList& out);
    // The files of the folder (and its sub-folders when m_bRecursive is set) whose
    // name, or stored original name while a key is set, contains `text` in any case.
    void SearchFolder(LPCWSTR folder, LPCWSTR text, CStringArray& hits);

    // Members, in the order the jobs know them.
    CNameCipher m_nameCipher;
    CStringArray m_selectedPaths;        // the file view's selection, set before a job
    CFullImgView* m_pImageViewer = nullptr;
    CString m_sourcePath;
    CString m_fromPath;
    CString m_toPath;
    CString m_password;                  // empty: no password
    int m_bRecursive = 1;
    int m_bRememberPassword = 1;
    int m_bVerifyEncryption;
    int m_bSecureDelete;
    int m_bLogOnErrors = 1;
    int m_bLogOnWarnings = 0;
    int m_bAddRecovery;
    int m_bKeepDates;
    int m_bRandomNames;
    int m_bEncryptFolderNames;
    int m_bCrcCheck = 1;
    CZipArchive m_zip;
    CString m_lastPreviewPath;
    int m_bAllowRoot = 0;
    // Folders the listings could not read since the caller last cleared it.
    CStringArray m_unlistedFolders;
    // Failures met while a job built its list (folders that could not be listed,
    // copies that failed); the pass counts them among its errors.
    int m_listErrors = 0;
    // The static-name key in effect (the setting, or the default when it is not valid).
    CString m_staticNameKey;
    // The temporary plaintext copies still to wipe (UI thread; the worker only asks
    // whether a name is listed).
    CTempWipeList m_tempWipes;
    // The file m_toPath names, as OpenEncryptedFile made it.
    CFileIdentity m_toIdentity;
    // Called on the worker with every notification (kind, number, text) before it goes
    // to the main window, also when there is none: the benchmarks keep a job's log so.
    // Set only while no job runs.
    std::function<void(int kind, WPARAM value, const CString& text)> m_notifyTap;

protected:
    // A log line as it is: every line that carries a file or folder name.
    void LogText(int code, const CString& text) { NotifyLog(code, text, LOG_VERBATIM); }
    // The list of a job: StartList clears the record of failures; ListSource lists
    // m_sourcePath (listing 1: the folder's contents, 0: itself as the only file) and
    // reports what it could not list; ListItem adds a selected file, or a selected
    // folder followed by its contents.
    void StartList();
    void ListSource(int listing, CAddInfoList& list);
    void ListItem(const CString& path, CAddInfoList& list);
    // Logs every folder the listing could not read as an error, counted in
    // m_listErrors, and clears the record.
    void ReportUnlistedFolders();
    // The end of a pass: forgets the password unless it is to be remembered, then
    // sends NOTIFY_END, asking for the log when there were errors or warnings (skipped
    // items among them) and the user wants to see them, and always when there were
    // `told` warnings: originals left because they changed during the job, content
    // left readable under other names, files decrypted under a substitute name.
    // Whatever the options, the user learns that files are not as the job was to leave
    // them.
    void EndPass(int errors, int warnings, int told, LPCWSTR endText);
    // Empties the password (wiped) and clears both keys.
    void ForgetPassword();
    // Stops the main frame's preview loaders, then clears and hides the preview, before
    // a dialog or a job.
    void ClearPreview();
    // Runs PasswordLock / PasswordUnlock pre-filled from the document and, on OK, copies
    // the answers back and sets the keys. True on OK.
    bool AskEncryptionOptions();
    bool AskDecryptionOptions();
    // Starts `job` unless the password is empty; the command entries' result.
    bool StartJob(int job);

    // Sets g_jobText to `text` (when given) and sends the notification, as every
    // Notify function does.
    void SendNotification(int kind, WPARAM value, const CString* text);

    void OnUpdateEnterPassword(CCmdUI* pCmdUI);
    void OnAllowEncryptRoot();
    void OnUpdateAllowEncryptRoot(CCmdUI* pCmdUI);
    void OnReservedCommand();

    DECLARE_MESSAGE_MAP()
};

// The path of a shell special folder (CSIDL) for the current user; empty on failure.
CString GetSpecialFolderPathForUser(int folderId);
