// ISWipingAllocator: an allocator that overwrites every block with zeros before it
// gives it back, so that metadata read from a decrypted picture (places, names, times)
// does not linger in freed memory, and ISWipeBytes, the overwrite itself.
#pragma once

#include <cstddef>
#include <memory>

namespace VevArevoz {

// Writes zeros through a volatile pointer, so the compiler cannot drop the writes as
// stores to memory that is about to be freed.
inline void ISWipeBytes(void* block, size_t bytes)
{
    volatile unsigned char* p = static_cast<volatile unsigned char*>(block);
    for (size_t i = 0; i < bytes; ++i)
        p[i] = 0;
}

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
        ISWipeBytes(block, count * sizeof(T));
        std::allocator<T>().deallocate(block, count);
    }

    template <typename U>
    bool operator==(const ISWipingAllocator<U>&) const noexcept
    {
        return true;
    }
};

} // namespace VevArevoz
