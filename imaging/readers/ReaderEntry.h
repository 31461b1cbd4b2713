// The steps every img_ reader entry takes around its reader object: the source checks
// before it and the report of the reader's error after it.
#pragma once

#include "imaging/Errors.h"
#include "imaging/base/ThreadState.h"
#include "imaging/io/DataSource.h"

namespace VevArevoz {

// False after recording 5 for a null source or 38 for an invalid one, and without
// recording anything on a thread that has no library state.
inline bool ISReaderMayRead(CISIO* source, const char* name)
{
    if (!ISThreadStates().GetThreadState())
        return false;
    if (!source) {
        ISReportError(ISErrBadParam, name);
        return false;
    }
    if (!source->IsValid()) {
        ISReportError(ISErrSourceInvalid, name);
        return false;
    }
    return true;
}

// Runs one call on a fresh reader object and records its error under `name`.
template <typename Reader, typename Call>
auto ISRunReader(const char* name, Call call)
{
    Reader reader;
    auto result = call(reader);
    ISReportError(reader.error, name);
    return result;
}

} // namespace VevArevoz
