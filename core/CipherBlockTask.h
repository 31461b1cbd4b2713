// CCipherBlockTask: transforms a run of cipher blocks on the system's thread pool while
// the calling thread goes on with other work (reading the next run, writing the last
// one). The run is cut into parts of whole groups of eight blocks, one per processor;
// each part tests the stop byte as the block kernels do, and Wait reports how many
// blocks from the start of the run were done, so that a stopped run still ends at a
// block boundary. Short runs are transformed at once on the calling thread: the pool
// would cost more than it saves.
#pragma once

#include "core/CipherBlocks.h"

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

class CCipherBlockTask {
public:
    CCipherBlockTask(const CipherBlockKey& key, bool encrypt, const CipherStopFlag* stop);
    // Waits for a run still in work.
    ~CCipherBlockTask();
    CCipherBlockTask(const CCipherBlockTask&) = delete;
    CCipherBlockTask& operator=(const CCipherBlockTask&) = delete;

    // Begins transforming `count` blocks in place. The words stay the task's until Wait.
    // With `crc` each part also takes the CRC of its plaintext (before encrypting, after
    // decrypting), on the same thread, so that the caller need not read the run again.
    void Start(uint32_t* words, size_t count, bool crc = false);
    // Waits for the run begun by Start; returns the blocks done from its start: all of
    // them, or fewer when the stop byte was found set.
    size_t Wait();
    // After Wait, for a run started with `crc` and done whole: the CRC (from zero) of
    // its plaintext.
    uint32_t RunCrc() const;

private:
    static constexpr size_t kMaxParts = 16;
    static void CALLBACK RunPart(PTP_CALLBACK_INSTANCE, void* context, PTP_WORK);
    size_t Transform(uint32_t* words, size_t count, uint32_t& crc) const;

    const CipherBlockKey& m_key;
    const bool m_encrypt;
    const CipherStopFlag* m_stop;
    PTP_WORK m_work = nullptr;
    bool m_pending = false;
    uint32_t* m_words = nullptr;
    size_t m_count = 0;
    size_t m_partBlocks = 0;
    size_t m_parts = 0;
    std::atomic<size_t> m_nextPart{0};
    bool m_crc = false;
    size_t m_done[kMaxParts] = {};
    uint32_t m_partCrc[kMaxParts] = {};
    size_t m_syncDone = 0;
    uint32_t m_syncCrc = 0;
};
