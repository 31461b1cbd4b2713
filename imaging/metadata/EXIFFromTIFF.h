// The EXIF fields of a TIFF file: the page's own directory and its private Exif
// directory (reached through the EXIF Offset tag, 34665), read through libtiff's file
// access and made typed tags of IFD0 and the Exif IFD. Fields are known by a table of
// EXIF field definitions; unknown fields, wrong types and wrong counts are skipped
// with a warning in the thread's message log.
#pragma once

#include "imaging/metadata/EXIFTags.h"

#include <tiffio.h>

namespace VevArevoz {

class CISIO;

// One known field: its tag, the count it must have (kISEXIFAnyCount: any, kISEXIFSamplesCount:
// the page's SamplesPerPixel), its type and name.
constexpr int kISEXIFAnyCount = -1;
constexpr int kISEXIFSamplesCount = -2;
struct ISEXIFField {
    WORD tag;
    int count;
    WORD type;
    const char* name;
};

// The table of known fields, in ascending tag order; a tag of two types has two
// neighbouring rows.
extern const ISEXIFField kISEXIFFieldTable[];
extern const size_t kISEXIFFieldCount;

// Called for each field read: (handle, context, tag, count, values in machine order);
// 0 stops the directory.
using ISEXIFTagCallback = int (*)(TIFF* tiff, void* context, WORD tag, DWORD count, const void* values);

// Reads the classic TIFF directory at `offset` through the handle's client procedures.
// 1 when the directory was read, 0 when reading stopped (libtiff's handlers get the
// reason).
int ISReadTIFFPrivateDirectory(TIFF* tiff, uint64_t offset, const ISEXIFField* table, size_t rows,
                               ISEXIFTagCallback callback, void* context);

class ISEXIFFromTIFF {
public:
    ISEXIFFromTIFF(ISEXIFDirectory& ifd0, ISEXIFDirectory& exif) : m_ifd0(ifd0), m_exif(exif) {}

    // The page's fields into IFD0 and its Exif directory's into the Exif IFD. False only
    // when the page cannot be opened (the error is then the TIFF reader's code).
    bool Read(CISIO* source, int page);

    // The field callback: a tag of the field's class appended to the target directory.
    static int AddEXIFTag(TIFF* tiff, void* context, WORD tag, DWORD count, const void* values);

    int error = 0;

private:
    ISEXIFDirectory& m_ifd0;
    ISEXIFDirectory& m_exif;
    ISEXIFDirectory* m_target = nullptr;
};

} // namespace VevArevoz
