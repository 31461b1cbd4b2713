// Animation frames onto an RGBA canvas, 1-bit images onto 1-bit images, colours through
// a 1-bit mask onto palettised pixels, and what the mask overlays refuse.
#include "imaging/composite/ImgOverlay.h"

#include "tests/imaging/ProgressScope.h"
#include "tests/imaging/TestBytes.h"

#include <gtest/gtest.h>

#include <vector>

using namespace VevArevoz;

namespace {

std::vector<RGBQUAD> RandomPalette(unsigned seed)
{
    const Bytes bytes = RandomRow(256 * 4, seed);
    std::vector<RGBQUAD> palette(256);
    for (UINT i = 0; i < 256; ++i)
        palette[i] = {bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2], bytes[4 * i + 3]};
    return palette;
}

TEST(OverlayMask, PalettedFrameOntoCanvas)
{
    const UINT cw = 6, ch = 5, fw = 4, fh = 3;
    const std::vector<RGBQUAD> palette = RandomPalette(1);
    Bytes frame = RandomRow(fw * fh, 2);
    const int transparent = frame[5];
    const struct {
        DWORD flags;
        int x, y;
    } cases[] = {{12, 1, 1}, {8, 0, 0}, {4, 2, -1}, {4 | 16, -1, 2}, {2, 3, 3}, {2 | 4 | 16, 0, 0}, {0, -4, 0}};
    for (const auto& c : cases) {
        const Bytes before = RandomRow(cw * ch * 4, 3);
        Bytes canvas = before;
        CISImgOverlay overlay;
        ASSERT_TRUE(overlay.OverlayPalettedOnRGBA(canvas.data(), cw, ch, cw * 4, frame.data(), fw, fh, fw,
                                                  palette.data(), c.x, c.y, transparent, c.flags));
        for (int r = 0; r < static_cast<int>(ch); ++r)
            for (int col = 0; col < static_cast<int>(cw); ++col) {
                const BYTE* was = &before[(r * cw + col) * 4];
                const BYTE* now = &canvas[(r * cw + col) * 4];
                Bytes want(was, was + 4);
                const int fr = r - c.y, fc = col - c.x;
                if (fr >= 0 && fc >= 0 && fr < static_cast<int>(fh) && fc < static_cast<int>(fw)) {
                    const BYTE index = frame[fr * fw + fc];
                    const RGBQUAD& e = palette[index];
                    if ((c.flags & 4) && index == transparent) {
                        if (!(c.flags & 8))
                            want[3] = 0;
                        if (c.flags & 16)
                            want = {e.rgbRed, e.rgbGreen, e.rgbBlue, want[3]};
                    } else if (c.flags & 2) {
                        want = {e.rgbBlue, e.rgbGreen, e.rgbRed, 255};
                    } else {
                        want = {e.rgbRed, e.rgbGreen, e.rgbBlue, 255};
                    }
                }
                EXPECT_EQ(want, Bytes(now, now + 4)) << "flags " << c.flags << " at " << c.x << "," << c.y
                                                     << ": pixel " << col << "," << r;
            }
    }
    CISImgOverlay overlay;
    EXPECT_FALSE(overlay.OverlayPalettedOnRGBA(frame.data(), 2, 1, 8, frame.data(), 2, 1, 2, palette.data(), 0, 0, -1,
                                               8));
    EXPECT_EQ(5, overlay.error);
}

bool Bit(const Bytes& image, UINT stride, UINT x, UINT y)
{
    return image[y * stride + x / 8] & (0x80 >> (x % 8));
}

TEST(OverlayMask, OneBitImagesMatchTheBitModel)
{
    const UINT tw = 29, th = 6, tStride = 5; // a spare byte after each row
    const UINT sw = 19, sh = 4, sStride = 3;
    const Bytes source = RandomRow(sStride * sh, 4);
    const struct {
        int x, y;
    } places[] = {{0, 0}, {8, 1}, {-8, 0}, {3, 2}, {-3, -1}, {16, 3}, {12, -2}, {29, 0}, {-19, 0}};
    for (const auto& p : places)
        for (DWORD flags : {0u, 1u, 3u, 8u, 9u, 11u}) {
            const Bytes before = RandomRow(tStride * th, p.x * 10 + p.y + 100);
            Bytes target = before;
            CISImgOverlay overlay;
            ASSERT_TRUE(overlay.Overlay1Bit(target.data(), tw, th, tStride, source.data(), sw, sh, sStride, p.x, p.y,
                                            flags));
            for (int r = 0; r < static_cast<int>(th); ++r)
                for (UINT c = 0; c < tStride * 8; ++c) {
                    bool want = Bit(before, tStride, c, r);
                    const int sr = r - p.y, sc = static_cast<int>(c) - p.x;
                    if (c < tw && sr >= 0 && sc >= 0 && sr < static_cast<int>(sh) && sc < static_cast<int>(sw)) {
                        const bool s = Bit(source, sStride, sc, flags & 8 ? sh - 1 - sr : sr);
                        want = !(flags & 1) ? s : (flags & 2) ? want || s : want && s;
                    }
                    ASSERT_EQ(want, Bit(target, tStride, c, r))
                        << "at " << p.x << "," << p.y << " flags " << flags << ": bit " << c << " row " << r;
                }
        }
}

