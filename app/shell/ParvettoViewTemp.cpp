// CParvettoView: encrypted files opened with their default application. The document
// decrypts the file into the temporary folder (at once, or as the streaming job for a
// large file); the view hands the copy to the shell and wipes it once the program has
// had the chance to open it and has let it go: media files through the Streaming Format
// Monitor, anything else by the wipe timer; a copy no program opens is wiped at once, and
// a message names its type (or says it has none). A large media file may start playing
// while it is still being decrypted.
#include "app/jobs/CleanUp.h"
#include "app/jobs/JobState.h"
#include "app/jobs/LogLine.h"
#include "app/jobs/ParvettoDoc.h"
#include "app/jobs/ProgressDlg.h"
#include "app/jobs/TempFiles.h"
#include "app/jobs/TempWipeList.h"
#include "app/shell/MainFrame.h"
#include "app/shell/ParvettoView.h"
#include "core/FileUtility.h"
#include "framework/CmdTarget.h"
#include "framework/base/MessageBox.h"
#include "framework/base/Trace.h"
#include "framework/WinApp.h"

#include <shlwapi.h>

#include <optional>
#include <utility>

namespace {

bool CurrentSize(const CString& path, ULONGLONG& size)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(path, GetFileExInfoStandard, &data))
        return false;
    size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

// A line in the running job's progress window, in the colours of its log code. The
// view writes it there itself: g_jobText belongs to the worker while a job runs.
void LogToJobWindow(int code, LPCWSTR text)
{
    auto* pFrame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    CProgressDlg* dlg = pFrame ? pFrame->GetProgressDlg() : nullptr;
    if (!dlg)
        return;
    const LogLineColours colours = LogCodeColours(code);
    dlg->AddLogLine(colours.text, colours.background, 0, text);
}

// The type a decrypted copy carries: the extension added to the temporary name it was
// given ("ENC1A2B.tmp" + ".txt"). The copy of a name without a type is the temporary
// name itself, whose ".tmp" is no type of the file.
CString CopyType(const CString& copy)
{
    const CString name = ::PathFindFileNameW(copy);
    const int dot = name.ReverseFind(L'.');
    return dot > 0 && name.Left(dot).Find(L'.') >= 0 ? name.Mid(dot) : CString();
}

// What became of a decrypted copy no program opened, after its discard: the end of the
// message that says so.
CString CopyFate(const CTempWipeList& wipes, const CString& copy, bool wiped)
{
    if (wiped)
        return L" The decrypted copy has been wiped.";
    if (wipes.Contains(copy) && CFileUtility::GetPathKind(copy) != 0)
        return L" The decrypted copy could not be wiped yet: Quorvel wipes it once no program holds it open.";
    return L" The decrypted copy could not be overwritten before it went, so what it held may still be readable "
           L"on the drive.";
}

} // namespace

void CParvettoView::OpenTempDecrypted(const CString& path)
{
    CParvettoDoc* pDoc = GetDocument();
    int passwordEntered = 0, background = 0, large = 0;
    const CString file = pDoc->OpenEncryptedFile(path, passwordEntered, background, large);
    if (file.IsEmpty())
        return;
    if (passwordEntered)
        RefreshList();
    if (background) {
        // Opened when the job reports NOTIFY_STREAM_READY; a large media file may start
        // playing earlier, once enough of it is written.
        m_playingFile = file;
        if (m_bAsyncVideo && large && HasMediaExtension(file)) {
            m_playbackState = PLAYBACK_PENDING;
            SetTimer(kPlaybackTimer, kPlaybackPoll, nullptr);
        }
        return;
    }
    // A name without the encrypted form is the user's own file: opened, never wiped.
    if (file == path) {
        m_wndList.ShellOpen(file);
        return;
    }
    OpenTemporaryCopy(file, true);
}

