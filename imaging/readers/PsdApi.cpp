// The img_ entries of the PSD reader.
#include "imaging/ImgApi.h"

#include "imaging/readers/PsdReader.h"
#include "imaging/readers/ReaderEntry.h"

using namespace VevArevoz;

BOOL img_GetPSDDims(CISIO* source, int* width, int* height, int* bitsPerChannel, int* colourMode,
                    ISResolution* resolution, DWORD)
{
    static const char name[] = "img_GetPSDDims";
    if (!ISReaderMayRead(source, name))
        return FALSE;
    return ISRunReader<CISPSDReader>(name, [&](CISPSDReader& reader) {
        return reader.GetDims(source, width, height, bitsPerChannel, colourMode, resolution);
    });
}

BOOL img_GetPSDPalette(CISIO* source, UINT* colourCount, RGBQUAD* palette, DWORD)
{
    static const char name[] = "img_GetPSDPalette";
    if (!ISReaderMayRead(source, name))
        return FALSE;
    return ISRunReader<CISPSDReader>(
        name, [&](CISPSDReader& reader) { return reader.GetPalette(source, colourCount, palette); });
}

BYTE* img_ReadPSD(CISIO* source, int* width, int* height, UINT depth, RGBQUAD* palette, DWORD flags)
{
    static const char name[] = "img_ReadPSD";
    if (!ISReaderMayRead(source, name))
        return nullptr;
    return ISRunReader<CISPSDReader>(
        name, [&](CISPSDReader& reader) { return reader.Read(source, width, height, depth, palette, flags); });
}
