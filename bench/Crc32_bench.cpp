// CRC-32 throughput of the core's digest next to zlib's crc32 over the same 256 MB
// buffer, best of several rounds each.
#include "core/Crc32Digest.h"

#include "bench/BestRate.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

int wmain()
{
    const size_t size = 256u << 20;
    std::vector<unsigned char> data(size);
    uint32_t x = 12345;
    for (auto& b : data) {
        x = x * 1103515245u + 12345u;
        b = static_cast<unsigned char>(x >> 24);
    }
    uint32_t ours = 0, theirs = 0;
    double oursRate = BestMBps([&] { ours = Crc32Update(0, data.data(), data.size()); }, size);
    double zlibRate = BestMBps([&] { theirs = crc32(0, data.data(), static_cast<uInt>(data.size())); }, size);
    printf("CRC-32 over 256 MB: core %.0f MB/s, zlib %.0f MB/s (ratio %.2f)%s\n", oursRate, zlibRate,
           oursRate / zlibRate, ours == theirs ? "" : "  RESULTS DIFFER");
    return ours == theirs ? 0 : 1;
}
