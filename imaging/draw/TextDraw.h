// Text drawn into image buffers: CISImgText renders a line or block of text with GDI
// into an off-screen mask (1 bit per pixel, or 8-bit coverage for anti-aliased text),
// places it in a drawing rectangle by the DrawText alignment flags, clips it to the
// rectangle and paints it through the mask overlays onto 1-bit, 8-bit palette or 3-
// and 4-byte colour pixels. An error-first operation object (see ImgOp.h).
#pragma once

#include "imaging/BaseTypes.h"

#include <vector>

namespace VevArevoz {

// The font cannot be created.
constexpr int kISErrCreateFont = 18;

// Option bits of the text entries.
enum ISTextOptions : DWORD {
    kISTextBlueFirst = 0x01,   // target pixels are blue, green, red
    kISTextBottomUp = 0x02,    // the image's rows are stored bottom-up
    kISTextWide = 0x04,        // the text is UTF-16
    kISTextAlphaMask = 0x18,   // alpha handling on 4-byte pixels
    kISTextAntiAliased = 0x40, // 8-bit coverage mask (3- and 4-byte pixels only)
};

class CISImgText {
public:
    // `text` is ANSI, or UTF-16 with kISTextWide; the rectangle is in image pixels
    // (right and bottom outside); `format` holds DrawText flags. Ink 1 sets the text's
    // bits, 0 clears them.
    BOOL DrawTextOn1Bit(BYTE* image, UINT width, UINT height, UINT stride, const void* text, const char* faceName,
                        int fontHeight, int left, int top, int right, int bottom, UINT format, DWORD options,
                        int ink);
    // The palette entry `colourIndex` is mixed in and every pixel of the text box mapped
    // back to its closest entry.
    BOOL DrawTextOn8Bit(BYTE* image, UINT width, UINT height, UINT stride, const void* text, const char* faceName,
                        int fontHeight, int left, int top, int right, int bottom, UINT format, DWORD options,
                        UINT colourIndex, const RGBQUAD* palette, UINT paletteCount);
    // 3 or 4 bytes per pixel (else 5); colour: red in byte 0, green 1, blue 2, alpha 3.
    BOOL DrawTextOnRGB(BYTE* image, UINT width, UINT height, UINT bytesPerPixel, UINT stride, const void* text,
                       const char* faceName, int fontHeight, int left, int top, int right, int bottom, UINT format,
                       DWORD options, DWORD colour);

    int error = 0;

    // A rendered mask and where its top-left corner lands in the image.
    struct Mask {
        std::vector<BYTE> bytes;
        UINT width = 0;
        UINT height = 0;
        UINT stride = 0;
        bool smooth = false; // 8-bit coverage, else 1 bit per pixel
        int x = 0;
        int y = 0;
    };

private:
    struct Request {
        UINT width;
        UINT height;
        const void* text;
        int left, top, right, bottom;
        UINT format;
        DWORD options;
    };
    enum class Kind { OneBit, Palette, RGB, RGBA };

    template <typename Body>
    BOOL WithFont(const char* faceName, int fontHeight, Body body);
    // Steps shared by every kind: checks, measuring, rendering, placing and clipping.
    // False with `error` set on failure; true with an empty mask when nothing is drawn.
    bool PrepareMask(const LOGFONTA& font, const Request& request, Mask& mask);
    bool MeasureText(const LOGFONTA& font, const Request& request, RECT& textRect, int& spaceWidth);
    bool RenderMask(const LOGFONTA& font, const Request& request, int textWidth, int textHeight, int spaceWidth,
                    Mask& mask);
    // White text on black filling the selected surface of the mask's size.
    bool PaintText(HDC dc, const Request& request, const RECT& box, const Mask& mask);
    bool RenderMono(HDC dc, const Request& request, const RECT& box, Mask& mask);
    bool RenderSmooth(HDC dc, const Request& request, const RECT& box, Mask& mask);
    // Keeps the width x height part of the mask at (x, y).
    bool ClipMask(Mask& mask, UINT x, UINT y, UINT width, UINT height);
    void ScaleMask(Mask& mask, double opacity);

    BOOL Draw(Kind kind, const LOGFONTA& font, BYTE* image, UINT width, UINT height, UINT stride, const void* text,
              int left, int top, int right, int bottom, UINT format, DWORD options, DWORD ink,
              const RGBQUAD* palette, UINT paletteCount);
};

} // namespace VevArevoz
