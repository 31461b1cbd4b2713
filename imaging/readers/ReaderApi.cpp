// The img_ entries of the format readers, the detector and the generic reader.
#include "imaging/ImgApi.h"

#include "imaging/Errors.h"
#include "imaging/base/ThreadState.h"
#include "imaging/io/DataSource.h"
#include "imaging/readers/BmpReader.h"
#include "imaging/readers/FileType.h"
#include "imaging/readers/GenericReader.h"
#include "imaging/readers/JpegReader.h"
#include "imaging/readers/PngReader.h"
#include "imaging/readers/ReaderEntry.h"

using namespace VevArevoz;


BOOL img_GetBMPDims(CISIO* source, int* width, int* height, int* bitCount, ISResolution* resolution, DWORD)
{
    static const char name[] = "img_GetBMPDims";
    if (!ISReaderMayRead(source, name))
        return FALSE;
    return ISRunReader<CISBMPReader>(name, [&](CISBMPReader& reader) {
        return reader.GetDims(source, width, height, bitCount, resolution);
    });
}

BOOL img_GetBMPPalette(CISIO* source, UINT* colourCount, RGBQUAD* palette, DWORD)
{
    static const char name[] = "img_GetBMPPalette";
    if (!ISReaderMayRead(source, name))
        return FALSE;
    return ISRunReader<CISBMPReader>(name,
                             [&](CISBMPReader& reader) { return reader.GetPalette(source, colourCount, palette); });
}

BYTE* img_ReadBMP(CISIO* source, int* width, int* height, UINT depth, RGBQUAD* palette, DWORD flags)
{
    static const char name[] = "img_ReadBMP";
    if (!ISReaderMayRead(source, name))
        return nullptr;
    return ISRunReader<CISBMPReader>(
        name, [&](CISBMPReader& reader) { return reader.Read(source, width, height, depth, palette, flags); });
}

BOOL img_GetJPGDims(CISIO* source, int* width, int* height, int* bitsPerPixel, int* colourSpace, int* fileFlags,
                    ISResolution* resolution, DWORD)
{
    static const char name[] = "img_GetJPGDims";
    if (!ISReaderMayRead(source, name))
        return FALSE;
    return ISRunReader<CISJPGReader>(name, [&](CISJPGReader& reader) {
        return reader.GetDims(source, width, height, bitsPerPixel, colourSpace, fileFlags, resolution);
    });
}

BYTE* img_ReadJPG(CISIO* source, int* width, int* height, UINT depth, DWORD flags)
{
    static const char name[] = "img_ReadJPG";
    if (!ISReaderMayRead(source, name))
        return nullptr;
    return ISRunReader<CISJPGReader>(name,
                             [&](CISJPGReader& reader) { return reader.Read(source, width, height, depth, flags); });
}

void img_SetJPGDCTScaleFactors(int numerator, int denominator)
{
    CISThreadState* state = ISThreadStates().GetThreadState();
    if (!state)
        return;
    state->jpegScaleNumerator = numerator;
    state->jpegScaleDenominator = denominator;
    ISReportError(ISErrNone, "img_SetJPGDCTScaleFactors");
}

BOOL img_GetPNGDims(CISIO* source, int* width, int* height, int* bitDepth, int* colourType, int* interlace,
                    int* transparentIndex, int* transparentRed, int* transparentGreen, int* transparentBlue,
                    int* transparentGray, ISResolution* resolution, DWORD)
{
    static const char name[] = "img_GetPNGDims";
    if (!ISReaderMayRead(source, name))
        return FALSE;
    if (!width || !height || !bitDepth || !colourType || !interlace || !transparentRed || !transparentGreen ||
        !transparentBlue || !transparentGray) {
        ISReportError(ISErrBadParam, name);
        return FALSE;
    }
    ISPNGInfo info;
    const BOOL read = ISRunReader<CISPNGReader>(name, [&](CISPNGReader& reader) { return reader.GetInfo(source, info); });
    *width = static_cast<int>(info.width);
    *height = static_cast<int>(info.height);
    *bitDepth = info.bitDepth;
    *colourType = info.colourType;
    *interlace = info.interlace;
    if (transparentIndex)
        *transparentIndex = info.transparentIndex;
    *transparentRed = info.transparentRed;
    *transparentGreen = info.transparentGreen;
    *transparentBlue = info.transparentBlue;
    *transparentGray = info.transparentGray;
    if (resolution)
        *resolution = info.resolution;
    return read;
}

BOOL img_GetPNGPalette(CISIO* source, UINT* colourCount, RGBQUAD* palette, DWORD)
{
    static const char name[] = "img_GetPNGPalette";
    if (!ISReaderMayRead(source, name))
        return FALSE;
    if (!colourCount || !palette) {
        ISReportError(ISErrBadParam, name);
        return FALSE;
    }
    ISPNGInfo info;
    const BOOL read = ISRunReader<CISPNGReader>(name, [&](CISPNGReader& reader) { return reader.GetInfo(source, info); });
    *colourCount = info.colourCount;
    for (int i = 0; i < 256; ++i)
        palette[i] = info.palette[i];
    return read;
}

BYTE* img_ReadPNG(CISIO* source, int* width, int* height, UINT depth, RGBQUAD* palette, DWORD flags)
{
    static const char name[] = "img_ReadPNG";
    if (!ISReaderMayRead(source, name))
        return nullptr;
    return ISRunReader<CISPNGReader>(name, [&](CISPNGReader& reader) -> BYTE* {
        if (flags & kISPNGDIB)
            return reader.ReadDIB(source, width, height, flags);
        switch (depth) {
        case 1:
        case 8:
        case 24:
            return reader.ReadPixels(source, width, height, depth, palette, flags, false);
        case 16:
            if (flags & kISPNGGray16)
                return reader.ReadPixels(source, width, height, 16, palette, flags, true);
            return reader.ReadGrayAlpha(source, width, height, flags);
        case 48:
            return reader.ReadPixels(source, width, height, 48, palette, flags, true);
        case 32:
        case 64:
            return reader.ReadRGBA(source, width, height, depth, flags);
        default:
            reader.error = ISErrBadParam;
            return nullptr;
        }
    });
}

int img_GuessFileType(CISIO* source)
{
    static const char name[] = "img_GuessFileType";
    if (!ISThreadStates().GetThreadState())
        return 0;
    if (!source) {
        ISReportError(ISErrBadParam, name);
        return 0;
    }
    // A source that cannot be read is not recognised; that is not recorded.
    ISReportError(ISErrNone, name);
    int error = 0;
    return ISSniffFileType(source, error);
}

BYTE* img_ReadImage(CISIO* source, int* width, int* height, int mode, DWORD flags)
{
    static const char name[] = "img_ReadImage";
    if (!ISThreadStates().GetThreadState())
        return nullptr;
    ISReportError(ISErrNone, name);
    if ((mode == 0 || mode == 1) && width && height)
        *width = *height = 0;
    CISGenericReadBase reader;
    if (flags & 1)
        reader.jpegOrientation = 0;
    BYTE* pixels = nullptr;
    switch (mode) {
    case 1:
        pixels = reader.ReadImageRGBA(source, width, height);
        break;
    case 2:
        pixels = reader.ReadImageDIB(source, width, height);
        break;
    case 3:
        pixels = reader.ReadImage1Bit(source, width, height);
        break;
    default:
        pixels = reader.ReadImageRGB(source, width, height);
        break;
    }
    ISReportError(reader.error, name);
    return pixels;
}