TEST(OverlayMask, OneBitCopyKeepsTheBitsAroundIt)
{
    // An all-zero source 10 wide at x = 3 onto set bits: bits 3 to 12 clear, the rest set.
    Bytes target = {0xFF, 0xFF, 0xFF};
    const Bytes zeros = {0, 0};
    CISImgOverlay overlay;
    ASSERT_TRUE(overlay.Overlay1Bit(target.data(), 24, 1, 3, zeros.data(), 10, 1, 2, 3, 0, 0));
    EXPECT_EQ((Bytes{0xE0, 0x07, 0xFF}), target);
    // Transparent bits: ones under AND and zeros under OR change nothing.
    const Bytes ones = {0xFF, 0xFF};
    ASSERT_TRUE(overlay.Overlay1Bit(target.data(), 24, 1, 3, ones.data(), 10, 1, 2, 3, 0, 1));
    ASSERT_TRUE(overlay.Overlay1Bit(target.data(), 24, 1, 3, zeros.data(), 10, 1, 2, 3, 0, 3));
    EXPECT_EQ((Bytes{0xE0, 0x07, 0xFF}), target);
    EXPECT_FALSE(overlay.Overlay1Bit(target.data(), 24, 1, 3, target.data(), 10, 1, 2, 3, 0, 0));
    EXPECT_EQ(5, overlay.error);
}

TEST(OverlayMask, TwoColoursOntoPalettisedPixels)
{
    std::vector<RGBQUAD> palette = RandomPalette(7);
    // Entry 9 holds exactly what entry 3 mixed half with colour entry 1 gives.
    palette[3] = {100, 50, 200, 0};
    const BYTE colours[8] = {0, 0, 0, 0, 200, 150, 0, 128};
    const auto mix = [](int d, int v) { return static_cast<BYTE>((v * 128 + d * 127) / 255); };
    palette[9] = {mix(100, 200), mix(50, 150), mix(200, 0), 0};
    const Bytes maskBits = {0x40}; // 8 pixels: only pixel 1 selects entry 1
    Bytes target = {3, 3, 3, 3, 7, 7, 7, 7};
    CISImgOverlay overlay;
    ASSERT_TRUE(overlay.OverlayMask1BitPaletted(target.data(), 8, 1, 8, maskBits.data(), 8, 1, 1, 0, 0, 256,
                                                palette.data(), colours));
    // Entry 0 of the table has opacity 0: those pixels keep their colour.
    EXPECT_EQ((Bytes{3, 9, 3, 3, 7, 7, 7, 7}), target);

    // Indices past a short palette stand for black; the match is among its entries.
    Bytes dark = {200};
    const BYTE opaque[8] = {10, 10, 10, 255, 0, 0, 0, 0};
    const Bytes none = {0x00};
    ASSERT_TRUE(overlay.OverlayMask1BitPaletted(dark.data(), 1, 1, 1, none.data(), 1, 1, 1, 0, 0, 4,
                                                palette.data(), opaque));
    EXPECT_LT(dark[0], 4);
    EXPECT_FALSE(overlay.OverlayMask1BitPaletted(dark.data(), 1, 1, 1, dark.data(), 1, 1, 1, 0, 0, 4, palette.data(),
                                                 opaque));
    EXPECT_EQ(5, overlay.error);
}

TEST(OverlayMask, RefusedAndCancelled)
{
    Bytes gray(16, 0);
    const Bytes bits(4, 0xFF);
    const BYTE colours[8] = {};
    CISImgBufExtern<BYTE> oneSample(4, 4, 1, 4, gray.data());
    CISImgBufExternConst<BYTE> mask(4, 4, 1, 1, bits.data());
    CISImgOverlay overlay;
    EXPECT_FALSE(overlay.OverlayMasked(oneSample, mask, 0, 0, colours, 0));
    EXPECT_EQ(5, overlay.error);
    CISImgBufExtern<BYTE> rgb(2, 2, 3, 6, gray.data());
    EXPECT_FALSE(overlay.OverlayMasked(rgb, mask, 0, 0, nullptr, 0));
    EXPECT_EQ(5, overlay.error);
    EXPECT_FALSE(overlay.BlendColorThroughMask(nullptr, 4, 4, 1, 4, bits.data(), 4, 4, 1, 0, 0, 0, 0));
    EXPECT_EQ(5, overlay.error);
    EXPECT_FALSE(overlay.BlendColorMaskRGBA(gray.data(), 2, 2, 8, gray.data(), 2, 2, 8, 0, 0, 0, 0));
    EXPECT_EQ(5, overlay.error);

    const Bytes full(16, 255);
    ProgressScope progress(1);
    EXPECT_FALSE(overlay.BlendColorThroughMask(gray.data(), 4, 4, 1, 4, full.data(), 4, 4, 4, 0x77, 0, 0, 0));
    EXPECT_EQ(14, overlay.error);
    EXPECT_EQ(Bytes(8, 0x77), Bytes(gray.begin(), gray.begin() + 8));
    EXPECT_EQ(Bytes(8, 0), Bytes(gray.begin() + 8, gray.end()));
}

} // namespace
