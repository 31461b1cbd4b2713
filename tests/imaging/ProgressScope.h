// A progress callback for the calling thread, for the tests of operations that report
// progress: it records every report and can cancel at a chosen one.
#pragma once

#include "imaging/base/ThreadState.h"

#include <utility>
#include <vector>

// The calling thread's progress callback for the scope: it answers 0 (cancel) at the
// report of row `stopRow` and records every report.
class ProgressScope {
public:
    explicit ProgressScope(UINT stopRow = ~0u) : m_stopRow(stopRow)
    {
        VevArevoz::ISSetProgressCallback(&Report, this);
    }
    ~ProgressScope() { VevArevoz::ISSetProgressCallback(nullptr, nullptr); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

    std::vector<std::pair<UINT, UINT>> reports;

private:
    static int Report(UINT done, UINT total, void* user)
    {
        auto* self = static_cast<ProgressScope*>(user);
        self->reports.emplace_back(done, total);
        return done == self->m_stopRow ? 0 : 1;
    }
    UINT m_stopRow;
};
