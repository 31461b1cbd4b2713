// CISLibraryGlobals: the image library's process-wide settings, its worker pool and
// the processor feature word. Built by static initialisation before the thread-state
// store, and read-only afterwards (the pool keeps its own state).
#pragma once

#include "imaging/base/ThreadPool.h"

namespace VevArevoz {

class CISLibraryGlobals {
public:
    CISLibraryGlobals();
    CISLibraryGlobals(const CISLibraryGlobals&) = delete;
    CISLibraryGlobals& operator=(const CISLibraryGlobals&) = delete;

    UINT poolThreadCount = 8;      // workers started by img_Initialize
    UINT sliceCount = 4;           // bands a parallel operation is cut into
    DWORD poolWait = INFINITE;     // RunJobs' wait when the caller has no progress callback
    DWORD poolPollInterval = 200;  // RunJobs' wait slice when the caller has one, in ms
    CISThreadPool pool;
    int metadataTraceLevel = 2;    // the EXIF reader skips its tag dump while above 0
    DWORD processorFeatures = 0;   // ISDetectCPUFeatures of the host
};

CISLibraryGlobals& ISLibraryGlobals();

} // namespace VevArevoz
