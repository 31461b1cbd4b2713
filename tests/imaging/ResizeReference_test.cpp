// Every resizer against tests/imaging/ResizeReference.py, a separate model of the
// resize formulas in Python: all four sample types with 1 to 4 channels, 1-bit,
// 1-bit to gray and palette images, enlarging, reducing, equal and odd sizes, single
// pixels, padded rows, the SSE3 bicubic path and, under a feature mask, the scalar one,
// and targets of 20 and 21 rows (columns for bicubic) with and without the worker pool.
// Float and double results are expected bit for bit: the model forms every sum in the
// same order. Rows' padding must stay untouched unless the image was copied whole.
#include "imaging/ImgApi.h"
#include "imaging/base/CpuFeatures.h"
#include "imaging/base/ThreadPool.h"
#include "imaging/resample/Resize.h"

#include "tests/imaging/FeatureMask.h"
#include "tests/imaging/ReferenceModel.h"
#include "tests/imaging/TestBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace VevArevoz;

namespace {

enum Kind { kSamples, kOneBit, kGray, kPalette };

struct Size {
    UINT sw, sh, tw, th;
};

struct Case {
    Kind kind = kSamples;
    UINT type = 0; // the sample type's flag bits; 0 for 8-bit
    UINT channels = 1;
    int mode = kISResizeBilinear;
    Size size = {};
    UINT sourcePad = 0, targetPad = 0; // samples (bytes) after each row
    UINT flags = 0;
    DWORD features = 0xFFFFFFFFu;
    UINT colours = 0;
    std::string name;
};

UINT SampleBytes(UINT type)
{
    return type == kISSamples16 ? 2 : type == kISSamplesFloat ? 4 : type == kISSamplesDouble ? 8 : 1;
}

const char* TypeName(UINT type)
{
    return type == kISSamples16 ? "u16" : type == kISSamplesFloat ? "f32" : type == kISSamplesDouble ? "f64" : "u8";
}

const char* KindName(Kind kind)
{
    return kind == kSamples ? "samples" : kind == kOneBit ? "onebit" : kind == kGray ? "gray" : "palette";
}

// Strides in samples (bytes for the other kinds) and the bytes of one row of the
// target image, without padding.
struct Layout {
    UINT sourceStride, targetStride;
    size_t sourceBytes, targetBytes, targetRowBytes;
};

Layout LayoutOf(const Case& c)
{
    const Size& s = c.size;
    const UINT sample = c.kind == kSamples ? SampleBytes(c.type) : 1;
    const UINT sourceRow = c.kind == kSamples ? s.sw * c.channels : c.kind == kPalette ? s.sw : (s.sw + 7) / 8;
    const UINT targetRow = c.kind == kSamples ? s.tw * c.channels : c.kind == kOneBit ? (s.tw + 7) / 8 : s.tw;
    Layout l;
    l.sourceStride = sourceRow + c.sourcePad;
    l.targetStride = targetRow + c.targetPad;
    l.sourceBytes = static_cast<size_t>(l.sourceStride) * s.sh * sample;
    l.targetBytes = static_cast<size_t>(l.targetStride) * s.th * sample;
    l.targetRowBytes = static_cast<size_t>(targetRow) * sample;
    return l;
}

// The whole image copied: equal geometries of the kinds that take that shortcut.
bool Copied(const Case& c, const Layout& l)
{
    return (c.kind == kSamples || (c.kind == kPalette && c.mode == kISResizeBilinear) ||
            (c.kind == kPalette && c.mode == kISResizeNearest)) &&
           c.size.sw == c.size.tw && c.size.sh == c.size.th && l.sourceStride == l.targetStride;
}

Bytes SourceOf(const Case& c, const Layout& l, unsigned seed)
{
    std::mt19937 random(seed);
    if (c.type == kISSamplesFloat || c.type == kISSamplesDouble) {
        // Values around the 8-bit range, with fractions and a few negatives.
        std::uniform_real_distribution<double> value(-8, 264);
        Bytes bytes(l.sourceBytes);
        for (size_t i = 0; i < bytes.size(); i += SampleBytes(c.type)) {
            if (c.type == kISSamplesFloat) {
                const float f = static_cast<float>(value(random));
                std::memcpy(&bytes[i], &f, 4);
            } else {
                const double d = value(random);
                std::memcpy(&bytes[i], &d, 8);
            }
        }
        return bytes;
    }
    Bytes bytes = RandomRow(l.sourceBytes, seed);
    // A few indices beyond a short palette.
    if (c.kind == kPalette)
        for (BYTE& b : bytes)
            b = static_cast<BYTE>(b % (std::min(c.colours, 256u) + 3));
    return bytes;
}

std::vector<RGBQUAD> PaletteOf(const Case& c, unsigned seed)
{
    const Bytes bytes = RandomRow(4 * static_cast<size_t>(c.colours), seed);
    std::vector<RGBQUAD> palette(c.colours);
    if (c.colours)
        std::memcpy(palette.data(), bytes.data(), bytes.size());
    // Two equal entries: the matcher answers the lower.
    if (c.colours > 9)
        palette[9] = palette[4];
    return palette;
}

BOOL Resize(const Case& c, const Layout& l, const Bytes& source, const std::vector<RGBQUAD>& palette, Bytes& target)
{
    FeatureMask mask(c.features);
    const Size& s = c.size;
    switch (c.kind) {
    case kSamples:
        return img_ResizeImage(source.data(), s.sw, s.sh, l.sourceStride, target.data(), s.tw, s.th, l.targetStride,
                               c.channels, c.mode, c.type | c.flags);
    case kOneBit:
        return img_ResizeImage1(source.data(), s.sw, s.sh, l.sourceStride, target.data(), s.tw, s.th,
                                l.targetStride, 128, c.mode, c.flags);
    case kGray:
        return img_ResizeImage1To8Gray(source.data(), s.sw, s.sh, l.sourceStride, target.data(), s.tw, s.th,
                                       l.targetStride, c.mode, c.flags);
    case kPalette:
        return img_ResizeImage8(source.data(), s.sw, s.sh, l.sourceStride, target.data(), s.tw, s.th,
                                l.targetStride, palette.data(), c.colours, c.mode, c.flags);
    }
    return FALSE;
}

std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    const std::vector<Size> up = {{1, 1, 3, 3}, {2, 2, 4, 4}, {4, 4, 9, 7}, {3, 2, 8, 5}, {1, 6, 4, 9}, {5, 1, 11, 2}};
    const std::vector<Size> down = {{5, 4, 2, 2},   {7, 5, 3, 2}, {13, 11, 6, 5}, {40, 20, 10, 10}, {30, 30, 20, 20},
                                    {6, 1, 2, 1},   {9, 9, 1, 1}, {17, 13, 5, 4}, {8, 9, 3, 9}};
    const std::vector<Size> same = {{13, 11, 13, 11}, {1, 1, 1, 1}};
    auto add = [&](Case c) {
        const Size& s = c.size;
        c.name = std::string(KindName(c.kind)) + "/" + TypeName(c.type) + "/" + std::to_string(c.channels) + "ch/mode" +
                 std::to_string(c.mode) + "/" + std::to_string(s.sw) + "x" + std::to_string(s.sh) + "-" +
                 std::to_string(s.tw) + "x" + std::to_string(s.th) + "/pad" + std::to_string(c.sourcePad) + "," +
                 std::to_string(c.targetPad) + "/flags" + std::to_string(c.flags) +
                 (!(c.features & ISCpuSSE3) ? "/noSIMD" : !(c.features & ISCpuAVX2) ? "/noAVX2" : "") +
                 (c.kind == kPalette ? "/colours" + std::to_string(c.colours) : "");
        cases.push_back(c);
    };
    // Every size, with a few paddings; equal sizes once with equal strides (a copy)
    // and once with different ones (the resizer's own arithmetic).
    auto forSizes = [&](Case c, bool enlarging, auto&& more) {
        std::vector<Size> sizes = down;
        if (enlarging)
            sizes.insert(sizes.end(), up.begin(), up.end());
        UINT n = 0;
        for (const Size& s : sizes) {
            c.size = s;
            c.sourcePad = n % 3;
            c.targetPad = (n + 1) % 2;
            ++n;
            more(c);
        }
        for (const Size& s : same) {
            c.size = s;
            c.sourcePad = c.targetPad = 1;
            more(c);
            c.sourcePad = 0;
            c.targetPad = 2;
            more(c);
        }
    };

