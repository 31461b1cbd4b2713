// The reader tests' common steps: run a reader entry over a memory source of a file's
// bytes and keep what it returned (the block's bytes, the size and the last error).
#pragma once

#include "imaging/ImgApi.h"
#include "imaging/base/Platform.h"

#include "tests/imaging/TestBytes.h"

#include <cstring>
#include <functional>

// The outcome of one reader call.
struct Decoded {
    Bytes pixels; // the returned block's first `bytes` bytes; empty for null
    bool returned = false;
    int width = 0;
    int height = 0;
    int error = -1;
};

// Runs `read` on `source`, closes it and copies `bytes(width, height)` bytes of the block
// `read` returns before freeing it. A null source gives error -1.
inline Decoded ReadSource(VevArevoz::CISIO* source,
                          const std::function<BYTE*(VevArevoz::CISIO*, int*, int*)>& read,
                          const std::function<size_t(int, int)>& bytes)
{
    Decoded out;
    if (!source)
        return out;
    BYTE* block = read(source, &out.width, &out.height);
    out.error = img_LastError();
    img_CloseSource(source);
    if (block) {
        out.returned = true;
        const size_t size = bytes(out.width, out.height);
        out.pixels.assign(block, block + size);
        VevArevoz::ISGlobalFreeBlock(block);
    }
    return out;
}

// ReadSource over a memory source of `file`.
inline Decoded ReadMemory(const Bytes& file,
                          const std::function<BYTE*(VevArevoz::CISIO*, int*, int*)>& read,
                          const std::function<size_t(int, int)>& bytes)
{
    return ReadSource(img_OpenMemorySource(file.data(), static_cast<DWORD>(file.size())), read, bytes);
}

// img_ReadImage in `mode` over a memory source of `file`, keeping `bytes` bytes.
inline Decoded ReadImageMemory(const Bytes& file, int mode, size_t bytes)
{
    return ReadMemory(
        file, [&](VevArevoz::CISIO* s, int* w, int* h) { return img_ReadImage(s, w, h, mode, 0); },
        [&](int, int) { return bytes; });
}

// `file` with the byte at `at` set to `value`.
inline Bytes Patched(Bytes file, size_t at, unsigned char value)
{
    file[at] = value;
    return file;
}

// Bytes of top-down rows of `bits` per pixel, packed or padded to 4 bytes.
inline size_t RowBytes(int width, int bits, bool pad = false)
{
    size_t row = (static_cast<size_t>(width) * bits + 7) / 8;
    return pad ? (row + 3) / 4 * 4 : row;
}

inline void Put16(Bytes& out, uint32_t value)
{
    out.push_back(static_cast<BYTE>(value));
    out.push_back(static_cast<BYTE>(value >> 8));
}

inline void Put32(Bytes& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}
