#include "imaging/base/LibraryGlobals.h"

#include "imaging/ImgApi.h"
#include "imaging/base/CpuFeatures.h"
#include "imaging/base/ThreadState.h"

namespace VevArevoz {

CISLibraryGlobals::CISLibraryGlobals() : processorFeatures(ISDetectCPUFeatures(ISHostCpu()))
{
}

namespace {

// Both objects live in this one file so that their order is fixed: the globals are
// made first and destroyed last, after the store has freed every thread's state.
CISLibraryGlobals g_globals;
CISThreadStateStore g_threadStates;

} // namespace

CISLibraryGlobals& ISLibraryGlobals()
{
    return g_globals;
}

CISThreadStateStore& ISThreadStates()
{
    return g_threadStates;
}

} // namespace VevArevoz

using namespace VevArevoz;

int img_LastError()
{
    CISThreadState* state = ISThreadStates().GetThreadState();
    return state ? state->lastError : 0;
}

void img_Initialize()
{
    ISReportError(0, "img_Initialize");
    ISLibraryGlobals().pool.Start();
}

void img_ShutdownLibrary()
{
    ISLibraryGlobals().pool.Stop();
}