    for (UINT type : {0u, kISSamples16, kISSamplesFloat, kISSamplesDouble})
        for (UINT channels = 1; channels <= 4; ++channels)
            for (int mode = kISResizeDecimate; mode <= kISResizeNearest; ++mode) {
                const bool integral = type == 0 || type == kISSamples16;
                if (mode == kISResizeDecimate && !integral)
                    continue;
                Case c;
                c.type = type;
                c.channels = channels;
                c.mode = mode;
                forSizes(c, mode >= kISResizeBilinear, [&](Case v) {
                    add(v);
                    // The scalar path, and the SSE3 kernels where AVX2 ones would run.
                    if (type == 0 && mode == kISResizeBicubic)
                        for (DWORD without : {ISCpuSSE3 | ISCpuAVX2, static_cast<DWORD>(ISCpuAVX2)}) {
                            v.features = Without(without);
                            add(v);
                        }
                });
            }

    Case oneBit;
    oneBit.kind = kOneBit;
    forSizes(oneBit, true, add);
    for (Size s : {Size{16, 3, 8, 3}, Size{9, 2, 23, 5}, Size{20, 4, 7, 3}, Size{8, 8, 16, 16}}) {
        oneBit.size = s;
        add(oneBit);
    }
    for (UINT flags : {0u, 1u}) {
        Case gray;
        gray.kind = kGray;
        gray.flags = flags;
        forSizes(gray, true, add);
    }
    for (int mode : {kISResizeBilinear, kISResizeNearest}) {
        Case palette;
        palette.kind = kPalette;
        palette.mode = mode;
        UINT n = 0;
        forSizes(palette, true, [&](Case v) {
            v.colours = std::vector<UINT>{256, 16, 300, 2}[n++ % 4];
            add(v);
        });
    }

