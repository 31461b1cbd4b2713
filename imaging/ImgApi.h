// The image library's flat interface: the img_ functions through which the program
// reaches the library. Each records its result as the calling thread's last error
// (read with img_LastError right after the call, on the same thread); a failure
// returns 0 or null and appends a report line to the thread's log.
#pragma once

#include "imaging/BaseTypes.h"

namespace VevArevoz {
class CISIO;
}

// Library start-up and shut-down, once each per process: start-up starts the worker
// pool, shut-down stops it after the calls that use it have returned.
void img_Initialize();
void img_ShutdownLibrary();
// The calling thread's last error; 0 on a thread that has no library state.
int img_LastError();

// Data sources. A file source reads the file; a memory source reads the caller's block
// in place, which must outlive the source. img_CloseSource closes and deletes a source
// and returns its position at that moment.
VevArevoz::CISIO* img_OpenFileSourceW(const wchar_t* path);
VevArevoz::CISIO* img_OpenMemorySource(const void* block, DWORD size);
BOOL img_Seek(VevArevoz::CISIO* source, LONG offset, int origin);
DWORD img_CloseSource(VevArevoz::CISIO* source);
