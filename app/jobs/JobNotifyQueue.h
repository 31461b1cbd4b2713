// CJobNotifyQueue: the notifications of a job that only inform (log lines, counters,
// the current file, progress, the busy indicator) on their way from the worker to the
// window that shows them. A synchronous send per notification would make the worker
// wait for the UI thread every time; instead the worker appends to this queue and
// posts one wake-up message (WM_JOB_NOTIFY_BATCH) while the queue is not empty, and
// the window takes everything queued at once, in order. Notifications that need the
// UI's answer or its state (begin, end, done, stream ready) stay synchronous; their
// handler first takes what is queued, so the order the user sees is the order sent.
//
// Only a window that registered itself as the receiver gets queued notifications;
// any other main window receives them all synchronously. The queue holds no lock: the
// worker links each note in with one atomic exchange, so a worker terminated at any
// point leaves the queue sound (at most one note lost).
#pragma once

#include "framework/base/String.h"

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <vector>

// The wake-up: the receiver takes every queued note (wParam, lParam unused).
constexpr UINT WM_JOB_NOTIFY_BATCH = 0x802;

struct JobNotification {
    int kind;
    WPARAM value;
    CString text;
};

class CJobNotifyQueue {
public:
    // More notes than this waiting make the worker hand them over synchronously, so
    // that a UI that falls behind bounds the memory they take.
    static constexpr size_t kMaxWaiting = 4096;

    CJobNotifyQueue() = default;
    ~CJobNotifyQueue();
    CJobNotifyQueue(const CJobNotifyQueue&) = delete;
    CJobNotifyQueue& operator=(const CJobNotifyQueue&) = delete;

    // The window that takes queued notes (null: none). Set and cleared on its thread.
    void SetReceiver(HWND receiver);
    HWND Receiver() const { return m_receiver.load(); }

    // Worker side: appends a note. True when the receiver must be woken (no wake-up
    // is pending yet).
    bool Push(int kind, WPARAM value, const CString& text);
    // Notes appended and not yet taken.
    size_t Waiting() const { return m_pushed.load() - m_taken.load(); }

    // Receiver side: every note appended so far, oldest first. Clears the pending
    // wake-up first, so a note appended meanwhile brings a new one.
    std::vector<JobNotification> TakeAll();

private:
    struct Node {
        JobNotification note;
        Node* next;
    };

    std::atomic<Node*> m_newest{nullptr};
    std::atomic<bool> m_wakePending{false};
    std::atomic<size_t> m_pushed{0};
    std::atomic<size_t> m_taken{0};
    std::atomic<HWND> m_receiver{nullptr};
};

extern CJobNotifyQueue g_jobNotifyQueue;

// Hands every queued note to the receiver now and waits until it has taken them, when
// called from another thread than the receiver's (the worker): before a question to
// the user, so that the log shows everything that came before it.
void FlushJobNotifications();
