// Wiping: memory that held pixels or metadata is zeroed before it is released. The
// images read here are often decrypted files held only in memory, so no copy of their
// pixels, places, names or times may be left behind in freed memory. ISWipe is the
// overwrite itself; the rest apply it to a global-memory block, to scratch bytes and
// to the storage of a standard container.
#pragma once

#include "imaging/BaseTypes.h"
#include "imaging/base/Array.h"

#include <cstddef>
#include <memory>

namespace VevArevoz {

// Zeroes `bytes` bytes at `data` (null or 0: nothing) in a way the compiler keeps.
void ISWipe(void* data, uint64_t bytes);
// Frees a global-memory block of pixels after zeroing its first `bytes` bytes.
void ISWipeAndFreeBlock(void* block, uint64_t bytes);

// Scratch bytes, zeroed when the array is destroyed.
class CISScratchBytes : public CISArray<BYTE> {
public:
    CISScratchBytes() = default;
    explicit CISScratchBytes(UINT count) : CISArray<BYTE>(count) {}
    ~CISScratchBytes() { ISWipe(Data(), Count()); }
};

// An allocator that zeroes every block before it gives it back.
template <typename T>
struct ISWipingAllocator {
    using value_type = T;

    ISWipingAllocator() = default;
    template <typename U>
    ISWipingAllocator(const ISWipingAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t count) { return std::allocator<T>().allocate(count); }
    void deallocate(T* block, size_t count) noexcept
    {
        ISWipe(block, count * sizeof(T));
        std::allocator<T>().deallocate(block, count);
    }

    template <typename U>
    bool operator==(const ISWipingAllocator<U>&) const noexcept
    {
        return true;
    }
};

} // namespace VevArevoz
