#include "tests/imaging/AllocationWatch.h"

#include <atomic>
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
#endif

AllocationWatch::AllocationWatch()
{
    g_largest = 0;
    g_watching = true;
}

AllocationWatch::~AllocationWatch() { g_watching = false; }

size_t AllocationWatch::Largest() const { return g_largest.load(); }
