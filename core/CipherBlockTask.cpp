#include "core/CipherBlockTask.h"

#include <algorithm>

namespace {

// Below this many blocks (64 KiB) a run is transformed on the calling thread.
constexpr size_t kPoolMinBlocks = 512;

size_t ProcessorCount()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors ? info.dwNumberOfProcessors : 1;
}

} // namespace

CCipherBlockTask::CCipherBlockTask(const CipherBlockKey& key, bool encrypt, const CipherStopFlag* stop)
    : m_key(key), m_encrypt(encrypt), m_stop(stop)
{
}

CCipherBlockTask::~CCipherBlockTask()
{
    if (m_pending)
        Wait();
    if (m_work)
        CloseThreadpoolWork(m_work);
}

size_t CCipherBlockTask::Transform(uint32_t* words, size_t count) const
{
    return m_encrypt ? EncryptCipherBlocks(m_key, words, count, m_stop)
                     : DecryptCipherBlocks(m_key, words, count, m_stop);
}

void CCipherBlockTask::Start(uint32_t* words, size_t count)
{
    if (m_pending)
        Wait();
    m_words = words;
    m_count = count;
    m_pending = true;
    static const size_t processors = std::min(ProcessorCount(), kMaxParts);
    if (count < kPoolMinBlocks || processors < 2) {
        m_parts = 0;
        m_syncDone = Transform(words, count);
        return;
    }
    if (!m_work)
        m_work = CreateThreadpoolWork(&CCipherBlockTask::RunPart, this, nullptr);
    if (!m_work) {
        m_parts = 0;
        m_syncDone = Transform(words, count);
        return;
    }
    // Whole groups of eight per part, so that every part runs the widest kernel.
    m_partBlocks = ((count + processors - 1) / processors + 7) / 8 * 8;
    m_parts = (count + m_partBlocks - 1) / m_partBlocks;
    m_nextPart = 0;
    for (size_t i = 0; i < m_parts; ++i)
        SubmitThreadpoolWork(m_work);
}

void CALLBACK CCipherBlockTask::RunPart(PTP_CALLBACK_INSTANCE, void* context, PTP_WORK)
{
    auto* task = static_cast<CCipherBlockTask*>(context);
    const size_t part = task->m_nextPart.fetch_add(1);
    if (part >= task->m_parts)
        return;
    const size_t first = part * task->m_partBlocks;
    const size_t count = std::min(task->m_partBlocks, task->m_count - first);
    task->m_done[part] = task->Transform(task->m_words + first * kCipherBlockWords, count);
}

size_t CCipherBlockTask::Wait()
{
    if (!m_pending)
        return 0;
    m_pending = false;
    if (m_parts == 0)
        return m_syncDone;
    WaitForThreadpoolWorkCallbacks(m_work, FALSE);
    // The blocks done from the start: every part up to the first that was stopped.
    size_t done = 0;
    for (size_t part = 0; part < m_parts; ++part) {
        done += m_done[part];
        if (m_done[part] < std::min(m_partBlocks, m_count - part * m_partBlocks))
            break;
    }
    return done;
}
