// The readers' output buffers. CISOutBufAllocator hands a reader one block that the
// caller owns afterwards: a fixed, zero-filled global-memory block (freed with
// GlobalFree), or a block from the calling thread's output-buffer hooks when they are
// installed. It does not own its block: destroying it frees nothing, so the block
// outlives the allocator. CISInternalAllocator is the variant for a reader's scratch
// buffers: global memory only, and freed with the allocator.
#pragma once

#include "imaging/BaseTypes.h"

namespace VevArevoz {

class CISOutBufAllocator {
public:
    CISOutBufAllocator() { Reset(); }
    virtual ~CISOutBufAllocator() = default;
    CISOutBufAllocator(const CISOutBufAllocator&) = delete;
    CISOutBufAllocator& operator=(const CISOutBufAllocator&) = delete;

    // Takes a new block (forgetting any held one). Blocks above kISMaxOutputBytes are
    // refused; so is a hook's block that cannot be written.
    virtual bool Alloc(uint64_t bytes);
    // Resizes the held block; on failure the old block stays held.
    virtual bool Realloc(uint64_t bytes);
    // Releases the block (global memory, or through the free hook) and forgets it.
    // False when a hook block cannot be freed because no free hook is installed.
    virtual bool Free();
    // Frees this allocator's block and takes over `other`'s, which forgets it.
    virtual void TakeFrom(CISOutBufAllocator& other);

    void Reset(); // forgets the block without freeing it
    BYTE* Data() const { return m_data; }

protected:
    enum : BYTE { kGlobalMemory = 0, kHooks = 1 };
    BYTE m_mode;
    HGLOBAL m_handle; // the global block (mode 0)
    BYTE* m_data;     // the block's first byte; null when none is held
};

class CISInternalAllocator : public CISOutBufAllocator {
public:
    CISInternalAllocator() = default;
    ~CISInternalAllocator() override { Free(); }

    // False only for 0 bytes; callers test Data() for the outcome.
    bool Alloc(uint64_t bytes) override;
    bool Realloc(uint64_t bytes) override;
    bool Free() override;
};

} // namespace VevArevoz
