// The largest single block of memory the test program asks for while a watch lives, on
// any thread: for the tests that a size claimed by a file costs no memory until the
// data is there. Under Wine the program's operator new is replaced, and the program is
// linked with malloc, calloc, realloc and the image library's global blocks wrapped
// (tests/imaging/CMakeLists.txt), so the library's own arrays, its output blocks and
// the decoders' malloc calls are all seen; in the native build the sanitizer's
// allocation hook sees every block.
#pragma once

#include <cstddef>

class AllocationWatch {
public:
    // Starts watching from nothing; one watch at a time.
    AllocationWatch();
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    // The largest block asked for since the watch began.
    size_t Largest() const;
};
