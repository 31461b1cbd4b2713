#include "imaging/io/OutBufAllocator.h"

#include "imaging/base/ImgBuf.h"
#include "imaging/base/Platform.h"
#include "imaging/base/ThreadState.h"

namespace VevArevoz {

namespace {

const ISOutBufCallbacks* Hooks()
{
    CISThreadState* state = ISThreadStates().GetThreadState();
    return state ? &state->outBufCallbacks : nullptr;
}

} // namespace

void CISOutBufAllocator::Reset()
{
    m_mode = kGlobalMemory;
    m_handle = nullptr;
    m_data = nullptr;
}

bool CISOutBufAllocator::Alloc(uint64_t bytes)
{
    Reset();
    if (bytes > kISMaxOutputBytes)
        return false;
    const ISOutBufCallbacks* hooks = Hooks();
    if (hooks && hooks->allocate) {
        void* block = hooks->allocate(static_cast<size_t>(bytes), hooks->user);
        if (ISIsBadWritePtr(block, static_cast<size_t>(bytes)))
            return false;
        m_data = static_cast<BYTE*>(block);
        m_mode = kHooks;
        return m_data != nullptr;
    }
    if (bytes == 0)
        return false;
    m_handle = ISGlobalAllocZeroed(static_cast<size_t>(bytes));
    m_data = static_cast<BYTE*>(m_handle);
    return m_data != nullptr;
}

bool CISOutBufAllocator::Realloc(uint64_t bytes)
{
    if (bytes > kISMaxOutputBytes)
        return false;
    if (m_mode == kHooks) {
        const ISOutBufCallbacks* hooks = Hooks();
        if (!hooks || !hooks->reallocate)
            return false;
        void* block = hooks->reallocate(m_data, static_cast<size_t>(bytes), hooks->user);
        if (!block)
            return false; // the hook keeps the old block, and so do we
        m_data = static_cast<BYTE*>(block);
        return true;
    }
    if (bytes == 0)
        return false;
    HGLOBAL block = ISGlobalReAlloc(m_handle, bytes);
    if (!block)
        return false;
    m_handle = block;
    m_data = static_cast<BYTE*>(block);
    return true;
}

bool CISOutBufAllocator::Free()
{
    if (m_mode == kHooks) {
        const ISOutBufCallbacks* hooks = Hooks();
        const bool freed = hooks && hooks->release && hooks->release(m_data, hooks->user) == 1;
        Reset();
        return freed;
    }
    if (m_handle)
        ISGlobalFreeBlock(m_handle);
    Reset();
    return true;
}

void CISOutBufAllocator::TakeFrom(CISOutBufAllocator& other)
{
    if (&other == this || (other.m_data == m_data && other.m_handle == m_handle))
        return;
    Free();
    m_data = other.m_data;
    m_handle = other.m_handle;
    m_mode = other.m_mode;
    other.Reset();
}

bool CISInternalAllocator::Alloc(uint64_t bytes)
{
    if (bytes == 0)
        return false;
    Free(); // a scratch block held before is this allocator's to release
    if (bytes <= kISMaxOutputBytes) {
        m_handle = ISGlobalAllocZeroed(static_cast<size_t>(bytes));
        m_data = static_cast<BYTE*>(m_handle);
    }
    return true;
}

bool CISInternalAllocator::Realloc(uint64_t bytes)
{
    if (bytes == 0)
        return false;
    if (HGLOBAL block = ISGlobalReAlloc(m_handle, bytes)) {
        m_handle = block;
        m_data = static_cast<BYTE*>(block);
    }
    return true;
}

bool CISInternalAllocator::Free()
{
    if (m_handle)
        ISGlobalFreeBlock(m_handle);
    Reset();
    return true;
}

} // namespace VevArevoz
