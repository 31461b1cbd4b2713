// Random bytes from the operating system's cryptographic generator: IV blocks, header
// filler, padding and random names. Nothing here is seeded from a key or the time.
#pragma once

#include <cstddef>

// Fills `out` with `count` random bytes. The system generator does not fail in
// practice; if it ever does, the process ends rather than protect data with
// predictable bytes (there is no weaker fallback).
void SecureRandomBytes(void* out, size_t count);
