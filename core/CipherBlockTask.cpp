#include "core/CipherBlockTask.h"

#include "core/Crc32Digest.h"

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

size_t CCipherBlockTask::Transform(uint32_t* words, size_t count, uint32_t& crc) const
{
    const size_t bytes = count * kCipherBlockSize;
    if (m_crc && m_encrypt)
        crc = Crc32Update(0, words, bytes);
    const size_t done = m_encrypt ? EncryptCipherBlocks(m_key, words, count, m_stop)
                                  : DecryptCipherBlocks(m_key, words, count, m_stop);
    if (m_crc && !m_encrypt)
        crc = Crc32Update(0, words, bytes);
    return done;
}

void CCipherBlockTask::Start(uint32_t* words, size_t count, bool crc)
{
    if (m_pending)
        Wait();
    m_words = words;
    m_count = count;
    m_crc = crc;
    m_pending = true;
    static const size_t processors = std::min(ProcessorCount(), kMaxParts);
    if (count < kPoolMinBlocks || processors < 2) {
        m_parts = 0;
        m_syncDone = Transform(words, count, m_syncCrc);
        return;
    }
    if (!m_work)
        m_work = CreateThreadpoolWork(&CCipherBlockTask::RunPart, this, nullptr);
    if (!m_work) {
        m_parts = 0;
        m_syncDone = Transform(words, count, m_syncCrc);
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
    task->m_done[part] = task->Transform(task->m_words + first * kCipherBlockWords, count, task->m_partCrc[part]);
}

uint32_t CCipherBlockTask::RunCrc() const
{
    if (m_parts == 0)
        return m_syncCrc;
    uint32_t crc = 0;
    for (size_t part = 0; part < m_parts; ++part) {
        const size_t blocks = std::min(m_partBlocks, m_count - part * m_partBlocks);
        crc = Crc32Combine(crc, m_partCrc[part], static_cast<uint64_t>(blocks) * kCipherBlockSize);
    }
    return crc;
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
