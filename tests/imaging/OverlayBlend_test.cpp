// The overlays' per-pixel results against an independent model of their formulas
// (BlendReference.py): tables of cases over every blend mode, alpha mode, mask flag,
// pixel layout and opacity, with the SIMD rows on and off.
#include "imaging/composite/ImgOverlay.h"

#include "tests/imaging/FeatureMask.h"
#include "tests/imaging/ReferenceModel.h"
#include "tests/imaging/ScratchFiles.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

using namespace VevArevoz;

namespace {

struct CaseHeader {
    int32_t a = 0, b = 0, c = 0, n = 0;
    double p = 0.0, q = 0.0;
};
static_assert(sizeof(CaseHeader) == 32);

void AppendHeader(Bytes& file, const CaseHeader& h)
{
    Append(file, &h, 1);
}

// The model's expected targets of every case, concatenated.
Bytes Expected(const char* kind, const Bytes& cases)
{
    const std::wstring input = ScratchFile(L"cases.bin", cases);
    return FromHex(RunReferenceModel("BlendReference.py", {kind}, input));
}

// Consumes the next `count` values of type T from the model's output.
template <typename T>
std::vector<T> Next(const Bytes& expected, size_t& at, size_t count)
{
    std::vector<T> values(count);
    if (at + count * sizeof(T) > expected.size()) {
        ADD_FAILURE() << "the model gave too little output";
        return values;
    }
    std::memcpy(values.data(), expected.data() + at, count * sizeof(T));
    at += count * sizeof(T);
    return values;
}

// Sample pairs that meet every branch of the 16-bit formulas: each edge value against
// each, then random pairs.
void Samples16(std::vector<WORD>& d, std::vector<WORD>& s)
{
    const WORD edges[] = {0, 1, 2, 100, 200, 1000, 1001, 10000, 32767, 32768, 32769, 60000, 65534, 65535};
    for (WORD a : edges)
        for (WORD b : edges) {
            d.push_back(a);
            s.push_back(b);
        }
    std::mt19937 random(5);
    for (int i = 0; i < 61; ++i) {
        d.push_back(static_cast<WORD>(random()));
        s.push_back(static_cast<WORD>(random()));
    }
}

const double kOpacities[] = {1.0, 0.5, 0.3, 0.0, 1.5, -0.25};

// The parameters worth trying with a mode.
std::vector<double> Parameters(int mode)
{
    if (mode == 9 || mode == 10 || mode == 15 || mode == 16)
        return {1000.0, 100.9, 40000.0};
    if (mode == 13)
        return {0.5, 2.0};
    return {0.0};
}

TEST(OverlayBlend, SixteenBitModesMatchTheModel)
{
    std::vector<WORD> d, s;
    Samples16(d, s);
    const UINT n = static_cast<UINT>(d.size());
    Bytes cases;
    for (int mode = 0; mode <= 42; ++mode)
        for (double opacity : kOpacities)
            for (double parameter : Parameters(mode)) {
                AppendHeader(cases, {mode, 0, 0, static_cast<int32_t>(n), opacity, parameter});
                Append(cases, d);
                Append(cases, s);
            }
    const Bytes expected = Expected("typed16", cases);
    // The bitwise modes at full opacity run on the AVX or SSE byte operations, or
    // sample by sample.
    for (DWORD features : {DWORD(0xFFFFFFFF), Without(ISCpuAVX2), Without(ISCpuSSE2 | ISCpuAVX2)}) {
        FeatureMask mask(features);
        size_t at = 0;
        for (int mode = 0; mode <= 42; ++mode)
            for (double opacity : kOpacities)
                for (double parameter : Parameters(mode)) {
                    std::vector<WORD> target = d;
                    CISImgBufExtern<WORD> t(n, 1, 1, n, target.data());
                    CISImgBufExternConst<WORD> src(n, 1, 1, n, s.data());
                    CISImgOverlay overlay;
                    ASSERT_TRUE(overlay.Overlay16(t, src, 0, 0, opacity, parameter, mode, 0)) << mode;
                    const std::vector<WORD> want = Next<WORD>(expected, at, n);
                    for (UINT i = 0; i < n; ++i)
                        ASSERT_EQ(want[i], target[i])
                            << "mode " << mode << " opacity " << opacity << " parameter " << parameter << ": d=" << d[i]
                            << " s=" << s[i] << " features " << std::hex << features;
                }
        EXPECT_EQ(expected.size(), at);
    }
}

bool IsFloatMode(int mode)
{
    return mode <= 1 || (mode >= 5 && mode <= 13) || mode == 15 || mode == 16 || mode >= 39;
}

TEST(OverlayBlend, FloatModesMatchTheModelOnTheScalarPath)
{
    std::vector<float> d = {0.0f, -0.0f, 1.0f, 0.5f, 2.0f, 9.0f, 0.75f, 1000.5f, -3.0f, 2.0f, 0.0f};
    std::vector<float> s = {0.0f, 1.0f, 0.0f, 0.5f, 9.0f, 2.0f, 0.5f, 1000.0f, 4.0f, 0.0f, -2.0f};
    std::mt19937 random(9);
    std::uniform_real_distribution<float> values(-4.0f, 4.0f);
    while (d.size() < 53) {
        d.push_back(values(random));
        s.push_back(values(random));
    }
    const UINT n = static_cast<UINT>(d.size());
    Bytes cases;
    for (int mode = 0; mode <= 42; ++mode)
        if (IsFloatMode(mode))
            for (double opacity : kOpacities)
                for (double parameter : Parameters(mode)) {
                    AppendHeader(cases, {mode, 0, 0, static_cast<int32_t>(n), opacity, parameter});
                    Append(cases, d);
                    Append(cases, s);
                }
    const Bytes expected = Expected("typedfloat", cases);
    size_t at = 0;
    FeatureMask noSimd(Without(ISCpuSSE2 | ISCpuAVX | ISCpuAVX2));
    for (int mode = 0; mode <= 42; ++mode) {
        if (!IsFloatMode(mode)) {
            // No float form: refused before any sample changes.
            std::vector<float> target = d;
            CISImgBufExtern<float> t(n, 1, 1, n, target.data());
            CISImgBufExternConst<float> src(n, 1, 1, n, s.data());
            CISImgOverlay overlay;
            EXPECT_FALSE(overlay.OverlayFloat(t, src, 0, 0, 0.5f, 0.0f, mode, 0)) << mode;
            EXPECT_EQ(5, overlay.error) << mode;
            EXPECT_EQ(0, std::memcmp(d.data(), target.data(), n * sizeof(float))) << mode;
            continue;
        }
        for (double opacity : kOpacities)
            for (double parameter : Parameters(mode)) {
                const std::vector<float> want = Next<float>(expected, at, n);
                // The typed object directly (double opacity), and OverlayFloat without
                // the SIMD extensions (float opacity; every opacity here is a float).
                for (int way = 0; way < 2; ++way) {
                    std::vector<float> target = d;
                    CISImgBufExtern<float> t(n, 1, 1, n, target.data());
                    CISImgBufExternConst<float> src(n, 1, 1, n, s.data());
                    if (way == 0) {
                        CISImgOverlayT<float> overlay(FLT_MAX);
                        ASSERT_TRUE(overlay.Overlay(t, src, 0, 0, opacity, parameter, mode, 0)) << mode;
                    } else {
                        CISImgOverlay overlay;
                        ASSERT_TRUE(overlay.OverlayFloat(t, src, 0, 0, static_cast<float>(opacity),
                                                         static_cast<float>(parameter), mode, 0))
                            << mode;
                    }
                    for (UINT i = 0; i < n; ++i)
                        ASSERT_EQ(0, std::memcmp(&want[i], &target[i], sizeof(float)))
                            << "mode " << mode << " opacity " << opacity << " parameter " << parameter << " way "
                            << way << ": d=" << d[i] << " s=" << s[i] << " want " << want[i] << " got " << target[i];
                }
            }
    }
    EXPECT_EQ(expected.size(), at);
}

// Random pixels whose alphas include the ends and the middle.
Bytes PixelsWithAlphas(UINT count, UINT channels, unsigned seed)
{
    Bytes pixels = RandomRow(count * channels, seed);
    const BYTE alphas[] = {0, 255, 128, 1, 254};
    for (UINT i = 0; i < count && channels == 4; ++i)
        if (i % 3 == 0)
            pixels[i * 4 + 3] = alphas[(i / 3) % 5];
    return pixels;
}

// The SIMD row routines on, and off.
const DWORD kFeatureMasks[] = {0xFFFFFFFFu, Without(ISCpuSSSE3 | ISCpuSSE41)};

TEST(OverlayBlend, RGBAOverlayMatchesTheModel)
{
    const UINT n = 37; // two 16-pixel steps and a rest
    const Bytes source = PixelsWithAlphas(n, 4, 1);
    struct Case {
        int channels, alphaMode;
        double opacity;
    };
    std::vector<Case> table;
    for (double opacity : {1.0, 0.5, 0.3, 0.0}) {
        table.push_back({3, 0, opacity});
        for (int alphaMode = 0; alphaMode <= 6; ++alphaMode)
            table.push_back({4, alphaMode, opacity});
    }
    Bytes cases;
    for (const Case& c : table) {
        AppendHeader(cases, {c.channels, c.alphaMode, 0, static_cast<int32_t>(n), c.opacity, 0.0});
        Append(cases, PixelsWithAlphas(n, c.channels, 2));
        Append(cases, source);
    }
    const Bytes expected = Expected("overlay8", cases);
    for (DWORD features : kFeatureMasks) {
        FeatureMask mask(features);
        size_t at = 0;
        for (const Case& c : table) {
            Bytes target = PixelsWithAlphas(n, c.channels, 2);
            CISImgBufExtern<BYTE> t(n, 1, c.channels, n * c.channels, target.data());
            CISImgBufExternConst<BYTE> src(n, 1, 4, n * 4, source.data());
            CISImgOverlay overlay;
            ASSERT_TRUE(overlay.Overlay(t, src, 0, 0, c.opacity, c.alphaMode, 0));
            EXPECT_EQ(Next<BYTE>(expected, at, n * c.channels), target)
                << c.channels << " channels, alpha mode " << c.alphaMode << ", opacity " << c.opacity
                << ", features " << std::hex << features;
        }
    }
}

TEST(OverlayBlend, ColourThroughAMaskMatchesTheModel)
{
    const UINT n = 41;
    Bytes mask = RandomRow(n, 3);
    mask[0] = 0;
    mask[1] = 255;
    mask[2] = 128;
    struct Case {
        int bytesPerPixel;
        DWORD flags, colour;
    };
    std::vector<Case> table;
    for (int bpp : {1, 2, 3, 4})
        for (DWORD flags : {0u, 1u, 2u, 4u, 8u, 16u, 32u, 2u | 16u, 33u, 3u})
            for (DWORD colour : {0x80FF4010u, 0x00000000u, 0xFFFFFFFFu})
                table.push_back({bpp, flags, colour});
    Bytes cases;
    for (const Case& c : table) {
        AppendHeader(cases, {c.bytesPerPixel, static_cast<int32_t>(c.flags), static_cast<int32_t>(c.colour),
                             static_cast<int32_t>(n)});
        Append(cases, PixelsWithAlphas(n, c.bytesPerPixel, 4));
        Append(cases, mask);
    }
    const Bytes expected = Expected("maskcolor", cases);
    for (DWORD features : kFeatureMasks) {
        FeatureMask on(features);
        size_t at = 0;
        for (const Case& c : table) {
            Bytes target = PixelsWithAlphas(n, c.bytesPerPixel, 4);
            CISImgOverlay overlay;
            ASSERT_TRUE(overlay.BlendColorThroughMask(target.data(), n, 1, c.bytesPerPixel, n * c.bytesPerPixel,
                                                      mask.data(), n, 1, n, c.colour, 0, 0, c.flags));
            EXPECT_EQ(Next<BYTE>(expected, at, n * c.bytesPerPixel), target)
                << c.bytesPerPixel << " bytes, flags " << c.flags << ", colour " << std::hex << c.colour
                << ", features " << features;
        }
    }
}

TEST(OverlayBlend, ColourMaskOnRGBAMatchesTheModel)
{
    const UINT n = 23;
    Bytes mask = RandomRow(n, 6);
    mask[0] = 0;
    mask[5] = 255;
    const DWORD flagsTable[] = {0, 1, 2, 3, 8, 9, 16, 17, 2 | 8};
    Bytes cases;
    for (DWORD flags : flagsTable) {
        AppendHeader(cases, {0, static_cast<int32_t>(flags), 0x00C08040, static_cast<int32_t>(n)});
        Append(cases, PixelsWithAlphas(n, 4, 7));
        Append(cases, mask);
    }
    const Bytes expected = Expected("maskrgba", cases);
    size_t at = 0;
    for (DWORD flags : flagsTable) {
        Bytes target = PixelsWithAlphas(n, 4, 7);
        CISImgOverlay overlay;
        ASSERT_TRUE(
            overlay.BlendColorMaskRGBA(target.data(), n, 1, n * 4, mask.data(), n, 1, n, 0x00C08040, 0, 0, flags));
        EXPECT_EQ(Next<BYTE>(expected, at, n * 4), target) << "flags " << flags;
    }
}

TEST(OverlayBlend, TwoColoursThroughAOneBitMaskMatchTheModel)
{
    const UINT n = 29;
    const Bytes packed = RandomRow((n + 7) / 8, 8);
    Bytes bits(n);
    for (UINT i = 0; i < n; ++i)
        bits[i] = (packed[i / 8] >> (7 - i % 8)) & 1;
    const Bytes colours[] = {{10, 20, 30, 0, 200, 100, 50, 255}, {1, 2, 3, 128, 250, 240, 230, 77}};
    const DWORD flagsTable[] = {0, 1, 2, 6, 8, 9, 16, 17, 2 | 8 | 4};
    Bytes cases;
    for (int channels : {3, 4})
        for (const Bytes& table : colours)
            for (DWORD flags : flagsTable) {
                AppendHeader(cases, {channels, static_cast<int32_t>(flags), 0, static_cast<int32_t>(n)});
                Append(cases, table);
                Append(cases, PixelsWithAlphas(n, channels, 9));
                Append(cases, bits);
            }
    const Bytes expected = Expected("masked", cases);
    size_t at = 0;
    for (int channels : {3, 4})
        for (const Bytes& table : colours)
            for (DWORD flags : flagsTable) {
                Bytes target = PixelsWithAlphas(n, channels, 9);
                CISImgBufExtern<BYTE> t(n, 1, channels, n * channels, target.data());
                CISImgBufExternConst<BYTE> mask(n, 1, 1, static_cast<UINT>(packed.size()), packed.data());
                CISImgOverlay overlay;
                ASSERT_TRUE(overlay.OverlayMasked(t, mask, 0, 0, table.data(), flags));
                EXPECT_EQ(Next<BYTE>(expected, at, n * channels), target)
                    << channels << " channels, flags " << flags << ", table " << int(table[0]);
            }
}

} // namespace
