#include "imaging/base/ThreadState.h"
#include "imaging/io/OutBufAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace VevArevoz;

namespace {

// Hooks that allocate from the C heap and record what they were asked.
struct HookLog {
    std::vector<size_t> allocations;
    int reallocations = 0;
    int frees = 0;
    bool refuseRealloc = false;
    void* answer = nullptr; // when set, what the allocation hook returns
};

const unsigned char kReadOnly[4096] = {1}; // lies in a read-only section

void* AllocateHook(size_t bytes, void* user)
{
    auto* log = static_cast<HookLog*>(user);
    log->allocations.push_back(bytes);
    if (log->answer)
        return log->answer;
    return bytes > (1u << 20) ? nullptr : malloc(bytes ? bytes : 1);
}

void* ReallocateHook(void* block, size_t bytes, void* user)
{
    auto* log = static_cast<HookLog*>(user);
    ++log->reallocations;
    return log->refuseRealloc ? nullptr : realloc(block, bytes);
}

int FreeHook(void* block, void* user)
{
    ++static_cast<HookLog*>(user)->frees;
    free(block);
    return 1;
}

// Installs the hooks on the calling thread for the lifetime of the object.
class Hooks {
public:
    explicit Hooks(bool withRealloc = true, bool withFree = true)
    {
        CISThreadState* state = ISThreadStates().GetThreadState();
        m_saved = state->outBufCallbacks;
        state->outBufCallbacks = {AllocateHook, withRealloc ? ReallocateHook : nullptr,
                                  withFree ? FreeHook : nullptr, &log};
    }
    ~Hooks() { ISThreadStates().GetThreadState()->outBufCallbacks = m_saved; }

    HookLog log;

private:
    ISOutBufCallbacks m_saved;
};

TEST(OutBufAllocator, GlobalMemoryBlocks)
{
    CISOutBufAllocator allocator;
    EXPECT_EQ(nullptr, allocator.Data());
    EXPECT_FALSE(allocator.Alloc(0));
    EXPECT_EQ(nullptr, allocator.Data());
    EXPECT_FALSE(allocator.Alloc(2147348479ull));
    EXPECT_FALSE(allocator.Alloc(1ull << 40));

    ASSERT_TRUE(allocator.Alloc(1000));
    BYTE* block = allocator.Data();
    EXPECT_TRUE(std::all_of(block, block + 1000, [](BYTE b) { return b == 0; }));
    block[999] = 42;
    ASSERT_TRUE(allocator.Realloc(100000));
    EXPECT_EQ(42, allocator.Data()[999]);
    BYTE* grown = allocator.Data();
    EXPECT_FALSE(allocator.Realloc(2147348479ull)); // refused: the block stays held
    EXPECT_EQ(grown, allocator.Data());
    EXPECT_FALSE(allocator.Realloc(0));
    EXPECT_TRUE(allocator.Free());
    EXPECT_EQ(nullptr, allocator.Data());
    EXPECT_FALSE(allocator.Realloc(10)); // nothing held
}

TEST(OutBufAllocator, BlockOutlivesTheAllocator)
{
    BYTE* block = nullptr;
    {
        CISOutBufAllocator allocator;
        ASSERT_TRUE(allocator.Alloc(64));
        block = allocator.Data();
    }
    block[63] = 1; // still ours
    CISOutBufAllocator owner;
    CISOutBufAllocator other;
    ASSERT_TRUE(other.Alloc(16));
    BYTE* otherBlock = other.Data();
    owner.TakeFrom(other);
    EXPECT_EQ(otherBlock, owner.Data());
    EXPECT_EQ(nullptr, other.Data());
    owner.TakeFrom(owner);
    EXPECT_EQ(otherBlock, owner.Data());
    EXPECT_TRUE(owner.Free());
    ISGlobalFreeBlock(block);
}

TEST(OutBufAllocator, InternalAllocatorOwnsItsBlock)
{
    CISInternalAllocator scratch;
    EXPECT_FALSE(scratch.Alloc(0));
    EXPECT_TRUE(scratch.Alloc(2147348479ull)); // refused, yet only 0 reports failure
    EXPECT_EQ(nullptr, scratch.Data());
    EXPECT_TRUE(scratch.Alloc(32));
    ASSERT_NE(nullptr, scratch.Data());
    EXPECT_TRUE(scratch.Alloc(64)); // the first block is released, not lost
    EXPECT_TRUE(scratch.Realloc(128));
    EXPECT_NE(nullptr, scratch.Data());
    EXPECT_FALSE(scratch.Realloc(0));
    // Destroying it frees the block (leak checkers of the native build see it).
}

TEST(OutBufAllocator, HookBlocks)
{
    Hooks hooks;
    CISOutBufAllocator allocator;
    EXPECT_TRUE(allocator.Alloc(0)); // the hook is asked even for 0 bytes
    EXPECT_EQ(std::vector<size_t>{0}, hooks.log.allocations);
    EXPECT_TRUE(allocator.Free());

    ASSERT_TRUE(allocator.Alloc(100));
    allocator.Data()[99] = 5;
    ASSERT_TRUE(allocator.Realloc(200));
    EXPECT_EQ(5, allocator.Data()[99]);
    hooks.log.refuseRealloc = true;
    BYTE* held = allocator.Data();
    EXPECT_FALSE(allocator.Realloc(300)); // the hook failed: the old block stays held
    EXPECT_EQ(held, allocator.Data());
    EXPECT_TRUE(allocator.Free());
    EXPECT_EQ(2, hooks.log.frees);

    // 2147348478 bytes are asked of the hook, one more is refused before it.
    hooks.log.allocations.clear();
    EXPECT_FALSE(allocator.Alloc(2147348478ull));
    EXPECT_FALSE(allocator.Alloc(2147348479ull));
    EXPECT_EQ(std::vector<size_t>{2147348478u}, hooks.log.allocations);

    // A block the hook hands out that cannot be written is not kept.
    hooks.log.answer = const_cast<unsigned char*>(kReadOnly);
    EXPECT_FALSE(allocator.Alloc(sizeof kReadOnly));
    EXPECT_EQ(nullptr, allocator.Data());
}

TEST(OutBufAllocator, HookBlockWithoutFreeHookIsForgotten)
{
    Hooks hooks(false, false);
    CISOutBufAllocator allocator;
    ASSERT_TRUE(allocator.Alloc(16));
    BYTE* block = allocator.Data();
    EXPECT_FALSE(allocator.Realloc(32));
    EXPECT_FALSE(allocator.Free());
    EXPECT_EQ(nullptr, allocator.Data());
    free(block);
}

} // namespace
