// Guards for the places where control goes back to the system: window procedures, hook
// procedures and COM methods. No exception may cross them: the system's frames between
// the throw and a catcher further up are not ours, and an exception unwinding through
// them ends the program or leaves the system's state half changed. A guard runs its
// body; on any exception it frees a framework exception (CException*, thrown as a heap
// pointer), writes one trace line that names the boundary, and answers the boundary's
// failure value. Nothing in a guard's own handling can throw.
#pragma once

#include "framework/base/Exception.h"

#include <new>

// Deletes a caught framework exception when it goes out of scope, so that a handler
// which reports the exception frees it even when the report itself throws.
class CExceptionRelease {
public:
    explicit CExceptionRelease(CException* e) : m_e(e) {}
    ~CExceptionRelease()
    {
        if (m_e)
            m_e->Delete();
    }
    CExceptionRelease(const CExceptionRelease&) = delete;
    CExceptionRelease& operator=(const CExceptionRelease&) = delete;

private:
    CException* m_e;
};

// Writes "<where>: an exception was stopped at the boundary" to the trace; never throws
// (a trace line that cannot be written is dropped).
void AfxTraceStoppedException(const wchar_t* where) noexcept;

// Runs `body` and returns its result; on any exception, `failure`.
template <class Result, class Body>
Result AfxGuard(const wchar_t* where, Result failure, Body&& body) noexcept
{
    try {
        return body();
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    AfxTraceStoppedException(where);
    return failure;
}

// The guard of a COM method: E_OUTOFMEMORY when memory ran out, E_UNEXPECTED for any
// other exception.
template <class Body>
HRESULT ComGuard(const wchar_t* where, Body&& body) noexcept
{
    HRESULT failure = E_UNEXPECTED;
    try {
        return body();
    } catch (CMemoryException* e) {
        e->Delete();
        failure = E_OUTOFMEMORY;
    } catch (CException* e) {
        e->Delete();
    } catch (const std::bad_alloc&) {
        failure = E_OUTOFMEMORY;
    } catch (...) {
    }
    AfxTraceStoppedException(where);
    return failure;
}
