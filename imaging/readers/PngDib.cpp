// The PNG reader's packed-DIB result: a bottom-up DIB whose bit count follows the
// image (1, 4, 8, 24 or 32), with its colour table and the resolution of pHYs.
#include "imaging/readers/PngSession.h"

#include "imaging/base/Array.h"
#include "imaging/base/ImgBuf.h"
#include "imaging/base/ImgOp.h"
#include "imaging/base/Wipe.h"
#include "imaging/io/ReaderLayout.h"
#include "imaging/convert/RowUtils.h"
#include "imaging/dib/Dib.h"

#include <cstring>

namespace VevArevoz {

namespace {

// The DIB's bit count for the image, with the transformations that produce it.
UINT DIBBitCount(png_structp png, png_infop info)
{
    const int colourType = png_get_color_type(png, info), bitDepth = png_get_bit_depth(png, info);
    if (bitDepth == 1)
        return 1;
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        return bitDepth == 8 ? 8 : 4;
    if (colourType == PNG_COLOR_TYPE_GRAY)
        return 8;
    if (colourType == PNG_COLOR_TYPE_RGB)
        return 24;
    if (colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_expand(png);
    else
        png_set_filler(png, 255, PNG_FILLER_AFTER);
    return 32;
}

} // namespace

BYTE* CISPNGReader::ReadDIB(CISIO* source, int* width, int* height, DWORD flags)
{
    error = ISErrNone;
    if (!source || !width || !height) {
        error = ISErrBadParam;
        return nullptr;
    }
    if (flags & kISPNGPadRows) {
        error = ISErrBadParam;
        return nullptr;
    }
    return Decode(source, [&](png_structp png, png_infop info, CISOutBufAllocator& output) {
        const UINT imageWidth = png_get_image_width(png, info), imageHeight = png_get_image_height(png, info);
        const int colourType = png_get_color_type(png, info), bitDepth = png_get_bit_depth(png, info);
        const UINT bits = DIBBitCount(png, info);
        RGBQUAD palette[256];
        if (bits <= 8 && !ISPNGBuildPalette(png, info, bits, palette))
            ISPNGRefuse(ISErrBadDepthRequest);
        if (bits == 8)
            png_set_packing(png);
        if (bitDepth == 16)
            png_set_strip_16(png);
        if (!(colourType & PNG_COLOR_MASK_ALPHA))
            ISPNGSetBackground(png, info);
        else
            ISPNGRecordBackground(png, info);
        ISPNGSetGamma(png, info, flags);
        png_set_bgr(png);
        const UINT colours = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
        const uint64_t stride = ISDIBStride(imageWidth, bits);
        ISPNGCheckOutput(stride, imageHeight);
        const uint64_t pixelBytes = stride * imageHeight;
        const uint64_t blockBytes = kISDIBHeaderSize + 4ull * colours + pixelBytes;
        const int passes = ISPNGStartRows(png, info);
        // A 2-bit palette image is read as 2-bit rows and widened to the DIB's 4 bits.
        const bool widen = bits == 4 && bitDepth == 2;
        const uint64_t readBytes = (static_cast<uint64_t>(imageWidth) * (widen ? 2 : bits) + 7) / 8;
        if (png_get_rowbytes(png, info) != readBytes)
            ISPNGRefuse(ISErrUnsupported);

        CISArray<BYTE*> rows(imageHeight);
        CISScratchBytes narrow;
        if (blockBytes > kISMaxOutputBytes || rows.IsEmpty() ||
            (widen && !narrow.Resize(static_cast<UINT>(readBytes * imageHeight))) || !output.Alloc(blockBytes))
            ISPNGRefuse(ISErrNoMemory);
        BYTE* block = output.Data();
        std::memset(block, 0, static_cast<size_t>(blockBytes));
        BITMAPINFOHEADER header = ISInfoHeader(imageWidth, imageHeight, bits, pixelBytes, colours);
        png_uint_32 x = 0, y = 0;
        int unit = 0;
        if (png_get_pHYs(png, info, &x, &y, &unit)) {
            ISResolution resolution = {static_cast<double>(x), static_cast<double>(y), static_cast<unsigned>(unit)};
            ISConvertResolution(&resolution, 2, 4);
            header.biXPelsPerMeter = static_cast<LONG>(resolution.x);
            header.biYPelsPerMeter = static_cast<LONG>(resolution.y);
        }
        std::memcpy(block, &header, sizeof header);
        std::memcpy(block + kISDIBHeaderSize, palette, 4ull * colours);
        BYTE* pixels = block + kISDIBHeaderSize + 4ull * colours;
        *width = static_cast<int>(imageWidth);
        *height = static_cast<int>(imageHeight);
        for (UINT row = 0; row < imageHeight; ++row)
            rows[row] = widen ? narrow.Data() + row * readBytes : pixels + (imageHeight - 1 - row) * stride;
        ISPNGReadRows(png, rows.Data(), imageHeight, passes);
        if (widen)
            for (UINT row = 0; row < imageHeight; ++row)
                ISConvert2BitRowTo4Bit(rows[row], pixels + (imageHeight - 1 - row) * stride, 2, imageWidth);
    });
}

} // namespace VevArevoz
