#include "imaging/base/ThreadState.h"

#include <cstdarg>
#include <new>

namespace VevArevoz {

CISThreadStateStore::CISThreadStateStore() : m_tlsIndex(ISTlsAlloc(&CISThreadStateStore::OnThreadEnd))
{
}

// Process exit: no library call may follow, so every remaining state goes.
CISThreadStateStore::~CISThreadStateStore()
{
    if (m_tlsIndex != kISNoTlsSlot)
        ISTlsFree(m_tlsIndex);
    m_tlsIndex = kISNoTlsSlot;
    CISLockHold hold(m_lock);
    for (CISThreadState* state : m_states)
        delete state;
    m_states.clear();
}

CISThreadState* CISThreadStateStore::GetThreadState()
{
    if (m_tlsIndex == kISNoTlsSlot)
        return nullptr;
    if (void* value = ISTlsGetValue(m_tlsIndex))
        return static_cast<CISThreadState*>(value);
    auto* state = new (std::nothrow) CISThreadState;
    if (!state)
        return nullptr;
    if (!ISTlsSetValue(m_tlsIndex, state)) {
        delete state;
        return nullptr;
    }
    try {
        CISLockHold hold(m_lock);
        m_states.push_back(state);
    } catch (...) {
        ISTlsSetValue(m_tlsIndex, nullptr);
        delete state;
        return nullptr;
    }
    return state;
}

size_t CISThreadStateStore::StateCount()
{
    CISLockHold hold(m_lock);
    return m_states.size();
}

void CISThreadStateStore::OnThreadEnd(void* state)
{
    ISThreadStates().Release(static_cast<CISThreadState*>(state));
}

void CISThreadStateStore::Release(CISThreadState* state)
{
    {
        CISLockHold hold(m_lock);
        m_states.remove(state);
    }
    delete state;
}

void ISEnterCall()
{
    if (CISThreadState* state = ISThreadStates().GetThreadState())
        ++state->nestingDepth;
}

void ISLeaveCall()
{
    if (CISThreadState* state = ISThreadStates().GetThreadState())
        --state->nestingDepth;
}

bool ISHasProgressCallback()
{
    CISThreadState* state = ISThreadStates().GetThreadState();
    return state && state->progressCallback;
}

void ISSetProgressCallback(ISProgressCallback callback, void* user)
{
    if (CISThreadState* state = ISThreadStates().GetThreadState()) {
        state->progressCallback = callback;
        state->progressUser = user;
    }
}

bool ISReportProgress(bool enabled, UINT done, UINT total)
{
    if (!enabled)
        return true;
    CISThreadState* state = ISThreadStates().GetThreadState();
    if (!state || state->nestingDepth != 1 || !state->progressCallback)
        return true;
    return state->progressCallback(done, total, state->progressUser) != 0;
}

void ISReportError(int code, const char* functionName, const char* sourceName)
{
    CISThreadState* state = ISThreadStates().GetThreadState();
    if (!state)
        return;
    if (code != 0) {
        const char* name = functionName ? functionName : "(unspecified function)";
        std::string time = ISLocalTimeText();
        char line[1000];
        if (sourceName)
            snprintf(line, sizeof line, "Error %d in %s (%s) [%s]", code, name, time.c_str(), sourceName);
        else
            snprintf(line, sizeof line, "Error %d in %s (%s)", code, name, time.c_str());
        line[sizeof line - 1] = '\0';
        if (state->errorCallback)
            state->errorCallback(code, name, state->errorUser);
        ISLogMessage(line, code, kISLogLevelError);
    }
    state->lastError = code;
}

void ISLogMessage(const char* text, int code, int level)
{
    CISThreadState* state = ISThreadStates().GetThreadState();
    if (!state)
        return;
    try {
        while (state->messageLog.size() > kISLogLimit)
            state->messageLog.pop_front();
        state->messageLog.push_back({text ? text : "", code, level});
    } catch (...) {
        // A message that cannot be stored is dropped; the code still reaches the caller.
    }
}

std::string ISFormatTimeText(int hour, int minute, int second)
{
    char text[16];
    snprintf(text, sizeof text, "%02d:%02d:%02d", hour, minute, second);
    return text;
}

std::string ISLocalTimeText()
{
    int hour = 0, minute = 0, second = 0;
    ISGetLocalTime(hour, minute, second);
    return ISFormatTimeText(hour, minute, second);
}

void ISDebugTrace(const char* format, ...)
{
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    text[sizeof text - 1] = '\0';
    ISOutputDebugText(text);
}

} // namespace VevArevoz
