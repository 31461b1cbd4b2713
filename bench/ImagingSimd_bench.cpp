// Throughput of the image library's SIMD buffer operations and row routines next to
// the same work done one element at a time (a plain loop for the buffer operations, the
// library's own scalar path, chosen by narrowing the processor features, for the rows).
#include "imaging/base/CpuFeatures.h"
#include "imaging/base/ImgOp.h"
#include "imaging/convert/RowUtils.h"
#include "imaging/composite/SIMDLogicalBufBlend.h"

#include "bench/BestRate.h"

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace VevArevoz;

namespace {

void Report(const char* what, double simd, double plain)
{
    printf("%-34s SIMD %7.0f MB/s, one by one %7.0f MB/s (x%.1f)\n", what, simd, plain, simd / plain);
}

} // namespace

int wmain()
{
    const UINT size = 64u << 20;
    std::vector<BYTE> target(size), source(size), out(size);
    uint32_t x = 12345;
    for (UINT i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        target[i] = static_cast<BYTE>(x >> 24);
        source[i] = static_cast<BYTE>(x >> 16);
    }
    CISSIMDLogicalBufBlendSSE blend;

    auto plain = [&](auto formula) {
        return BestMBps([&] {
            BYTE* d = target.data();
            const BYTE* s = source.data();
            for (UINT i = 0; i < size; ++i)
                d[i] = formula(d[i], s[i]);
        }, size);
    };
    Report("AddByte", BestMBps([&] { blend.AddByte(target.data(), source.data(), size); }, size),
           plain([](unsigned d, unsigned s) { return static_cast<BYTE>(std::min(d + s, 255u)); }));
    Report("ScreenByte", BestMBps([&] { blend.ScreenByte(target.data(), source.data(), size); }, size),
           plain([](unsigned d, unsigned s) { return static_cast<BYTE>(255 - (((255 - d) * (255 - s)) >> 8)); }));
    Report("AlphaBlendByte 0.3", BestMBps([&] { blend.AlphaBlendByte(target.data(), source.data(), size, 0.3); }, size),
           plain([](unsigned d, unsigned s) { return static_cast<BYTE>((s * 76 + d * 180) >> 8); }));

    const UINT pixels = size / 4;
    CISImgOp op;
    // Rates count the source bytes.
    auto rows = [&](DWORD mask, auto work, size_t bytes) {
        ISSetProcessorFeatureMask(mask);
        double rate = BestMBps(work, bytes);
        ISSetProcessorFeatureMask(0xFFFFFFFFu);
        return rate;
    };
    const UINT width = pixels / 64, stride = 3 * width;
    auto toDib = [&] { ISCopyRowsToDIB(source.data(), out.data(), width, 64, stride, FALSE, FALSE, stride); };
    Report("RGB rows to DIB (red-blue swap)", rows(~0u, toDib, 3 * pixels), rows(~ISCpuSSSE3, toDib, 3 * pixels));
    auto split = [&] { op.ISSplitRGBA8(source.data(), pixels, 1, size, out.data(), 3 * pixels, target.data(), pixels); };
    Report("RGBA split", rows(~0u, split, size), rows(~ISCpuSSSE3, split, size));
    return 0;
}
