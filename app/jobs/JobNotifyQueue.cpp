#include "app/jobs/JobNotifyQueue.h"

#include <algorithm>

CJobNotifyQueue g_jobNotifyQueue;

CJobNotifyQueue::~CJobNotifyQueue()
{
    TakeAll();
}

void CJobNotifyQueue::SetReceiver(HWND receiver)
{
    m_receiver = receiver;
}

bool CJobNotifyQueue::Push(int kind, WPARAM value, const CString& text)
{
    Node* node = new Node{{kind, value, text}, m_newest.load()};
    // Counted before it is linked in: a worker terminated in between leaves the count
    // one high (a needless wake-up later), never below what the receiver takes.
    ++m_pushed;
    // The notes form a list from the newest back; one exchange links a note in.
    while (!m_newest.compare_exchange_weak(node->next, node)) {
    }
    return !m_wakePending.exchange(true);
}

std::vector<JobNotification> CJobNotifyQueue::TakeAll()
{
    m_wakePending = false;
    Node* node = m_newest.exchange(nullptr);
    std::vector<JobNotification> notes;
    for (; node; ) {
        notes.push_back(std::move(node->note));
        Node* next = node->next;
        delete node;
        node = next;
    }
    std::reverse(notes.begin(), notes.end());
    m_taken += notes.size();
    return notes;
}

void FlushJobNotifications()
{
    HWND receiver = g_jobNotifyQueue.Receiver();
    if (receiver && g_jobNotifyQueue.Waiting() > 0 && GetWindowThreadProcessId(receiver, nullptr) != GetCurrentThreadId() &&
        IsWindow(receiver))
        SendMessageW(receiver, WM_JOB_NOTIFY_BATCH, 0, 0);
}
