// The img_ entries of the PNM reader.
#include "imaging/ImgApi.h"

#include "imaging/readers/PnmReader.h"
#include "imaging/readers/ReaderEntry.h"

using namespace VevArevoz;

BOOL img_GetPNMDims(CISIO* source, int* width, int* height, int* maxValue, int* format)
{
    static const char name[] = "img_GetPNMDims";
    if (!ISReaderMayRead(source, name))
        return FALSE;
    return ISRunReader<CISPNMFile>(
        name, [&](CISPNMFile& reader) { return reader.GetDims(source, width, height, maxValue, format); });
}

BYTE* img_ReadPNM(CISIO* source, int* width, int* height, UINT depth, DWORD flags)
{
    static const char name[] = "img_ReadPNM";
    if (!ISReaderMayRead(source, name))
        return nullptr;
    return ISRunReader<CISPNMFile>(
        name, [&](CISPNMFile& reader) { return reader.Read(source, width, height, depth, flags); });
}