void CParvettoView::OpenTemporaryCopy(const CString& file, bool open)
{
    // The program the copy goes to: started now, or the player started early while the
    // job wrote the file.
    CStartedProgram program;
    if (!open) {
        program = std::move(m_earlyPlayer);
    } else {
        // A program or script type was asked about before it was decrypted.
        HANDLE process = nullptr;
        if (!m_wndList.ShellOpen(file, &process)) {
            // Nothing opened it: the plaintext goes before the message waits for the user.
            const bool wiped = DiscardCopy(file);
            AfxMessageBox(CMyMFCShellListCtrl::NoProgramMessage(CopyType(file)) +
                              CopyFate(GetDocument()->m_tempWipes, file, wiped),
                          MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        program = CStartedProgram(process);
    }
    // A program has it from now on: listed until the program ends, since a program that
    // does not hold the file open may write it again after the wipe; left alone until
    // the program has had the chance to open it.
    GetDocument()->m_tempWipes.HandOver(file, std::move(program));
    m_fileToWipe = file;
    if (HasMediaExtension(file)) {
        CCleanUp monitor(this);
        monitor.m_filePath = file;
        monitor.m_pWipes = &GetDocument()->m_tempWipes;
        monitor.DoModal();
    } else {
        SetTimer(kWipeTimer, kWipeDelay, nullptr);
    }
}

bool CParvettoView::DiscardCopy(const CString& file)
{
    // What cannot be wiped now (another program has it after all) is wiped once let go.
    CTempWipeList& wipes = GetDocument()->m_tempWipes;
    const bool wiped = wipes.Discard(file);
    if (!wiped && wipes.Contains(file))
        SetTimer(kWipeTimer, kWipeRetry, nullptr);
    return wiped;
}

void CParvettoView::OpenDecodedStream(bool complete)
{
    KillTimer(kPlaybackTimer);
    if (m_playingFile.IsEmpty())
        return;
    // The job that wrote it has ended: the name is not needed again.
    const CString file = m_playingFile;
    m_playingFile.Empty();
    const bool playing = m_playbackState == PLAYBACK_STARTED;
    if (m_playbackState == PLAYBACK_PENDING)
        m_playbackState = PLAYBACK_NONE;
    if (!CFileUtility::CanOpenForRead(file)) {
        // The job wiped it; the empty file that reserved its name goes too.
        DiscardCopy(file);
        return;
    }
    if (complete || playing) {
        // A player that started early may still hold a partial file: it is wiped once
        // the player lets go.
        OpenTemporaryCopy(file, !playing);
        return;
    }
    // A stopped or failed job's partial plaintext is never opened.
    DiscardCopy(file);
}

void CParvettoView::OnWipeTimer()
{
    CParvettoDoc* pDoc = GetDocument();
    if (!pDoc)
        return;
    // The last opened file, also when it was set without the list (the name stays).
    if (!m_fileToWipe.IsEmpty() && CFileUtility::GetPathKind(m_fileToWipe) != 0)
        pDoc->m_tempWipes.Add(m_fileToWipe);
    CTempWipeList& wipes = pDoc->m_tempWipes;
    // The wait cursor only when there is something to wipe: the looks go on all session.
    CStringArray there;
    wipes.GetRemaining(there);
    std::optional<CWaitCursor> wait;
    if (there.GetSize() > 0)
        wait.emplace();
    const int held = wipes.WipeReleased();
    wait.reset();
    if (held > 0)
        SetTimer(kWipeTimer, kWipeRetry, nullptr);
    else if (wipes.HasHandedCopies())
        // A program that does not hold its file (an editor) may write the copy again
        // whenever the user saves: it goes within seconds of being written.
        SetTimer(kWipeTimer, kWipeWatch, nullptr);
}

void CParvettoView::OnPlaybackTimer()
{
    if (m_playbackState != PLAYBACK_PENDING || m_playingFile.IsEmpty() || g_stopRequest)
        return;
    ULONGLONG size = 0;
    if (!CurrentSize(m_playingFile, size) || size < kEarlyPlaybackBytes) {
        SetTimer(kPlaybackTimer, kPlaybackPoll, nullptr);
        return;
    }
    LogToJobWindow(LOG_HEADING, L"Asynchronous playback is ON: Streaming of partial file started");
    LogToJobWindow(LOG_INFO,
                   L"Continue decrypting... don't move forward the video untill the full decryption finished");
    // Set first: the end of the job may arrive while the shell starts the player. Without
    // a player the copy is offered again, and refused with a message, once the job ends.
    m_playbackState = PLAYBACK_STARTED;
    HANDLE process = nullptr;
    if (m_wndList.ShellOpen(m_playingFile, &process))
        m_earlyPlayer = CStartedProgram(process);
    else if (m_playbackState == PLAYBACK_STARTED)
        m_playbackState = PLAYBACK_NONE;
}

void CParvettoView::WipeTempFilesLeftBefore()
{
    CParvettoDoc* pDoc = GetDocument();
    pDoc->m_tempWipes.Load();
    if (pDoc->m_tempWipes.GetCount() == 0)
        return;
    TRACE(L"start: wiping temporary files left by the last session");
    OnWipeTimer();
    pDoc->m_tempWipes.Save();
}
