// The image library's per-thread state: each thread that calls the library gets its
// own CISThreadState (last error, message log, nesting depth, callbacks and reader
// settings), so no library operation needs a lock. Also the report of an img_ call's
// result, the message log and the progress report of long operations.
#pragma once

#include "imaging/BaseTypes.h"
#include "imaging/base/FileDataTag.h"
#include "imaging/base/Platform.h"

#include <deque>
#include <list>
#include <string>

namespace VevArevoz {

// Called as (done, total, user value); 0 asks the running operation to stop (error 14).
using ISProgressCallback = int (*)(UINT done, UINT total, void* user);
// Called for every failure reported on the thread.
using ISErrorCallback = void (*)(int code, const char* functionName, void* user);

// Called by the JPEG reader after each pass of a progressive display as (pixels, width,
// height, depth, pass index, user value); 0 ends the decoding early, without an error.
using ISJPEGPassCallback = int (*)(BYTE* pixels, int width, int height, int depth, int pass, void* user);

// Hooks through which the readers' output buffers are obtained instead of global
// memory; all null when unset.
struct ISOutBufCallbacks {
    void* (*allocate)(size_t bytes, void* user);
    void* (*reallocate)(void* block, size_t bytes, void* user);
    int (*release)(void* block, void* user); // 1 on success
    void* user;
};

struct ISPNGBackground {
    BYTE index;
    WORD red;
    WORD green;
    WORD blue;
    WORD gray;
};

struct ISLogEntry {
    std::string text;
    int code;
    int level; // 3 error, 2 warning
};

constexpr int kISLogLevelWarning = 2;
constexpr int kISLogLevelError = 3;
// The log drops its oldest entries while it holds more than this many before an
// append, so it holds at most one more after it.
constexpr size_t kISLogLimit = 50;

class CISThreadState {
public:
    ISProgressCallback progressCallback = nullptr;
    int nestingDepth = 0; // library operations open on this thread
    void* progressUser = nullptr;
    ISErrorCallback errorCallback = nullptr;
    void* errorUser = nullptr;
    ISOutBufCallbacks outBufCallbacks = {};
    double screenGamma = 2.9;              // display gamma of the PNG reader
    ISPNGBackground defaultPNGBackground = {}; // used when a PNG has no background
    ISPNGBackground lastPNGBackground = {};    // of the last PNG read on this thread
    ISJPEGPassCallback jpegPassCallback = nullptr; // progressive display of JPEG reads
    void* jpegPassUser = nullptr;
    int jpegScaleNumerator = 1;            // DCT scaling of later JPEG reads
    int jpegScaleDenominator = 1;
    int tiffExtraSampleMode = -1;          // copied into every TIFF decoder state
    ISPtrVector<CFileDataTag> fileDataTags; // text tags of the last TLA image read
    int dibSectionDrawing = 0;             // non-zero: device bitmaps as DIB sections
    double textMaskScale = 1.0;            // the text renderer rescales when not 1.0
    int metafileBackground = 0;            // what the generic reader asks metafiles for
    int metafileWidth = 100;
    int metafileHeight = 100;
    int lastError = 0;                     // code of the last img_ call on this thread
    std::deque<ISLogEntry> messageLog;
    double textOpacity = 1.0;
};

// Owns every thread's state. A state is made on the thread's first call and freed
// when the thread ends, or at process exit for the threads still running then.
class CISThreadStateStore {
public:
    CISThreadStateStore();
    ~CISThreadStateStore();
    CISThreadStateStore(const CISThreadStateStore&) = delete;
    CISThreadStateStore& operator=(const CISThreadStateStore&) = delete;

    // The calling thread's state, made on first use; null when the thread-local slot is
    // missing or the state cannot be made.
    CISThreadState* GetThreadState();
    // How many states exist (threads that called the library and have not ended).
    size_t StateCount();

private:
    static void OnThreadEnd(void* state);
    void Release(CISThreadState* state);

    uint32_t m_tlsIndex;
    std::list<CISThreadState*> m_states;
    CISCriticalSection m_lock;
};

// The one store of the process (static initialisation, after the library globals).
CISThreadStateStore& ISThreadStates();

// Raise and lower the calling thread's nesting depth. Progress is reported only by the
// outermost operation, the one that runs at depth 1.
void ISEnterCall();
void ISLeaveCall();

// Raises the nesting depth for the lifetime of the scope.
class CISCallScope {
public:
    CISCallScope() { ISEnterCall(); }
    ~CISCallScope() { ISLeaveCall(); }
    CISCallScope(const CISCallScope&) = delete;
    CISCallScope& operator=(const CISCallScope&) = delete;
};

bool ISHasProgressCallback();
// Installs the calling thread's progress callback; (null, null) removes it.
void ISSetProgressCallback(ISProgressCallback callback, void* user);
// The progress report of a long operation after unit `done` of `total`: calls the
// thread's callback when `enabled` (the thread had one as the operation started) and
// the nesting depth is exactly 1. False when the callback answers 0 (cancel).
bool ISReportProgress(bool enabled, UINT done, UINT total);

// Records an img_ call's result as the thread's last error; a non-zero code also calls
// the error callback and appends "Error %d in %s (%s) [%s]" to the log.
void ISReportError(int code, const char* functionName, const char* sourceName = nullptr);
void ISLogMessage(const char* text, int code, int level);
// "hh:mm:ss" of the local time, and of the given time.
std::string ISLocalTimeText();
std::string ISFormatTimeText(int hour, int minute, int second);
// A printf-style trace to the debugger, at most 1023 characters.
void ISDebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace VevArevoz
