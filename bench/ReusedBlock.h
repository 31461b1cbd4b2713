// CReusedBlock: output hooks of the image library that hand every read on the calling
// thread the same block, grown when too small, so that after the first read an image's
// memory is already the process's and a benchmark times the decoding alone. Installed
// for the life of the object; the thread must have the library's state.
#pragma once

#include "imaging/base/ThreadState.h"

#include <cstdlib>

class CReusedBlock {
public:
    CReusedBlock()
    {
        if (VevArevoz::CISThreadState* state = VevArevoz::ISThreadStates().GetThreadState())
            state->outBufCallbacks = {Allocate, Reallocate, Release, this};
    }
    ~CReusedBlock()
    {
        if (VevArevoz::CISThreadState* state = VevArevoz::ISThreadStates().GetThreadState())
            state->outBufCallbacks = {};
        std::free(m_block);
    }
    CReusedBlock(const CReusedBlock&) = delete;
    CReusedBlock& operator=(const CReusedBlock&) = delete;

private:
    static void* Allocate(size_t bytes, void* user) { return Reallocate(nullptr, bytes, user); }
    static void* Reallocate(void*, size_t bytes, void* user)
    {
        auto* self = static_cast<CReusedBlock*>(user);
        if (bytes > self->m_bytes) {
            void* grown = std::realloc(self->m_block, bytes);
            if (!grown)
                return nullptr;
            self->m_block = grown;
            self->m_bytes = bytes;
        }
        return self->m_block;
    }
    static int Release(void*, void*) { return 1; }

    void* m_block = nullptr;
    size_t m_bytes = 0;
};
