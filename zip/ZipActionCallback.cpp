#include "zip/ZipActionCallback.h"

bool CZipActionCallback::Step(ULONGLONG n)
{
    if (m_stepInterval <= 1)
        return Report(n);
    m_accumulated += n;
    if (++m_counter < m_stepInterval)
        return true;
    ULONGLONG progress = m_accumulated;
    m_counter = 0;
    m_accumulated = 0;
    return Report(progress);
}

bool CZipActionCallback::LastStep()
{
    ULONGLONG progress = m_accumulated;
    m_counter = 0;
    m_accumulated = 0;
    return progress == 0 || Report(progress);
}

namespace ZipLib {

void CZipCallbackProvider::Set(CZipActionCallback* callback, int kinds)
{
    for (int bit = 1; bit <= 0x400; bit <<= 1) {
        if (!(kinds & bit))
            continue;
        if (callback)
            m_callbacks[bit] = callback;
        else
            m_callbacks.erase(bit);
    }
}

CZipActionCallback* CZipCallbackProvider::Get(int kind) const
{
    auto it = m_callbacks.find(kind);
    if (it == m_callbacks.end())
        return nullptr;
    it->second->m_kind = kind;
    return it->second;
}

} // namespace ZipLib
