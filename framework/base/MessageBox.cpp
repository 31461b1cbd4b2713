#include "framework/base/MessageBox.h"

#include <atomic>
#include <mutex>

namespace {

std::mutex& HandlerLock()
{
    static std::mutex lock;
    return lock;
}

CMessageBoxHandler& Handler()
{
    static CMessageBoxHandler handler;
    return handler;
}

CString& AppName()
{
    static CString name;
    return name;
}

std::atomic<void (*)()> g_questionHook{nullptr};

} // namespace

void AfxSetQuestionHook(void (*hook)())
{
    g_questionHook = hook;
}

void AfxSetMessageBoxHandler(CMessageBoxHandler handler)
{
    std::lock_guard<std::mutex> hold(HandlerLock());
    Handler() = std::move(handler);
}

int AfxShowMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    if (void (*hook)() = g_questionHook.load())
        hook();
    CMessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> hold(HandlerLock());
        handler = Handler();
    }
    if (handler)
        return handler(owner, CString(text), CString(caption), type);
    return MessageBoxW(owner, text, caption, type);
}

int AfxMessageBox(LPCWSTR text, UINT type, UINT /*helpId*/)
{
    CString caption = AfxGetAppName();
    return AfxShowMessageBox(GetActiveWindow(), text, caption, type);
}

int AfxMessageBox(UINT promptId, UINT type, UINT)
{
    CString text;
    text.LoadString(promptId);
    return AfxMessageBox(text, type);
}

void AfxSetAppName(LPCWSTR name)
{
    std::lock_guard<std::mutex> hold(HandlerLock());
    AppName() = name;
}

CString AfxGetAppName()
{
    std::lock_guard<std::mutex> hold(HandlerLock());
    return AppName();
}
