// The img_ entries of the WBMP reader.
#include "imaging/ImgApi.h"

#include "imaging/readers/ReaderEntry.h"
#include "imaging/readers/WbmpReader.h"

using namespace VevArevoz;

// The WBMP entries leave the nesting depth as it is: a WBMP read reports no progress.
BOOL img_GetWBMPDims(CISIO* source, int* width, int* height, DWORD)
{
    static const char name[] = "img_GetWBMPDims";
    if (!ISReaderMayRead(source, name))
        return FALSE;
    return ISRunReader<CISWBMPReader>(name,
                                      [&](CISWBMPReader& reader) { return reader.GetDims(source, width, height); });
}

BYTE* img_ReadWBMP(CISIO* source, int* width, int* height, RGBQUAD* palette, UINT depth, DWORD flags)
{
    static const char name[] = "img_ReadWBMP";
    if (!ISReaderMayRead(source, name))
        return nullptr;
    return ISRunReader<CISWBMPReader>(
        name, [&](CISWBMPReader& reader) { return reader.Read(source, width, height, palette, depth, flags); });
}
