// The img_ entries of the PCX reader.
#include "imaging/ImgApi.h"

#include "imaging/readers/PcxReader.h"
#include "imaging/readers/ReaderEntry.h"

using namespace VevArevoz;

BOOL img_GetPCXDims(CISIO* source, int* width, int* height, int* bits, ISResolution* resolution, DWORD)
{
    static const char name[] = "img_GetPCXDims";
    if (!ISReaderMayRead(source, name))
        return FALSE;
    return ISRunReader<CISPCXReader>(
        name, [&](CISPCXReader& reader) { return reader.GetDims(source, width, height, bits, resolution); });
}

BOOL img_GetPCXPalette(CISIO* source, UINT* colourCount, RGBQUAD* palette, DWORD)
{
    static const char name[] = "img_GetPCXPalette";
    if (!ISReaderMayRead(source, name))
        return FALSE;
    return ISRunReader<CISPCXReader>(
        name, [&](CISPCXReader& reader) { return reader.GetPalette(source, colourCount, palette); });
}

BYTE* img_ReadPCX(CISIO* source, int* width, int* height, UINT depth, RGBQUAD* palette, DWORD flags)
{
    static const char name[] = "img_ReadPCX";
    if (!ISReaderMayRead(source, name))
        return nullptr;
    return ISRunReader<CISPCXReader>(
        name, [&](CISPCXReader& reader) { return reader.Read(source, width, height, depth, palette, flags); });
}
