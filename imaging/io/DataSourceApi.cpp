// The img_ functions of the data sources.
#include "imaging/ImgApi.h"

#include "imaging/Errors.h"
#include "imaging/base/ThreadState.h"
#include "imaging/io/FileSource.h"
#include "imaging/io/MemorySource.h"

#include <new>

using namespace VevArevoz;

CISIO* img_OpenFileSourceW(const wchar_t* path)
{
    static const char name[] = "img_OpenFileSourceW";
    if (!ISThreadStates().GetThreadState())
        return nullptr;
    ISReportError(0, name);
    auto* source = new (std::nothrow) CISIO_File;
    if (!source) {
        ISReportError(ISErrNoMemory, name);
        return nullptr;
    }
    if (!source->OpenW(path)) {
        delete source;
        ISReportError(ISErrOpen, name);
        return nullptr;
    }
    return source;
}

CISIO* img_OpenMemorySource(const void* block, DWORD size)
{
    static const char name[] = "img_OpenMemorySource";
    if (!ISThreadStates().GetThreadState())
        return nullptr;
    ISReportError(0, name);
    auto* source = new (std::nothrow) CISIO_Memory;
    if (!source) {
        ISReportError(ISErrNoMemory, name);
        return nullptr;
    }
    if (!source->OpenRead(block, size)) {
        delete source;
        ISReportError(ISErrBadParam, name);
        return nullptr;
    }
    return source;
}

BOOL img_Seek(CISIO* source, LONG offset, int origin)
{
    static const char name[] = "img_Seek";
    if (!ISThreadStates().GetThreadState())
        return FALSE;
    ISReportError(0, name);
    if (!source) {
        ISReportError(ISErrBadParam, name);
        return FALSE;
    }
    return source->Seek(offset, origin) ? TRUE : FALSE;
}

DWORD img_CloseSource(CISIO* source)
{
    static const char name[] = "img_CloseSource";
    if (!ISThreadStates().GetThreadState())
        return 0;
    ISReportError(0, name);
    if (!source) {
        ISReportError(ISErrBadParam, name);
        return 0;
    }
    DWORD position = 0;
    if (!source->GetPos(position))
        position = 0;
    source->Close();
    delete source;
    return position;
}