    // 20 target rows stay on the calling thread, 21 are cut into 4 row bands (the
    // bicubic resizer cuts 21 columns), unless the flag keeps them there.
    const struct {
        Kind kind;
        UINT type, channels;
        int mode;
        UINT sw, sh, tw;
    } pooled[] = {
        {kSamples, 0, 3, kISResizeBilinear, 24, 30, 17},
        {kSamples, kISSamples16, 4, kISResizeDecimate, 50, 45, 23},
        {kSamples, 0, 1, kISResizeDecimate, 50, 45, 23},
        {kSamples, kISSamplesDouble, 2, kISResizeDecimateEx, 46, 42, 23},
        {kSamples, 0, 3, kISResizeDecimateEx, 50, 45, 23},
        {kSamples, kISSamplesFloat, 1, kISResizeNearest, 30, 25, 45},
        {kSamples, 0, 3, kISResizeBicubic, 15, 10, 9},
        {kOneBit, 0, 1, kISResizeBilinear, 30, 25, 45},
    };
    for (const auto& p : pooled)
        for (UINT rows : {20u, 21u})
            for (UINT flags : {0u, static_cast<UINT>(kISNoThreadsFlag)}) {
                Case c;
                c.kind = p.kind;
                c.type = p.type;
                c.channels = p.channels;
                c.mode = p.mode;
                c.size = {p.sw, p.sh, p.tw, rows};
                c.flags = flags;
                c.targetPad = 1;
                add(c);
            }
    // 8-bit bicubic rows long enough for the SIMD kernels' full vector widths and whole
    // 16-byte pixel loads, enlarged and reduced, on the calling thread and in row bands.
    for (UINT channels : {1u, 3u, 4u})
        for (Size s : {Size{37, 23, 83, 61}, Size{83, 61, 37, 23}, Size{64, 9, 141, 40}})
            for (UINT flags : {0u, static_cast<UINT>(kISNoThreadsFlag)})
                for (DWORD features : {DWORD{0xFFFFFFFFu}, Without(ISCpuAVX2)}) {
                    Case c;
                    c.channels = channels;
                    c.mode = kISResizeBicubic;
                    c.size = s;
                    c.sourcePad = channels == 3 ? 0 : 1;
                    c.targetPad = 2;
                    c.flags = flags;
                    c.features = features;
                    add(c);
                }
    // A target tall enough for the most row bands the SIMD kernels are cut into: four for
    // each worker of the pool, the last band longer than the others.
    for (DWORD features : {DWORD{0xFFFFFFFFu}, Without(ISCpuAVX2)}) {
        Case c;
        c.channels = 4;
        c.mode = kISResizeBicubic;
        c.size = {60, 40, 70, 300};
        c.targetPad = 2;
        c.features = features;
        add(c);
    }
    for (UINT columns : {20u, 21u})
        for (UINT flags : {0u, static_cast<UINT>(kISNoThreadsFlag)})
            for (DWORD features : {DWORD{0xFFFFFFFFu}, Without(ISCpuSSE3 | ISCpuAVX2)}) {
                Case c;
                c.type = features == 0xFFFFFFFFu ? 0 : kISSamples16;
                c.channels = 3;
                c.mode = kISResizeBicubic;
                c.size = {15, 10, columns, 23};
                c.flags = flags;
                c.features = features;
                add(c);
            }
    return cases;
}

