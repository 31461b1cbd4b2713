#include "tests/app/JobRecorder.h"

#include "framework/WinApp.h"
#include "tests/support/TestFiles.h"

BEGIN_MESSAGE_MAP(CJobRecorder, CWnd)
    ON_MESSAGE(WM_JOB_NOTIFY, &CJobRecorder::OnJobNotify)
END_MESSAGE_MAP()

void PrintTo(const JobNote& note, std::ostream* os)
{
    *os << "{kind " << note.kind << ", " << note.value << ", \"" << Utf8(note.text.GetString()) << "\"}";
}

CJobRecorder::CJobRecorder()
{
    CreateEx(0, AfxRegisterWndClass(0), L"job recorder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr);
    CWinApp* pApp = AfxGetApp();
    m_pOldMainWnd = pApp->m_pMainWnd;
    pApp->m_pMainWnd = this;
}

CJobRecorder::~CJobRecorder()
{
    // Given back first: the main window's destruction would end the message loop.
    CWinApp* pApp = AfxGetApp();
    if (pApp->m_pMainWnd == this)
        pApp->m_pMainWnd = m_pOldMainWnd;
    DestroyWindow();
}

bool CJobRecorder::RunJob(CParvettoDoc& doc, int jobCode, DWORD timeoutMs)
{
    g_jobCode = jobCode;
    if (!doc.Start())
        return false;
    DWORD start = GetTickCount();
    while (doc.IsRunning() && GetTickCount() - start < timeoutMs)
        doc.WaitForThread(100);
    if (!doc.IsRunning())
        return true;
    doc.StopWorker();
    return false;
}

std::vector<JobNote> CJobRecorder::Notes(int kind) const
{
    std::vector<JobNote> notes;
    for (const JobNote& note : m_notes) {
        if (note.kind == kind)
            notes.push_back(note);
    }
    return notes;
}

std::vector<CString> CJobRecorder::LogLines(int code) const
{
    std::vector<CString> lines;
    for (const JobNote& note : Notes(NOTIFY_LOG)) {
        if (code < 0 || note.value == static_cast<WPARAM>(code))
            lines.push_back(note.text);
    }
    return lines;
}

LRESULT CJobRecorder::OnJobNotify(WPARAM wParam, LPARAM lParam)
{
    m_notes.push_back({static_cast<int>(lParam), wParam, g_jobText});
    if (m_onNote)
        m_onNote(m_notes.back());
    return 0;
}
