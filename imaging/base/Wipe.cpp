#include "imaging/base/Wipe.h"

#include "imaging/base/Platform.h"

#include <cstring>

namespace VevArevoz {

void ISWipe(void* data, uint64_t bytes)
{
    if (!data || bytes == 0)
        return;
    std::memset(data, 0, static_cast<size_t>(bytes));
    // The block is about to be freed: tell the compiler the zeros are read.
    __asm__ __volatile__("" : : "r"(data) : "memory");
}

void ISWipeAndFreeBlock(void* block, uint64_t bytes)
{
    if (!block)
        return;
    ISWipe(block, bytes);
    ISGlobalFreeBlock(block);
}

} // namespace VevArevoz
