// The job state shared by the UI thread and the document's worker, and the message
// through which a job reports to the main window. No locks: the UI writes the job code
// (and the document's inputs) before it starts the worker; g_jobText is written by the
// worker only for notifications it sends with SendMessageW, so it is written and read
// strictly in turn (queued notifications carry their own text, JobNotifyQueue.h); the
// stop flags only ever go from clear to set while a job runs.
#pragma once

#include "framework/base/String.h"

#include <atomic>

// The job CParvettoDoc::Run runs next. There is no code 2.
enum JobCode {
    OP_ENCRYPT_FOLDER = 0,
    OP_DECRYPT_FOLDER = 1,
    OP_INTEGRITY_TEST = 3,
    OP_ENCRYPT_FOLDER_FLAT = 4,   // the stored source path as the only list entry
    OP_DECRYPT_FOLDER_FLAT = 5,
    OP_ENCRYPT_SELECTED = 6,
    OP_DECRYPT_SELECTED = 7,
    OP_VERIFY_RECOVERY = 8,
    OP_REPAIR = 9,
    OP_TEMP_DECRYPT = 10,
};

// Sent by the worker to the application's main window: lParam the kind, wParam a
// number or flag.
constexpr UINT WM_JOB_NOTIFY = 0x801;

enum JobNotifyKind {
    NOTIFY_BEGIN = 0,          // g_jobText: the job's title
    NOTIFY_END = 1,            // g_jobText: the end text; wParam 1 shows the log
    NOTIFY_TOTAL = 2,          // wParam: the number of items
    NOTIFY_PROGRESS = 3,       // wParam: the index of the item just handled
    NOTIFY_CURRENT_FILE = 4,   // g_jobText: the full path being worked on
    NOTIFY_LOG = 5,            // g_jobText: the log line; wParam: its log code
    NOTIFY_DONE = 6,           // the job has ended: views refresh
    NOTIFY_LONG_OPERATION = 7, // wParam 1/0: a step without progress starts/ends
    NOTIFY_STREAM_READY = 8,   // the temporary file of a streaming job can be opened
};

// Log codes (wParam of NOTIFY_LOG); each has its colours in the log display.
enum JobLogCode {
    LOG_STEP = 0,
    LOG_INFO = 1,
    LOG_ERROR = 2,
    LOG_SUCCESS = 3,
    LOG_SKIPPED = 4,
    LOG_HEADING = 10,
    LOG_SUMMARY = 20,          // error and skip summaries
    LOG_FINAL_SUCCESS = 30,
};

// The value of CParvettoDoc::NotifyLog that stores the text as it is: every log line
// that carries a file or folder name. Other values format the program's own text.
constexpr int LOG_VERBATIM = -1000;

extern int g_jobCode;
// 1: the current job should stop at its next test.
extern std::atomic<int> g_stopRequest;
// The text of the notification being sent. Defined with the application object, so
// that it is constructed before it.
extern CString g_jobText;