TEST(ResizeReference, EveryResizerMatchesThePythonModel)
{
    const std::vector<Case> cases = AllCases();
    std::string manifest = "slices=" + std::to_string(ISGetSliceCount()) + " pool=1\n";
    Bytes inputs;
    std::vector<Bytes> targets;
    unsigned seed = 1;
    for (const Case& c : cases) {
        const Layout l = LayoutOf(c);
        const Bytes source = SourceOf(c, l, seed++);
        const std::vector<RGBQUAD> palette = PaletteOf(c, seed++);
        Bytes target(l.targetBytes, 0xCD);
        EXPECT_TRUE(Resize(c, l, source, palette, target)) << c.name << ": error " << img_LastError();
        EXPECT_EQ(0, img_LastError()) << c.name;

        const bool sse3 = ISHasFeatures(ISCpuSSE2 | ISCpuSSE3) && (c.features & ISCpuSSE3);
        const bool avx2 = ISHasFeatures(ISCpuAVX2) && (c.features & ISCpuAVX2);
        manifest += "name=" + c.name + " kind=" + KindName(c.kind) + " type=" + TypeName(c.type) +
                    " channels=" + std::to_string(c.channels) + " mode=" + std::to_string(c.mode) +
                    " sw=" + std::to_string(c.size.sw) + " sh=" + std::to_string(c.size.sh) +
                    " ss=" + std::to_string(l.sourceStride) + " tw=" + std::to_string(c.size.tw) +
                    " th=" + std::to_string(c.size.th) + " ts=" + std::to_string(l.targetStride) +
                    " flags=" + std::to_string(c.flags) + " sse3=" + (sse3 ? "1" : "0") + " avx2=" + (avx2 ? "1" : "0") +
                    " at=" + std::to_string(inputs.size()) + " size=" + std::to_string(source.size());
        inputs.insert(inputs.end(), source.begin(), source.end());
        if (c.kind == kPalette) {
            manifest += " colours=" + std::to_string(c.colours) + " palette=" + std::to_string(inputs.size());
            const auto* entries = reinterpret_cast<const BYTE*>(palette.data());
            inputs.insert(inputs.end(), entries, entries + 4 * palette.size());
        }
        manifest += "\n";
        targets.push_back(std::move(target));
    }

    const ReferenceRun model = RunReferenceModel(
        "ResizeReference.py", {{"manifest.txt", Bytes(manifest.begin(), manifest.end())}, {"inputs.bin", inputs}},
        "expected.bin");
    ASSERT_EQ(0, model.exitCode) << model.output;
    EXPECT_EQ("cases: " + std::to_string(cases.size()) + "\n", model.output);

    size_t at = 0;
    int failures = 0;
    for (size_t n = 0; n < cases.size() && failures < 20; ++n) {
        const Case& c = cases[n];
        const Layout l = LayoutOf(c);
        const Bytes& target = targets[n];
        const bool copied = Copied(c, l);
        const size_t stride = l.targetBytes / c.size.th;
        for (UINT y = 0; y < c.size.th; ++y, at += l.targetRowBytes) {
            const BYTE* row = &target[y * stride];
            ASSERT_LE(at + l.targetRowBytes, model.result.size()) << c.name;
            const BYTE* expected = &model.result[at];
            if (std::memcmp(row, expected, l.targetRowBytes) != 0) {
                size_t i = 0;
                while (row[i] == expected[i])
                    ++i;
                ADD_FAILURE() << c.name << ": row " << y << " byte " << i << " is " << int(row[i]) << ", the model says "
                              << int(expected[i]);
                ++failures;
            }
            if (!copied && stride > l.targetRowBytes &&
                Bytes(row + l.targetRowBytes, row + stride) != Bytes(stride - l.targetRowBytes, 0xCD)) {
                ADD_FAILURE() << c.name << ": row " << y << "'s padding was written";
                ++failures;
            }
        }
    }
    EXPECT_EQ(at, model.result.size());
}

} // namespace
