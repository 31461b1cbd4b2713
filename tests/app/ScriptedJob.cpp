#include "tests/app/ScriptedJob.h"

#include "app/jobs/JobNotifyQueue.h"
#include "core/FileKeys.h"
#include "framework/DocTemplate.h"
#include "framework/FrameWnd.h"
#include "framework/View.h"
#include "tests/support/WindowTest.h"

CScriptedDoc::CScriptedDoc() : m_resume(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

CScriptedDoc::~CScriptedDoc()
{
    // A paused script goes on and is asked to stop; one that does not is ended.
    SetEvent(m_resume);
    g_stopRequest = 1;
    StopWorker();
    CloseHandle(m_resume);
}

void CScriptedDoc::Adopt(CFrameWnd* pFrame)
{
    CView* view = pFrame->GetActiveView();
    CDocument* old = view->GetDocument();
    CDocTemplate* docTemplate = old ? old->m_pDocTemplate : nullptr;
    if (old) {
        old->RemoveView(view);
        delete old;
    }
    if (docTemplate)
        docTemplate->AddDocument(this);
    AddView(view);
}

bool CScriptedDoc::Begin(Script script)
{
    m_script = std::move(script);
    m_pauses = 0;
    return Start();
}

void CScriptedDoc::Run()
{
    g_stopRequest = 0;
    g_cipherStop = 0;
    if (m_script)
        m_script(*this);
    NotifyDone();
}

void CScriptedDoc::Pause()
{
    // What the script sent before the pause is on show when the UI looks.
    FlushJobNotifications();
    ++m_pauses;
    WaitForSingleObject(m_resume, INFINITE);
}

bool CScriptedDoc::WaitForPause(int count, DWORD timeoutMs)
{
    return PumpUntil([&] { return m_pauses >= count; }, timeoutMs);
}

void CScriptedDoc::Resume()
{
    SetEvent(m_resume);
}

bool CScriptedDoc::WaitForEnd(DWORD timeoutMs)
{
    return PumpUntil([&] { return !IsRunning(); }, timeoutMs);
}
