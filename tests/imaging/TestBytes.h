// Byte rows for the image library's tests.
#pragma once

#include <random>
#include <vector>

using Bytes = std::vector<unsigned char>;

// `count` bytes from a generator seeded with `seed`: the same bytes every run.
inline Bytes RandomRow(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (unsigned char& b : bytes)
        b = static_cast<unsigned char>(random());
    return bytes;
}
