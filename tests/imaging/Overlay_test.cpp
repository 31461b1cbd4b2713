// Placement, bands, engines and failures of the overlays; the per-pixel formulas are
// checked against the model in OverlayBlend_test.cpp.
#include "imaging/composite/ImgOverlay.h"

#include "imaging/composite/SIMDLogicalBufBlend.h"
#include "imaging/composite/SIMDLogicalBufBlendAVX.h"

#include "tests/imaging/FeatureMask.h"
#include "tests/imaging/ProgressScope.h"
#include "tests/imaging/TestBytes.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <vector>

using namespace VevArevoz;

namespace {

template <typename T>
std::vector<T> Ramp(size_t count, int step)
{
    std::vector<T> values(count);
    for (size_t i = 0; i < count; ++i)
        values[i] = static_cast<T>((i * step) % 60000 + 1);
    return values;
}

// The target after a plain copy of the source placed at (x, y), pixel by pixel
// (bottomUp: the source's rows taken from the last).
template <typename T>
std::vector<T> Placed(std::vector<T> target, UINT tw, UINT th, UINT tStride, const std::vector<T>& source, UINT sw,
                      UINT sh, UINT sStride, UINT channels, int x, int y, bool bottomUp)
{
    for (int r = 0; r < static_cast<int>(th); ++r)
        for (int c = 0; c < static_cast<int>(tw); ++c) {
            const int sr = r - y, sc = c - x;
            if (sr < 0 || sc < 0 || sr >= static_cast<int>(sh) || sc >= static_cast<int>(sw))
                continue;
            const int row = bottomUp ? static_cast<int>(sh) - 1 - sr : sr;
            for (UINT k = 0; k < channels; ++k)
                target[r * tStride + c * channels + k] = source[row * sStride + sc * channels + k];
        }
    return target;
}

const struct Placement {
    int x, y;
} kPlacements[] = {{0, 0}, {2, 1}, {-2, -3}, {5, 4}, {7, 0}, {0, 6}, {-5, 0}, {0, -4}, {-1, 5}, {6, -3}};

TEST(Overlay, TypedCopiesArePlacedAndClipped)
{
    const UINT tw = 7, th = 6, channels = 3, tStride = tw * channels + 2;
    const UINT sw = 5, sh = 4, sStride = sw * channels + 1;
    const std::vector<WORD> source = Ramp<WORD>(sStride * sh, 7);
    const std::vector<WORD> before = Ramp<WORD>(tStride * th, 13);
    const std::vector<float> sourceF(source.begin(), source.end()), beforeF(before.begin(), before.end());
    for (const Placement& p : kPlacements)
        for (DWORD flags : {DWORD(0), kISOverlaySourceBottomUp}) {
            const bool bottomUp = flags != 0;
            const std::vector<WORD> want = Placed(before, tw, th, tStride, source, sw, sh, sStride, channels, p.x, p.y,
                                                  bottomUp);
            std::vector<WORD> target = before;
            CISImgBufExtern<WORD> t(tw, th, channels, tStride, target.data());
            CISImgBufExternConst<WORD> s(sw, sh, channels, sStride, source.data());
            CISImgOverlay overlay;
            ASSERT_TRUE(overlay.Overlay16(t, s, p.x, p.y, 1.0, 0.0, kISBlendAlpha, flags));
            EXPECT_EQ(want, target) << p.x << "," << p.y << " flags " << flags;
            // Mode 40 copies at any opacity.
            target = before;
            ASSERT_TRUE(overlay.Overlay16(t, s, p.x, p.y, 0.25, 0.0, kISBlendCopy, flags));
            EXPECT_EQ(want, target) << "copy mode " << p.x << "," << p.y;

            // Float: the same bytes on the scalar path and on each SIMD engine.
            const std::vector<float> wantF(want.begin(), want.end());
            for (DWORD features : {DWORD(0xFFFFFFFF), Without(ISCpuAVX | ISCpuAVX2), Without(ISCpuSSE2 | ISCpuAVX)}) {
                FeatureMask mask(features);
                std::vector<float> targetF = beforeF;
                CISImgBufExtern<float> tf(tw, th, channels, tStride, targetF.data());
                CISImgBufExternConst<float> sf(sw, sh, channels, sStride, sourceF.data());
                ASSERT_TRUE(overlay.OverlayFloat(tf, sf, p.x, p.y, 1.0f, 0.0f, kISBlendAlpha, flags));
                EXPECT_EQ(0, std::memcmp(wantF.data(), targetF.data(), wantF.size() * sizeof(float)))
                    << p.x << "," << p.y << " flags " << flags << " features " << std::hex << features;
            }
        }
}

TEST(Overlay, RGBAPlacementAndOpaqueSource)
{
    const UINT tw = 6, th = 5, sw = 4, sh = 3;
    Bytes source = RandomRow(sw * sh * 4, 3);
    for (UINT i = 3; i < source.size(); i += 4)
        source[i] = 255;
    for (const Placement& p : kPlacements) {
        const Bytes before = RandomRow(tw * th * 3, 4);
        // An opaque source copies its colour.
        Bytes rgbaAsRgb;
        for (UINT i = 0; i < source.size(); ++i)
            if (i % 4 != 3)
                rgbaAsRgb.push_back(source[i]);
        const Bytes want = Placed(before, tw, th, tw * 3, rgbaAsRgb, sw, sh, sw * 3, 3, p.x, p.y, false);
        for (DWORD features : {DWORD(0xFFFFFFFF), Without(ISCpuSSSE3)}) {
            FeatureMask mask(features);
            Bytes target = before;
            CISImgBufExtern<BYTE> t(tw, th, 3, tw * 3, target.data());
            CISImgBufExternConst<BYTE> s(sw, sh, 4, sw * 4, source.data());
            CISImgOverlay overlay;
            ASSERT_TRUE(overlay.Overlay(t, s, p.x, p.y, 1.0, kISAlphaKeep, 0));
            EXPECT_EQ(want, target) << p.x << "," << p.y;
        }
    }
}

TEST(Overlay, BottomUpSourceInTheBlendPaths)
{
    // The blend paths take a bottom-up source the same way as the copy: target row 0
    // of the overlap meets the source's last row.
    const std::vector<WORD> source = {10, 20, 30, 40, 50, 60}; // 2 x 3, one sample
    std::vector<WORD> target(4, 1000);
    CISImgBufExtern<WORD> t(2, 2, 1, 2, target.data());
    CISImgBufExternConst<WORD> s(2, 3, 1, 2, source.data());
    CISImgOverlay overlay;
    ASSERT_TRUE(overlay.Overlay16(t, s, 0, 0, 1.0, 0.0, kISBlendAdd, kISOverlaySourceBottomUp));
    EXPECT_EQ((std::vector<WORD>{1050, 1060, 1030, 1040}), target);

    std::vector<float> targetF(4, 1.0f);
    const std::vector<float> sourceF = {1, 2, 3, 4, 5, 6};
    CISImgBufExtern<float> tf(2, 2, 1, 2, targetF.data());
    CISImgBufExternConst<float> sf(2, 3, 1, 2, sourceF.data());
    for (DWORD features : {DWORD(0xFFFFFFFF), Without(ISCpuSSE2 | ISCpuAVX)}) {
        FeatureMask mask(features);
        std::fill(targetF.begin(), targetF.end(), 1.0f);
        ASSERT_TRUE(overlay.OverlayFloat(tf, sf, 0, 0, 1.0f, 0.0f, kISBlendReverseSubtract, kISOverlaySourceBottomUp));
        EXPECT_EQ((std::vector<float>{4, 5, 2, 3}), targetF) << std::hex << features;
    }
}

TEST(Overlay, FloatModesOnTheSIMDEnginesCallTheirOperation)
{
    using Op = BOOL (CISSIMDLogicalBufBlend::*)(float*, const float*, UINT, double);
    const struct {
        int mode;
        Op op;
    } modes[] = {
        {kISBlendAlpha, &CISSIMDLogicalBufBlend::AlphaBlendFloat},
        {kISBlendLighten, &CISSIMDLogicalBufBlend::MaxFloat},
        {kISBlendDarken, &CISSIMDLogicalBufBlend::MinFloat},
        {kISBlendAdd, &CISSIMDLogicalBufBlend::AddFloat},
        {kISBlendSubtract, &CISSIMDLogicalBufBlend::SubtractFloat},
        {kISBlendDifference, &CISSIMDLogicalBufBlend::DifferenceFloat},
        {kISBlendReverseSubtract, &CISSIMDLogicalBufBlend::ReverseSubtractFloat},
    };
    const UINT w = 11, h = 3, channels = 2, n = w * channels;
    std::vector<float> source(n * h), before(n * h);
    for (UINT i = 0; i < n * h; ++i) {
        source[i] = static_cast<float>(i % 7) * 0.75f - 2.0f;
        before[i] = static_cast<float>(i % 5) * 1.25f - 1.0f;
    }
    for (DWORD features : {DWORD(0xFFFFFFFF), Without(ISCpuAVX | ISCpuAVX2)}) {
        FeatureMask mask(features);
        if (!ISHasFeatures(ISCpuSSE2))
            GTEST_SKIP() << "no SSE2";
        for (const auto& m : modes)
            for (float opacity : {1.0f, 0.25f, 0.0f}) {
                // What the engine OverlayFloat picks gives row by row.
                std::unique_ptr<CISSIMDLogicalBufBlend> engine;
                if (ISHasFeatures(ISCpuAVX))
                    engine = std::make_unique<CISSIMDLogicalBufBlendAVX>();
                else
                    engine = std::make_unique<CISSIMDLogicalBufBlendSSE>();
                std::vector<float> want = before;
                for (UINT r = 0; r < h; ++r)
                    ASSERT_TRUE(((*engine).*m.op)(&want[r * n], &source[r * n], n, opacity));
                std::vector<float> target = before;
                CISImgBufExtern<float> t(w, h, channels, n, target.data());
                CISImgBufExternConst<float> s(w, h, channels, n, source.data());
                CISImgOverlay overlay;
                ASSERT_TRUE(overlay.OverlayFloat(t, s, 0, 0, opacity, 0.0f, m.mode, 0));
                EXPECT_EQ(0, std::memcmp(want.data(), target.data(), want.size() * sizeof(float)))
                    << "mode " << m.mode << " opacity " << opacity << " features " << std::hex << features;
            }
    }
}

// Runs `overlay` on a target of `rows` rows with a progress callback installed and
// tells whether it ran on the calling thread: only there does the callback see the
// kernel's own row reports (a banded run reports the pool's per cent, if anything).
template <typename Run>
bool RanOnCallingThread(UINT rows, Run overlay)
{
    ProgressScope progress;
    overlay(rows);
    bool own = false;
    for (const auto& [done, total] : progress.reports)
        own = own || total == rows;
    return own;
}

TEST(Overlay, TallOverlapsRunInBandsWithTheSameResult)
{
    const UINT w = 9, channels = 3;
    for (UINT rows : {20u, 21u, 37u})
        for (DWORD flags : {DWORD(0), kISNoThreadsFlag}) {
            const bool expectCalling = rows <= 20 || flags == kISNoThreadsFlag;
            const std::vector<WORD> source = Ramp<WORD>(w * channels * rows, 11);
            const std::vector<WORD> before = Ramp<WORD>(w * channels * (rows + 2), 3);
            auto run16 = [&](std::vector<WORD>& target, DWORD f, UINT r) {
                target = before;
                CISImgBufExtern<WORD> t(w, r + 2, channels, w * channels, target.data());
                CISImgBufExternConst<WORD> s(w, r, channels, w * channels, source.data());
                CISImgOverlay overlay;
                EXPECT_TRUE(overlay.Overlay16(t, s, 1, 1, 0.5, 0.0, kISBlendMultiply, f));
            };
            std::vector<WORD> banded, single;
            EXPECT_EQ(expectCalling, RanOnCallingThread(rows, [&](UINT r) { run16(banded, flags, r); }))
                << rows << " rows, flags " << flags;
            run16(single, kISNoThreadsFlag, rows);
            EXPECT_EQ(single, banded) << rows;

            // The 8-bit, mask and SIMD float drivers cut the same way.
            const Bytes rgba = RandomRow(w * 4 * rows, rows);
            const Bytes rgbBefore = RandomRow(w * 3 * rows, 1);
            auto run8 = [&](Bytes& target, DWORD f, UINT r) {
                target = rgbBefore;
                CISImgBufExtern<BYTE> t(w, r, 3, w * 3, target.data());
                CISImgBufExternConst<BYTE> s(w, r, 4, w * 4, rgba.data());
                CISImgOverlay overlay;
                EXPECT_TRUE(overlay.Overlay(t, s, 0, 0, 0.5, 0, f));
            };
            Bytes banded8, single8;
            EXPECT_EQ(expectCalling, RanOnCallingThread(rows, [&](UINT r) { run8(banded8, flags, r); }));
            run8(single8, kISNoThreadsFlag, rows);
            EXPECT_EQ(single8, banded8) << rows;

            const Bytes bits = RandomRow(2 * rows, 5);
            const BYTE colours[8] = {0, 0, 255, 255, 255, 0, 0, 128};
            auto runMask = [&](Bytes& target, DWORD f, UINT r) {
                target = rgbBefore;
                CISImgBufExtern<BYTE> t(w, r, 3, w * 3, target.data());
                CISImgBufExternConst<BYTE> m(w, r, 1, 2, bits.data());
                CISImgOverlay overlay;
                EXPECT_TRUE(overlay.OverlayMasked(t, m, 0, 0, colours, f));
            };
            EXPECT_EQ(expectCalling, RanOnCallingThread(rows, [&](UINT r) { runMask(banded8, flags, r); }));
            runMask(single8, kISNoThreadsFlag, rows);
            EXPECT_EQ(single8, banded8) << rows;

            const std::vector<float> sourceF(source.begin(), source.end());
            const std::vector<float> beforeF(before.begin(), before.end());
            auto runF = [&](std::vector<float>& target, DWORD f, UINT r) {
                target = beforeF;
                CISImgBufExtern<float> t(w, r + 2, channels, w * channels, target.data());
                CISImgBufExternConst<float> s(w, r, channels, w * channels, sourceF.data());
                CISImgOverlay overlay;
                EXPECT_TRUE(overlay.OverlayFloat(t, s, 0, 2, 0.5f, 0.0f, kISBlendLighten, f));
            };
            std::vector<float> bandedF, singleF;
            EXPECT_EQ(expectCalling, RanOnCallingThread(rows, [&](UINT r) { runF(bandedF, flags, r); }));
            runF(singleF, kISNoThreadsFlag, rows);
            EXPECT_EQ(singleF, bandedF) << rows;
        }
}

TEST(Overlay, EmptyOverlapsChangeNothing)
{
    std::vector<WORD> target(12, 7);
    const std::vector<WORD> source(6, 9);
    CISImgBufExtern<WORD> t(4, 3, 1, 4, target.data());
    CISImgBufExternConst<WORD> s(3, 2, 1, 3, source.data());
    for (const Placement& p : {Placement{4, 0}, Placement{-3, 0}, Placement{0, 3}, Placement{0, -2},
                               Placement{100, -100}}) {
        CISImgOverlay overlay;
        EXPECT_TRUE(overlay.Overlay16(t, s, p.x, p.y, 1.0, 0.0, kISBlendAlpha, 0)) << p.x << "," << p.y;
        EXPECT_EQ(0, overlay.error);
        EXPECT_EQ(std::vector<WORD>(12, 7), target);
    }
}

TEST(Overlay, ClipRectangles)
{
    std::vector<WORD> target(6 * 4, 1);
    const std::vector<WORD> source(6 * 4, 2);
    CISImgBufExtern<WORD> t(6, 4, 1, 6, target.data());
    CISImgBufExternConst<WORD> s(6, 4, 1, 6, source.data());
    CISImgOverlayT<unsigned short> overlay(65535);
    // A clip that misses the overlap (the source at (3, 0) covers columns 3 to 5).
    RECT outside = {0, 0, 3, 4};
    EXPECT_FALSE(overlay.OverlayCore(t, s, 3, 0, 1.0, 0.0, kISBlendAlpha, 0, &outside));
    EXPECT_EQ(5, overlay.error);
    // A clip reaching past the overlap is limited to it.
    RECT clip = {2, 1, 9, 3};
    ASSERT_TRUE(overlay.OverlayCore(t, s, 3, 0, 1.0, 0.0, kISBlendAlpha, 0, &clip));
    for (UINT r = 0; r < 4; ++r)
        for (UINT c = 0; c < 6; ++c)
            EXPECT_EQ(r >= 1 && r < 3 && c >= 3 ? 2 : 1, target[r * 6 + c]) << r << "," << c;
}

TEST(Overlay, RefusedArguments)
{
    std::vector<WORD> words(16, 1);
    CISImgBufExtern<WORD> t(4, 4, 1, 4, words.data());
    CISImgBufExternConst<WORD> same(4, 4, 1, 4, words.data());
    CISImgBufExternConst<WORD> none(4, 4, 1, 4, nullptr);
    CISImgBufExternConst<WORD> twoSamples(2, 4, 2, 4, words.data() + 1);
    CISImgOverlay overlay;
    EXPECT_FALSE(overlay.Overlay16(t, same, 0, 0, 1.0, 0.0, 0, 0));
    EXPECT_EQ(5, overlay.error);
    EXPECT_FALSE(overlay.Overlay16(t, none, 0, 0, 1.0, 0.0, 0, 0));
    EXPECT_EQ(5, overlay.error);
    EXPECT_FALSE(overlay.Overlay16(t, twoSamples, 0, 0, 1.0, 0.0, 0, 0));
    EXPECT_EQ(5, overlay.error);
    std::vector<WORD> other(16, 2);
    CISImgBufExternConst<WORD> s(4, 4, 1, 4, other.data());
    EXPECT_FALSE(overlay.Overlay16(t, s, 0, 0, 1.0, 0.0, 43, 0));
    EXPECT_EQ(5, overlay.error);
    EXPECT_EQ(std::vector<WORD>(16, 1), words);
    // Opacity 0 in modes 0 and 1 changes nothing; in another mode it blends with 0.
    EXPECT_TRUE(overlay.Overlay16(t, s, 0, 0, 0.0, 0.0, 1, 0));
    EXPECT_TRUE(overlay.Overlay16(t, s, 0, 0, 0.0, 0.0, kISBlendScreen, 0));
    EXPECT_EQ(std::vector<WORD>(16, 1), words);

    // A float object must carry the float maximum.
    std::vector<float> floats(16, 1.0f), source(16, 2.0f);
    CISImgBufExtern<float> tf(4, 4, 1, 4, floats.data());
    CISImgBufExternConst<float> sf(4, 4, 1, 4, source.data());
    CISImgOverlayT<float> small(1.0f);
    EXPECT_FALSE(small.Overlay(tf, sf, 0, 0, 1.0, 0.0, 0, 0));
    EXPECT_EQ(17, small.error);
    // The SIMD kernel needs a blend object and equal pixel sizes.
    EXPECT_FALSE(overlay.OverlaySIMDFloatCore(tf, sf, 0, 0, 1.0, 0.0, 0, 0, nullptr, nullptr));
    EXPECT_EQ(5, overlay.error);
    CISSIMDLogicalBufBlendSSE blend;
    CISImgBufExternConst<float> sf2(2, 4, 2, 4, source.data());
    EXPECT_FALSE(overlay.OverlaySIMDFloatCore(tf, sf2, 0, 0, 1.0, 0.0, 0, 0, &blend, nullptr));
    EXPECT_EQ(5, overlay.error);
    EXPECT_FALSE(overlay.OverlaySIMDFloatCore(tf, sf, 0, 0, 1.0, 0.0, kISBlendMultiply, 0, &blend, nullptr));
    EXPECT_EQ(5, overlay.error);
    EXPECT_EQ(std::vector<float>(16, 1.0f), floats);

    // The 8-bit overlay: RGBA onto RGB or RGBA, opacity within [0, 1].
    Bytes rgb(12, 0), rgba(16, 255);
    CISImgBufExtern<BYTE> t8(2, 2, 3, 6, rgb.data());
    CISImgBufExternConst<BYTE> s8(2, 2, 4, 8, rgba.data());
    CISImgBufExternConst<BYTE> s8rgb(2, 2, 3, 6, rgba.data());
    EXPECT_FALSE(overlay.Overlay(t8, s8rgb, 0, 0, 1.0, 0, 0));
    EXPECT_EQ(5, overlay.error);
    EXPECT_FALSE(overlay.Overlay(t8, s8, 0, 0, 1.5, 0, 0));
    EXPECT_EQ(5, overlay.error);
    CISImgBufExtern<BYTE> t8same(2, 2, 4, 8, rgba.data());
    EXPECT_FALSE(overlay.Overlay(t8same, s8, 0, 0, 1.0, 0, 0));
    EXPECT_EQ(5, overlay.error);
    EXPECT_EQ(Bytes(12, 0), rgb);
}

TEST(Overlay, CancellingStopsAfterTheRow)
{
    std::vector<WORD> target(4 * 6, 1);
    const std::vector<WORD> source(4 * 6, 2);
    CISImgBufExtern<WORD> t(4, 6, 1, 4, target.data());
    CISImgBufExternConst<WORD> s(4, 6, 1, 4, source.data());
    ProgressScope progress(2);
    CISImgOverlay overlay;
    EXPECT_FALSE(overlay.Overlay16(t, s, 0, 0, 1.0, 0.0, kISBlendAlpha, kISNoThreadsFlag));
    EXPECT_EQ(14, overlay.error);
    EXPECT_EQ(std::vector<WORD>(12, 2), std::vector<WORD>(target.begin(), target.begin() + 12));
    EXPECT_EQ(std::vector<WORD>(12, 1), std::vector<WORD>(target.begin() + 12, target.end()));
}

} // namespace
