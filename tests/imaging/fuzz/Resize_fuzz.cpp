// Fuzz target of the resizers: small images of every kind, sample type and channel
// count, any mode (refused ones included), padded rows, on the worker pool or not, with
// or without the SIMD bicubic path. Source and target are blocks of exactly their
// stride x rows, so that a read or write past an image is caught. Besides memory faults
// the fuzzer finds: bytes written outside the target image (unless equal geometries
// copied the whole block), results that differ between the pool and the calling
// thread, SIMD bicubic results more than 1 away from the scalar ones, and AVX2 results
// that differ from the SSE3 ones.
//
// Input: byte 0 the kind (bits 0-1: samples, 1-bit, 1-bit to gray, palette) and the
// sample type (bits 2-3); byte 1 the mode + 1; byte 2 the channels; bytes 3-6 the
// source width and height and the target width and height (0 to 32 each); byte 7 the
// source and target padding; byte 8 options (bit 0 calling thread only, bit 1 without
// SSE3 and AVX2, bit 2 the gray flag, bits 3-7 the palette size / 8); then the source
// bytes, repeated as needed.
#include "imaging/ImgApi.h"
#include "imaging/base/CpuFeatures.h"
#include "imaging/base/ThreadPool.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace VevArevoz;

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// A block of its exact size (never null), so that the sanitizer sees its end.
struct Block {
    explicit Block(size_t size) : size(size), data(new uint8_t[size ? size : 1]) {}
    size_t size;
    std::unique_ptr<uint8_t[]> data;
};

struct Shape {
    int kind;
    UINT type, sampleBytes, channels;
    int mode;
    UINT sw, sh, tw, th, sourceStride, targetStride;
    size_t targetRowBytes;
    UINT flags;
    UINT colours;
};

BOOL Run(const Shape& s, const Block& source, Block& target, const std::vector<RGBQUAD>& palette, UINT flags)
{
    switch (s.kind) {
    case 0:
        return img_ResizeImage(source.data.get(), s.sw, s.sh, s.sourceStride, target.data.get(), s.tw, s.th,
                               s.targetStride, s.channels, s.mode, s.type | flags);
    case 1:
        return img_ResizeImage1(source.data.get(), s.sw, s.sh, s.sourceStride, target.data.get(), s.tw, s.th,
                                s.targetStride, 128, s.mode, flags);
    case 2:
        return img_ResizeImage1To8Gray(source.data.get(), s.sw, s.sh, s.sourceStride, target.data.get(), s.tw, s.th,
                                       s.targetStride, s.mode, flags);
    default:
        return img_ResizeImage8(source.data.get(), s.sw, s.sh, s.sourceStride, target.data.get(), s.tw, s.th,
                                s.targetStride, palette.data(), s.colours, s.mode, flags);
    }
}

