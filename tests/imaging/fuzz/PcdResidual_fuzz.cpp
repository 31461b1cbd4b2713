// Fuzz target of the Photo CD reader's residual decoder: the input is a residual
// section (tables, then coded rows) held in a memory source. The first byte chooses
// one table (the 4base level) or three; the planes are small, so that row numbers and
// runs of samples past a row's end must stay inside them. A failure must carry a
// non-zero code.
#include "imaging/io/MemorySource.h"
#include "imaging/readers/PcdReader.h"

#include <cstdint>
#include <cstring>
#include <vector>

using namespace VevArevoz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    constexpr UINT kStride = 64, kHeight = 48;
    constexpr uint64_t kPlaneBytes = kStride * kHeight + 1;
    std::vector<BYTE> luma(kPlaneBytes, 128), chroma1(kPlaneBytes, 128), chroma2(kPlaneBytes, 128);
    CISIO_Memory source;
    if (!source.OpenRead(data + 1, static_cast<DWORD>(size - 1)))
        return 0;
    ISPCDReader reader;
    const UINT width = (data[0] & 1) ? 1536 : 3072;
    if (!reader.DecodeResiduals(&source, width, kHeight, kStride, kPlaneBytes, luma.data(), chroma1.data(),
                                chroma2.data()) &&
        reader.error == 0)
        __builtin_trap();
    return 0;
}
