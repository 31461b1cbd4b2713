#include "imaging/readers/FileType.h"

#include "imaging/Errors.h"
#include "imaging/io/DataSource.h"

#include <cstring>
#include <strings.h>

namespace VevArevoz {

namespace {

struct ISSignature {
    int code;
    UINT offset;
    UINT length;
    BYTE bytes[8];
};

// Tried in this order; the first match decides. The empty row never matches.
const ISSignature kSignatures[] = {
    {kISTypeBMP, 0, 2, {'B', 'M'}},
    {kISTypePAX, 0, 3, {'P', 'A', 'X'}},
    {kISTypeGIF, 0, 6, {'G', 'I', 'F', '8', '9', 'a'}},
    {kISTypeGIF, 0, 6, {'G', 'I', 'F', '8', '7', 'a'}},
    {kISTypeJPEG, 0, 4, {0xFF, 0xD8, 0xFF, 0xE0}},
    {kISTypeJPEG, 0, 3, {0xFF, 0xD8, 0xFF}},
    {kISTypePCX, 0, 2, {0x0A, 0x00}},
    {kISTypePCX, 0, 2, {0x0A, 0x02}},
    {kISTypePCX, 0, 2, {0x0A, 0x03}},
    {kISTypePCX, 0, 2, {0x0A, 0x05}},
    {kISTypeTIFF, 0, 2, {'M', 'M'}},
    {kISTypeTIFF, 0, 2, {'I', 'I'}},
    {kISTypePNG, 0, 8, {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}},
    {kISTypeWMF, 0, 5, {0x01, 0x00, 0x09, 0x00, 0x00}},
    {kISTypeWMF, 0, 4, {0xD7, 0xCD, 0xC6, 0x9A}},
    {kISTypeEMF, 40, 4, {0x20, 0x45, 0x4D, 0x46}},
    {kISTypePSD, 0, 4, {'8', 'B', 'P', 'S'}},
    {kISTypeTLAVersion1, 0, 4, {'T', 'L', 'A', 0x01}},
    {kISTypeTLA, 0, 4, {'T', 'L', 'A', 'U'}},
    {kISTypePCDOverview, 0, 7, {'P', 'C', 'D', '_', 'O', 'P', 'A'}},
    {kISTypeJPEG2000, 4, 5, {0x6A, 0x50, 0x20, 0x20, 0x0D}},
    {kISTypeJPEG2000, 0, 2, {0xFF, 0x4F}},
    {kISTypeJPEG2000At4, 4, 2, {0xFF, 0x4F}},
    {kISTypeTGA, 0, 0, {}},
    {kISTypeCompound, 0, 4, {0xD0, 0xCF, 0x11, 0xE0}},
    {kISTypePBM, 0, 2, {'P', '1'}},
    {kISTypePBM, 0, 2, {'P', '4'}},
    {kISTypePGM, 0, 2, {'P', '2'}},
    {kISTypePGM, 0, 2, {'P', '5'}},
    {kISTypePPM, 0, 2, {'P', '3'}},
    {kISTypePPM, 0, 2, {'P', '6'}},
    {kISTypeIcon, 0, 4, {0x00, 0x00, 0x01, 0x00}},
    {kISTypeIcon, 0, 4, {0x00, 0x00, 0x02, 0x00}},
};

const char kTGAFooter[] = "TRUEVISION-XFILE.";

} // namespace

int ISSniffExtension(CISIO* source)
{
    if (!source || source->kind != kISSourceFile)
        return kISTypeUnknown;
    const char* name = source->Name();
    const char* dot = name ? strrchr(name, '.') : nullptr;
    if (!dot)
        return kISTypeUnknown;
    const struct {
        const char* extension;
        int code;
    } extensions[] = {{".wbmp", kISTypeWBMP}, {".wbm", kISTypeWBMP}, {".tga", kISTypeTGA},
                      {".cals", kISTypeCALS}, {".cal", kISTypeCALS}, {".ico", kISTypeIcon}};
    for (const auto& entry : extensions)
        if (strcasecmp(dot, entry.extension) == 0)
            return entry.code;
    return kISTypeUnknown;
}

int ISSniffFileType(CISIO* source, int& error)
{
    BYTE head[44] = {};
    const DWORD got = source->Read(head, sizeof head);
    if (got == 0) {
        error = ISErrRead;
        return kISTypeUnknown;
    }
    error = ISErrNone;
    int kept = kISTypeUnknown;
    for (const ISSignature& row : kSignatures) {
        if (row.length == 0 || got < row.offset + row.length || memcmp(head + row.offset, row.bytes, row.length) != 0)
            continue;
        if (row.code != kISTypeUnknown && row.code != kISTypeWBMP && row.code != kISTypeIcon)
            return row.code;
        kept = row.code;
        break;
    }
    const int byExtension = ISSniffExtension(source);
    if (byExtension == kISTypeWBMP || byExtension == kISTypeTGA || byExtension == kISTypeCALS)
        return byExtension;
    if (byExtension == kISTypeIcon && kept == kISTypeIcon)
        return kISTypeIcon;
    if (byExtension == kISTypeUnknown) {
        char footer[18] = {};
        if (!source->Seek(-18, kISSeekEnd) || source->Read(footer, sizeof footer) == 0) {
            error = ISErrRead;
            return kISTypeUnknown;
        }
        if (memcmp(footer, kTGAFooter, 17) == 0)
            return kISTypeTGA;
    }
    if (!source->Seek(2048, kISSeekStart))
        return kISTypeUnknown;
    char pcd[3];
    if (!source->ReadExact(pcd, 3)) {
        error = ISErrRead;
        return kISTypeUnknown;
    }
    return memcmp(pcd, "PCD", 3) == 0 ? kISTypePCD : kISTypeUnknown;
}

} // namespace VevArevoz
