// Progress callbacks of the archive engine: a caller object told what an operation
// works on, how much there is and how far it got; Report returning false aborts.
#pragma once

#include "framework/base/String.h"

#include <windows.h>

#include <map>

class CZipActionCallback {
public:
    enum Kind {
        kindAdd = 0x01,
        kindCopyTrial = 0x02,
        kindAddStored = 0x04,
        kindExtract = 0x08,
        kindTest = 0x40,
        kindSave = 0x80,
        kindMoveRenamed = 0x200,
        kindMoveReplaced = 0x400,
    };

    virtual ~CZipActionCallback() = default;

    virtual void BeginReport(LPCWSTR text, LPCWSTR secondText)
    {
        m_text = text;
        m_secondText = secondText;
        m_counter = 0;
        m_accumulated = 0;
    }
    virtual void SetReportTotal(ULONGLONG total) { m_total = total; }
    // Progress since the last report; false aborts the operation.
    virtual bool Report(ULONGLONG progress) = 0;
    virtual void EndReport() {}

    // One step of `n` units: reported at once with an interval of 1, otherwise every
    // interval-th step with what accumulated.
    bool Step(ULONGLONG n);
    // Reports what is still accumulated (true when nothing is) and resets the counters.
    bool LastStep();

    int m_kind = 0;
    int m_stepInterval = 1;
    ULONGLONG m_total = 0;
    CString m_text;
    CString m_secondText;

private:
    int m_counter = 0;
    ULONGLONG m_accumulated = 0;
};

namespace ZipLib {

// Kind -> callback (not owned).
class CZipCallbackProvider {
public:
    void Set(CZipActionCallback* callback, int kinds);
    CZipActionCallback* Get(int kind) const;

private:
    std::map<int, CZipActionCallback*> m_callbacks;
};

} // namespace ZipLib