// Only the target image's rows were written: the bytes after each row keep the fill.
void CheckPadding(const Shape& s, const Block& target)
{
    const size_t stride = static_cast<size_t>(s.targetStride) * s.sampleBytes;
    for (UINT y = 0; y < s.th; ++y)
        for (size_t i = s.targetRowBytes; i < stride; ++i)
            Check(target.data[y * stride + i] == 0xCD);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    img_Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 10)
        return 0;
    static const UINT types[4] = {0, 0x200, 0x600, 0x400};
    Shape s;
    s.kind = data[0] & 3;
    s.type = s.kind == 0 ? types[(data[0] >> 2) & 3] : 0;
    s.sampleBytes = s.type == 0x200 ? 2 : s.type == 0x600 ? 4 : s.type == 0x400 ? 8 : 1;
    s.mode = static_cast<int>(data[1] % 22) - 1;
    s.channels = s.kind == 0 ? data[2] % 6 : s.kind == 3 ? 1 : 0;
    s.sw = data[3] % 33;
    s.sh = data[4] % 33;
    s.tw = data[5] % 33;
    s.th = data[6] % 33;
    const UINT sourceRow = s.kind == 0 ? s.sw * s.channels : s.kind == 3 ? s.sw : (s.sw + 7) / 8;
    const UINT targetRow = s.kind == 0 ? s.tw * s.channels : s.kind == 1 ? (s.tw + 7) / 8 : s.tw;
    s.sourceStride = sourceRow + (data[7] & 3);
    s.targetStride = targetRow + ((data[7] >> 2) & 3);
    s.targetRowBytes = static_cast<size_t>(targetRow) * s.sampleBytes;
    s.flags = (data[8] & 1 ? kISNoThreadsFlag : 0) | (s.kind == 2 ? (data[8] >> 2) & 1 : 0);
    s.colours = (data[8] >> 3) * 8 + 1;
    // Without SSE3 and AVX2 the bicubic resize of bytes takes the scalar path.
    const bool noSIMD = data[8] & 2;
    const DWORD features = noSIMD ? ~static_cast<DWORD>(ISCpuSSE3 | ISCpuAVX2) : 0xFFFFFFFFu;

    Block source(static_cast<size_t>(s.sourceStride) * s.sh * s.sampleBytes);
    for (size_t i = 0; i < source.size; ++i)
        source.data[i] = data[9 + i % (size - 9)];
    std::vector<RGBQUAD> palette(s.colours);
    for (UINT i = 0; i < s.colours; ++i)
        palette[i] = {static_cast<BYTE>(i * 7), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 3 + 1), 0};
    const size_t targetBytes = static_cast<size_t>(s.targetStride) * s.th * s.sampleBytes;
    Block target(targetBytes);
    std::memset(target.data.get(), 0xCD, targetBytes);

    ISSetProcessorFeatureMask(features);
    const BOOL done = Run(s, source, target, palette, s.flags);
    ISSetProcessorFeatureMask(0xFFFFFFFFu);
    Check(done == (img_LastError() == 0));

    const bool copied = (s.kind == 0 || (s.kind == 3 && (s.mode == 16 || s.mode == 18))) && s.sw == s.tw &&
                        s.sh == s.th && s.sourceStride == s.targetStride;
    if (!done || copied)
        return 0;
    CheckPadding(s, target);

    // Bands give the rows the calling thread gives, apart from the box decimation's
    // running row sum (which starts at each band's own row).
    const bool boxRows = s.mode == 14 || s.mode == 15;
    if (!boxRows) {
        Block alone(targetBytes);
        std::memset(alone.data.get(), 0xCD, targetBytes);
        ISSetProcessorFeatureMask(features);
        Check(Run(s, source, alone, palette, s.flags | kISNoThreadsFlag));
        ISSetProcessorFeatureMask(0xFFFFFFFFu);
        Check(std::memcmp(alone.data.get(), target.data.get(), targetBytes) == 0);
    }
    // The SIMD bicubic path stays within 1 of the scalar one, and its AVX2 kernels give
    // the SSE3 kernels' bytes.
    if (s.kind == 0 && s.type == 0 && s.mode == 17 && !noSIMD && ISHasFeatures(ISCpuSSE2 | ISCpuSSE3)) {
        Block scalar(targetBytes), sse3(targetBytes);
        std::memset(scalar.data.get(), 0xCD, targetBytes);
        std::memset(sse3.data.get(), 0xCD, targetBytes);
        ISSetProcessorFeatureMask(~static_cast<DWORD>(ISCpuSSE3 | ISCpuAVX2));
        Check(Run(s, source, scalar, palette, s.flags));
        ISSetProcessorFeatureMask(~static_cast<DWORD>(ISCpuAVX2));
        Check(Run(s, source, sse3, palette, s.flags));
        ISSetProcessorFeatureMask(0xFFFFFFFFu);
        for (size_t i = 0; i < targetBytes; ++i)
            Check(std::abs(scalar.data[i] - target.data[i]) <= 1);
        Check(std::memcmp(sse3.data.get(), target.data.get(), targetBytes) == 0);
    }
    return 0;
}
