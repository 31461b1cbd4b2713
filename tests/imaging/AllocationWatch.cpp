#include "tests/imaging/AllocationWatch.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#ifndef _WIN32
#include <sanitizer/allocator_interface.h>
#endif

namespace {

std::atomic<bool> g_watching{false};
std::atomic<size_t> g_largest{0};

void Record(size_t size)
{
    if (!g_watching.load(std::memory_order_relaxed))
        return;
    size_t seen = g_largest.load();
    while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
    }
}

#ifndef _WIN32
// Installed before main, while the program has one thread, as the sanitizers ask.
void OnMalloc(const volatile void*, size_t size) { Record(size); }
void OnFree(const volatile void*) {}
[[maybe_unused]] const int g_hooks = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
#endif

} // namespace

#ifdef _WIN32
// libstdc++'s array and non-throwing forms come here too; the matching deletes are
// the runtime's, which free with free().
void* operator new(size_t size)
{
    Record(size);
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

// The linker sends every call of these from the program and its static libraries
// (libtiff's and libpng's included) here first (--wrap); `__real_` names the original.
// The image library's global blocks (its output blocks) come from
// VevArevoz::ISGlobalAllocZeroed(size_t), whose mangled name ends in the size type's
// code.
#if SIZE_MAX > 0xFFFFFFFFu
#define GLOBAL_ALLOC(prefix) prefix##_ZN9VevArevoz19ISGlobalAllocZeroedEy
#else
#define GLOBAL_ALLOC(prefix) prefix##_ZN9VevArevoz19ISGlobalAllocZeroedEj
#endif

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* block, size_t size);
void* GLOBAL_ALLOC(__real_)(size_t size);

void* __wrap_malloc(size_t size)
{
    Record(size);
    return __real_malloc(size);
}

void* __wrap_calloc(size_t count, size_t size)
{
    Record(size && count > SIZE_MAX / size ? SIZE_MAX : count * size);
    return __real_calloc(count, size);
}

void* __wrap_realloc(void* block, size_t size)
{
    Record(size);
    return __real_realloc(block, size);
}

void* GLOBAL_ALLOC(__wrap_)(size_t size)
{
    Record(size);
    return GLOBAL_ALLOC(__real_)(size);
}
}
#endif

AllocationWatch::AllocationWatch()
{
    g_largest = 0;
    g_watching = true;
}

AllocationWatch::~AllocationWatch() { g_watching = false; }

size_t AllocationWatch::Largest() const { return g_largest.load(); }
