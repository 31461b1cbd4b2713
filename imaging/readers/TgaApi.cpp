// The img_ entries of the TGA reader.
#include "imaging/ImgApi.h"

#include "imaging/readers/ReaderEntry.h"
#include "imaging/readers/TgaReader.h"

using namespace VevArevoz;

BOOL img_GetTGADims(CISIO* source, int* width, int* height, int* bits, DWORD)
{
    static const char name[] = "img_GetTGADims";
    if (!ISReaderMayRead(source, name))
        return FALSE;
    return ISRunReader<CISTGAReader>(name,
                                     [&](CISTGAReader& reader) { return reader.GetDims(source, width, height, bits); });
}

BOOL img_GetTGAPalette(CISIO* source, UINT* colourCount, RGBQUAD* palette, DWORD)
{
    static const char name[] = "img_GetTGAPalette";
    if (!ISReaderMayRead(source, name))
        return FALSE;
    return ISRunReader<CISTGAReader>(
        name, [&](CISTGAReader& reader) { return reader.GetPalette(source, colourCount, palette); });
}

BYTE* img_ReadTGA(CISIO* source, int* width, int* height, UINT depth, RGBQUAD* palette, DWORD flags)
{
    static const char name[] = "img_ReadTGA";
    if (!ISReaderMayRead(source, name))
        return nullptr;
    return ISRunReader<CISTGAReader>(
        name, [&](CISTGAReader& reader) { return reader.Read(source, width, height, depth, palette, flags); });
}
